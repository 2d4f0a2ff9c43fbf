#pragma once
// The host's user interface on a console. Answers given on the command line (--image,
// --size, and the image option flags) answer the save-image prompt and --answer the text prompts; what is
// missing is asked on `in` when there is someone to ask, else the save-image prompt is cancelled and a text
// prompt keeps its default. Picking asks the same way (objects pre-selected with
// --select never reach it: the picker takes them first), unless the command line answered
// the pick in turn (--pick). Command options are set from the command line's answers
// (--option) and otherwise keep their values. Questions and the command line's messages go
// to `prompts`, so that standard output keeps only reports.

#include "app/ProgressBar.h"
#include "host/rhino/IRhinoUserInterface.h"

#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CConsoleUserInterface : public IRhinoUserInterface
{
public:
  struct CAnswers
  {
    std::optional<std::string> m_image_path; // UTF-8
    std::optional<int> m_width;              // pixels, set together with m_height
    std::optional<int> m_height;
    std::map<std::string, std::string> m_strings; // text prompts' answers by prompt (UTF-8)
    // The picks answered in order, each a list of object names or ids.
    std::vector<std::vector<std::string>> m_picks = {};
    // Command options by name, each set wherever a command asks for it.
    std::vector<std::pair<std::string, std::string>> m_options = {};
    CRhinoImageOptions m_image_options = {}; // sampling and padding, given with the file
    unsigned m_given_image_options = 0;      // which of them were given (bits of EImageOption)
  };

  // `in` null: nobody to ask. `progress` null: no progress meter; else the stream the bar
  // is drawn on. All borrowed; they must outlive this object. With `bQuiet` (--quiet) the
  // commands' reports are left out; warnings are not.
  CConsoleUserInterface(CAnswers answers, std::istream* in, std::ostream& prompts, std::FILE* progress,
                        bool bQuiet = false);
  ~CConsoleUserInterface() override;

  CRhinoGet::result PickObjects(CRhinoDoc& doc, const wchar_t* prompt, int min, int max,
                                ON_SimpleArray<const CRhinoObject*>& picked) override;
  // Answers from the answers given, else asks; refused (false, RefusedImageOption() set)
  // when an image option was given that the prompt does not ask (`options.m_asked`).
  bool PromptForSaveImage(ON_wString& path, int& width, int& height, CRhinoImageOptions& options) override;
  // Sets the options the answers name; false, nothing set, when an answer names an option
  // the command does not have (said on `prompts`).
  bool GetCommandOptions(const wchar_t* prompt, ON_ClassArray<CRhinoCommandOption>& options) override;
  // The answer given for `prompt`, else asked; with nobody to ask the default is kept.
  CRhinoGet::result GetString(const wchar_t* prompt, ON_wString& value) override;
  // On `prompts`, one line; a report is left out when quiet.
  void Print(const wchar_t* line) override;
  void PrintWarning(const wchar_t* line) override;
  // Kept, in the order told (WrittenImages).
  void ImageWritten(const CRhinoWrittenImage& image) override;

  void ProgressStart(int lower, int upper, const wchar_t* label) override;
  void ProgressPos(int pos) override;
  void ProgressEnd() override;
  void ProgressLabel(const wchar_t* label) override;

  // Why the save-image prompt refused an image option given, for the command's name to lead
  // ("takes no --seams: it draws no seam lines"); empty when none was refused.
  const std::string& RefusedImageOption() const { return m_refused_image_option; }

  // The answers not yet used; a run may add to them before the command starts.
  CAnswers& Answers() { return m_answers; }

  // The image path the save-image prompt was answered with (UTF-8, as typed); empty
  // while it has not been answered.
  const std::string& AnsweredImagePath() const { return m_answered_image; }

  // The image files the commands wrote, and the warnings' lines ("warning: TEXT"), in order.
  const std::vector<CRhinoWrittenImage>& WrittenImages() const { return m_written; }
  const std::vector<std::string>& Warnings() const { return m_warnings; }

private:
  // One line on `prompts`, below the bar.
  void WriteLine(const wchar_t* line);
  // One line of input after showing `question`; nullopt at the end of input.
  std::optional<std::string> Ask(const std::string& question);

  CAnswers m_answers;
  std::istream* m_in;
  std::ostream& m_prompts;
  bool m_bQuiet;
  std::size_t m_next_pick = 0; // the next of m_answers.m_picks
  std::unique_ptr<CProgressBar> m_progress;
  std::string m_answered_image;
  std::string m_refused_image_option;
  std::vector<CRhinoWrittenImage> m_written;
  std::vector<std::string> m_warnings;
};
