/*
 * Runs host commands and other work for Python, one call at a time, on a host shared by the whole
 * process. A run makes a CPythonUserInterface, then a CRunScope that takes the lock and points the
 * host at it, then limits the thread pool. Progress goes from the host to the caller's hook, whose
 * refusal comes back as a press of the escape key. What the interface gathered is copied into the
 * CPythonRunResult before the scope ends.
 */
#include "python/PythonRun.h"

#include "app/ExitCode.h"
#include "app/HostSession.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoCommand.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"

#include <tbb/global_control.h>
#include <tbb/info.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <sstream>

namespace
{
// Not recursive: a progress hook, m_prepare or work that calls back into the functions below would
// lock it twice on one thread.
std::mutex g_host_mutex;                 // one run at a time
std::unique_ptr<CHostSession> g_session; // made with the first load, kept to the process's end
bool g_bLoaded = false;
std::string g_load_error;

// The console user interface with nobody to ask; the lines it prints are kept, warnings
// apart, and each progress step calls the hook.
class CPythonUserInterface : public CConsoleUserInterface
{
public:
  CPythonUserInterface(CAnswers answers, const CPythonProgressHook& progress)
      : CConsoleUserInterface(std::move(answers), nullptr, m_prompts, nullptr), m_progress(progress)
  {
  }

  // Ordinary lines are dropped; warnings are kept for the result.
  void Print(const wchar_t*) override {}
  void PrintWarning(const wchar_t* line) override
  {
    constexpr std::string_view kWarning = "warning: ";
    const std::string text = ON_wString(line).ToUtf8();
    m_warnings.push_back(text.starts_with(kWarning) ? text.substr(kWarning.size()) : text);
  }
  void ProgressPos(int) override
  {
    // Without a hook, or when it returns true, the run goes on. The flag set below tells a stop
    // that the hook asked for from any other cancelled run.
    if (!m_progress || m_progress()) return;
    m_bInterrupted = true;
    CRhinoApp::PressEscapeKey();
  }

  std::ostringstream m_prompts;
  std::vector<std::string> m_warnings;
  bool m_bInterrupted = false;

private:
  // Held by reference, so the hook must outlive this object.
  const CPythonProgressHook& m_progress;
};

// The pool for one run: every core, or `threads` of them.
std::optional<tbb::global_control> PoolFor(int threads)
{
  std::optional<tbb::global_control> pool;
  // Zero or less sets no limit, and a number above the machine's own is cut to it: 64 where 8 is
  // the default gives 8. The limit lasts as long as the returned object, so callers hold it
  // through the run.
  if (threads > 0)
    pool.emplace(tbb::global_control::max_allowed_parallelism,
                 static_cast<std::size_t>(std::min(threads, tbb::info::default_concurrency())));
  return pool;
}

// The host set up for one run and put back after it.
class CRunScope
{
public:
  // The lock is taken before the body touches the host and, being a member, is released only after
  // the destructor's body has put the host back. The warnings, last error and escape key are
  // cleared so that an earlier run's are not taken for this one's.
  CRunScope(CPythonUserInterface& ui, CRhinoDoc* doc) : m_lock(g_host_mutex)
  {
    RhinoApp().SetUserInterface(&ui);
    RhinoApp().SetActiveDoc(doc);
    RhinoApp().ClearWarnings();
    RhinoApp().SetLastError({});
    CRhinoApp::ClearEscapeKey();
  }
  ~CRunScope()
  {
    CRhinoApp::ClearEscapeKey();
    RhinoApp().SetActiveDoc(nullptr);
    RhinoApp().SetUserInterface(nullptr);
  }
  CRunScope(const CRunScope&) = delete;
  CRunScope& operator=(const CRunScope&) = delete;

private:
  std::lock_guard<std::mutex> m_lock;
};

// Exit code for each command result, as the run verb gives them.
struct CResultRow
{
  CRhinoCommand::result m_result;
  int m_exit_code;
  const char* m_outcome; // null: success
};
const CResultRow kResultRows[] = {
    {CRhinoCommand::success, exit_success, nullptr},
    {CRhinoCommand::cancel, exit_cancelled, "was cancelled or picked nothing"},
    {CRhinoCommand::nothing, exit_cancelled, "had nothing to do"},
    {CRhinoCommand::failure, exit_failed, "failed"},
};
const CResultRow& ResultRow(CRhinoCommand::result result)
{
  for (const CResultRow& row : kResultRows)
    if (row.m_result == result) return row;
  // A result without a row is treated as the last one, so the failure row must stay last.
  return kResultRows[std::size(kResultRows) - 1];
}
} // namespace

