#pragma once
// The module's one host: the plug-in loaded once for the process (as the program's host
// session loads it), and commands run on a document as `velmora run` runs them: the objects
// pre-selected, the prompts answered from the call's arguments (the program's console user
// interface with nobody to ask), every output checked before any work. The host is one per
// process, so everything here takes turns (a lock held for the whole call): call it without
// the GIL, since a run's progress hook takes the GIL while it holds the lock.

#include "app/ConsoleUserInterface.h"
#include "app/OutputCheck.h"
#include "host/rhino/RhinoWrittenImage.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CRhinoDoc;

// Loads the plug-in module at `path` the first time (later calls return what the first
// gave). False with the host's one-line reason.
bool PythonLoadPlugIn(const std::string& path, std::string& error);

// Reads the document at `path` as the program's host session does; null with its reason.
std::unique_ptr<CRhinoDoc> PythonReadDocument(const std::string& path, std::string& error);
// Writes `doc` to `path` as `velmora run --save PATH` does (the output checked first); false
// with the reason.
bool PythonSaveDocument(CRhinoDoc& doc, const std::string& path, std::string& error);

// A hook called on the calling thread at each step of the progress meter. Returns false to
// stop the run: the host's escape key is pressed, the bake stops within a row band and
// fails as "cancelled" (no file written), and the result says it was asked (m_bInterrupted).
using CPythonProgressHook = std::function<bool()>;

struct CPythonCommandRun
{
  std::string m_command;                     // the command's English name
  std::vector<std::string> m_select;         // objects pre-selected, names or ids; empty: none
  bool m_bSelectAll = false;                 // every object pre-selected
  CConsoleUserInterface::CAnswers m_answers; // the prompts' answers
  std::vector<CRunOutput> m_outputs;         // checked before the run
  int m_threads = 0;                         // pool threads; 0 every core
  // Set: called once the objects are selected, to select more and add answers from what the
  // document holds (as CRunRequest's); a non-empty return is a bad argument's reason.
  std::function<std::string(CRhinoDoc& doc, CConsoleUserInterface::CAnswers& answers)> m_prepare;
};

struct CPythonRunResult
{
  int m_exit_code = 0;                      // an EExitCode
  std::string m_error;                      // one line when m_exit_code is not 0
  std::vector<std::string> m_warnings;      // the run's warnings, in order, without "warning: "
  bool m_bInterrupted = false;              // the hook asked to stop
  std::vector<CRhinoWrittenImage> m_images; // the image files the command wrote, in order
};

// Runs `run` on `doc` (made the active document for the run). Exit codes as the run verb's:
// exit_bad_input for an object that is not there or an output refused for it,
// exit_cancelled, exit_failed with the command's reason.
CPythonRunResult RunPythonCommand(CRhinoDoc& doc, const CPythonCommandRun& run,
                                  const CPythonProgressHook& progress);

// Runs `work` with the host set up as for a command (the lock taken, the pool limited to
// `threads`, warnings and progress going to the result and `progress`), for bakes made
// without a document. Returns what `work` returns; warnings are added to `result`.
bool RunPythonWork(int threads, const CPythonProgressHook& progress, CPythonRunResult& result,
                   const std::function<bool()>& work);
