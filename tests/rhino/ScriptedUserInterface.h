#pragma once
// A user interface for tests of commands: it answers the picker, the save-image prompt and
// the text prompts as a test sets it up, keeps the printed lines, counts the questions and
// records the progress meter. It is the host's user interface for as long as it lives.

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/IRhinoUserInterface.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class CScriptedUserInterface : public IRhinoUserInterface
{
public:
  CScriptedUserInterface() { RhinoApp().SetUserInterface(this); }
  ~CScriptedUserInterface() override { RhinoApp().SetUserInterface(nullptr); }

  // The picker's answer; `m_pick` is handed over only with CRhinoGet::object. While
  // `m_pick_answers` holds answers, each pick takes the next of them instead (result object).
  CRhinoGet::result m_pick_result = CRhinoGet::cancel;
  std::vector<const CRhinoObject*> m_pick;
  std::vector<std::vector<const CRhinoObject*>> m_pick_answers;
  // Command options set by name; the others keep their values.
  std::vector<std::pair<ON_wString, ON_wString>> m_options;
  // The save-image prompt: confirmed with this path and size, or cancelled.
  bool m_bConfirm = false;
  ON_wString m_path;
  int m_width = 0, m_height = 0;
  CRhinoImageOptions m_image_options; // and these sampling and padding options

  // Text prompts answered by prompt; a prompt without an answer is cancelled.
  std::map<std::wstring, std::wstring> m_strings;
  // The command line's messages, in order.
  std::vector<std::string> m_printed;

  // What was asked: the number of questions, and the last picker's prompt and limits.
  int m_picks = 0, m_prompts = 0;
  ON_wString m_pick_prompt;
  int m_pick_min = -1, m_pick_max = -1;
  std::vector<int> m_progress; // -1 lower upper at a start, the positions, -2 at the end

  CRhinoGet::result PickObjects(CRhinoDoc&, const wchar_t* prompt, int min, int max,
                                ON_SimpleArray<const CRhinoObject*>& picked) override
  {
    m_picks++;
    m_pick_prompt = prompt;
    m_pick_min = min;
    m_pick_max = max;
    if (!m_pick_answers.empty())
    {
      for (const CRhinoObject* object : m_pick_answers.front())
        picked.Append(object);
      m_pick_answers.erase(m_pick_answers.begin());
      return CRhinoGet::object;
    }
    if (m_pick_result == CRhinoGet::object)
      for (const CRhinoObject* object : m_pick)
        picked.Append(object);
    return m_pick_result;
  }
  bool PromptForSaveImage(ON_wString& path, int& width, int& height, CRhinoImageOptions& options) override
  {
    m_prompts++;
    if (!m_bConfirm) return false;
    path = m_path;
    width = m_width;
    height = m_height;
    options = m_image_options;
    return true;
  }
  bool GetCommandOptions(const wchar_t*, ON_ClassArray<CRhinoCommandOption>& options) override
  {
    for (const auto& [name, value] : m_options)
      for (int i = 0; i < options.Count(); i++)
        if (options[i].m_name == name) options[i].m_value = value;
    return true;
  }
  CRhinoGet::result GetString(const wchar_t* prompt, ON_wString& value) override
  {
    const auto answer = m_strings.find(prompt);
    if (answer == m_strings.end()) return CRhinoGet::cancel;
    if (!answer->second.empty()) value = answer->second.c_str();
    return CRhinoGet::string;
  }
  void Print(const wchar_t* line) override { m_printed.push_back(ON_wString(line).ToUtf8()); }
  void ProgressStart(int lower, int upper, const wchar_t*) override
  {
    m_progress.insert(m_progress.end(), {-1, lower, upper});
  }
  void ProgressPos(int pos) override { m_progress.push_back(pos); }
  void ProgressEnd() override { m_progress.push_back(-2); }
};
