#pragma once
// What `velmora run` is asked to do, as typed values: the verbs that are a plug-in command
// under a plainer name (bake, normalmap, transfer, export, demo) fill one and run it, so that
// they behave exactly as `velmora run` does (the same prompts, messages and codes) and no
// value goes back through a command line as text.

#include "app/ConsoleUserInterface.h"
#include "app/ImageOptionFlags.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CHostSession;
class CProgram;
class CRhinoDoc;

struct CRunRequest
{
  std::string m_document;
  std::string m_command;                                      // the command's English name
  std::vector<std::string> m_select;                          // objects pre-selected, by name or id
  bool m_bSelectAll = false;                                  // pre-select every object
  std::map<std::string, std::string> m_answers;               // text prompts' answers by prompt
  std::vector<std::vector<std::string>> m_picks;              // the object prompts' answers in turn
  std::vector<std::pair<std::string, std::string>> m_options; // command options by name
  std::optional<std::string> m_image;                         // the save-image prompt's file
  std::optional<std::string> m_size;                          // and size, "WxH"
  CImageOptionFlags m_image_flags;                            // and image options, read once by the run
  bool m_bCheckImageFormat = false;       // refuse an image path of no format written, first
  std::optional<std::string> m_save;      // write the document: to this path, or over DOC if empty
  bool m_bForce = false;                  // with m_save, replace a read-only document file
  std::vector<std::string> m_also_writes; // further files the command writes (checked first)
  std::vector<std::string> m_also_reads;  // files it reads beside the document's (no output may be one)
  // Non-empty: m_image is a name template (transfer/ImageNameTemplate.h) the command expands
  // for each selected object and each of these maps; the names are checked and reported.
  std::vector<std::string> m_image_maps;
  // Set: called once the document is open and m_select selected, to select more and add
  // answers from what the document holds; a non-empty return is a bad argument's reason.
  std::function<std::string(CRhinoDoc& doc, CConsoleUserInterface::CAnswers& answers)> m_prepare;
  // Set: the run borrows this session, whose plug-in is loaded and whose document (m_document)
  // is open, instead of opening its own; it starts with nothing selected and leaves the
  // document as the command changed it. Null: a session of its own, the document read anew.
  CHostSession* m_session = nullptr;
};

// Runs the request; the exit code (EExitCode), with the one-line reason said on failure.
int RunCommandRequest(const CProgram& program, const CRunRequest& request);

// The prompts' answers that `request` gives (its save-image answer, size, texts, picks,
// command options, image options read through the image-option door), as RunCommandRequest
// answers them. False with the one-line reason of a bad argument (exit_bad_input).
bool ReadRunAnswers(const CRunRequest& request, CConsoleUserInterface::CAnswers& answers, std::string& error);