bool PythonLoadPlugIn(const std::string& path, std::string& error)
{
  std::lock_guard<std::mutex> lock(g_host_mutex);
  if (!g_session)
  {
    g_session = std::make_unique<CHostSession>();
    g_bLoaded = g_session->LoadPlugIn(path, g_load_error);
  }
  if (!g_bLoaded) error = g_load_error;
  return g_bLoaded;
}

std::unique_ptr<CRhinoDoc> PythonReadDocument(const std::string& path, std::string& error)
{
  std::lock_guard<std::mutex> lock(g_host_mutex);
  return CHostSession::ReadDocument(path, error);
}

bool PythonSaveDocument(CRhinoDoc& doc, const std::string& path, std::string& error)
{
  std::lock_guard<std::mutex> lock(g_host_mutex);
  int refused_code = exit_success;
  error = CheckRunOutputs({{path, true}}, doc, false, refused_code);
  return error.empty() && CRhinoDocumentFile::Write(doc, path, error);
}

CPythonRunResult RunPythonCommand(CRhinoDoc& doc, const CPythonCommandRun& run,
                                  const CPythonProgressHook& progress)
{
  CPythonRunResult result;
  CPythonUserInterface ui(run.m_answers, progress);
  // Declared after ui, so the host lets go of the interface before it is destroyed.
  const CRunScope scope(ui, &doc);
  const auto fail = [&](int code, std::string message)
  {
    result.m_exit_code = code;
    result.m_error = std::move(message);
    return result;
  };
  // Also clears what an earlier run, refused before its command, left selected.
  doc.UnselectAll();
  for (int i = 0; run.m_bSelectAll && i < doc.ObjectCount(); i++)
    doc.Select(doc.Object(i));
  for (const std::string& name : run.m_select)
  {
    const CRhinoObject* object = doc.FindObject(ON_wString(name.c_str()));
    if (!object) return fail(exit_bad_input, "no object named " + name + " in " + doc.Path());
    doc.Select(object);
  }
  if (run.m_prepare)
    if (std::string refused = run.m_prepare(doc, ui.Answers()); !refused.empty())
      return fail(exit_bad_input, refused);
  int refused_code = exit_success;
  if (std::string refused = CheckRunOutputs(run.m_outputs, doc, false, refused_code); !refused.empty())
    return fail(refused_code, refused);
  const ON_wString command(run.m_command.c_str());
  const auto pool = PoolFor(run.m_threads);
  const CResultRow& row = ResultRow(*RhinoApp().CommandTable().RunCommand(command, doc));
  doc.UnselectAll();
  // Copied before the outcome is looked at, so a failed or cancelled run still reports its
  // warnings and images.
  result.m_warnings = ui.m_warnings;
  result.m_bInterrupted = ui.m_bInterrupted;
  result.m_images = ui.WrittenImages();
  // The command's own reason comes first; a failure without one gets the command's name followed
  // by "failed" from the table.
  if (row.m_result == CRhinoCommand::failure && !RhinoApp().LastError().empty())
    return fail(row.m_exit_code, RhinoApp().LastError());
  if (row.m_outcome) return fail(row.m_exit_code, run.m_command + " " + row.m_outcome);
  return result;
}

bool RunPythonWork(int threads, const CPythonProgressHook& progress, CPythonRunResult& result,
                   const std::function<bool()>& work)
{
  CPythonUserInterface ui({}, progress);
  const CRunScope scope(ui, nullptr);
  const auto pool = PoolFor(threads);
  const bool bDone = work();
  // Appended, so warnings that work itself put into the result stay ahead of these. The exit code
  // and error text are left to work.
  result.m_warnings.insert(result.m_warnings.end(), ui.m_warnings.begin(), ui.m_warnings.end());
  result.m_bInterrupted = ui.m_bInterrupted;
  return bDone;
}
