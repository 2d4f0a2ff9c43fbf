#pragma once
// A user interface for tests of commands: it answers the picker and the save-image prompt as
// a test sets it up, counts the questions, and records the progress meter. It is the host's
// user interface for as long as it lives.

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/IRhinoUserInterface.h"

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
  // What commands printed: problems with "! " in front.
  std::vector<std::string> m_printed;
  // The save-image prompt: confirmed with this path and size, or cancelled.
  bool m_bConfirm = false;
  ON_wString m_path;
  int m_width = 0, m_height = 0;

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
  bool PromptForSaveImage(ON_wString& path, int& width, int& height) override
  {
    m_prompts++;
    if (!m_bConfirm) return false;
    path = m_path;
    width = m_width;
    height = m_height;
    return true;
  }
  bool GetCommandOptions(const wchar_t*, ON_ClassArray<CRhinoCommandOption>& options) override
  {
    for (const auto& [name, value] : m_options)
      for (int i = 0; i < options.Count(); i++)
        if (options[i].m_name == name) options[i].m_value = value;
    return true;
  }
  void Print(const wchar_t* line, bool bProblem) override
  {
    m_printed.push_back((bProblem ? "! " : "") + ON_wString(line).ToUtf8());
  }
  void ProgressStart(int lower, int upper, const wchar_t*) override
  {
    m_progress.insert(m_progress.end(), {-1, lower, upper});
  }
  void ProgressPos(int pos) override { m_progress.push_back(pos); }
  void ProgressEnd() override { m_progress.push_back(-2); }
};
