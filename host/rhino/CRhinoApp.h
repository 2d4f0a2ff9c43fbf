#pragma once
// The host application: one object for the whole process (RhinoApp()), holding the active
// document, the command table, the plug-in manager, the user interface through which the
// host asks the user, and the display conduits that are enabled.

#include "host/opennurbs/ON_Uuid.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CRhinoCommandTable;
class CRhinoDisplayConduit;
class CRhinoDoc;
class CRhinoPlugInManager;
class CRhinoProgressJob;
class IRhinoUserInterface;
struct CRhinoWrittenImage;

// Takes the warnings and the progress meter of the threads it is set on (CRhinoReportScope)
// in place of the command history and the user interface: for work that runs beside other
// work, whose reports its caller tells later, in an order of its own. Called from those
// threads, possibly several at once.
class IRhinoReportSink
{
public:
  virtual ~IRhinoReportSink() = default;
  // What CRhinoApp::Warning was given, before it drops repeats.
  virtual void Warning(const std::string& text, const std::string& topic) = 0;
  virtual void ProgressStart(int lower, int upper) = 0;
  virtual void ProgressPos(int pos) = 0;
  virtual void ProgressEnd() = 0;
};

// While it lives, the warnings and progress-meter calls made on this thread go to `sink`
// (borrowed; null: to the command history and the user interface as usual). Scopes nest:
// the innermost one holds, the one before is back when it ends. Work handed to other
// threads takes Current() with it and sets it there.
class CRhinoReportScope
{
public:
  explicit CRhinoReportScope(IRhinoReportSink* sink);
  ~CRhinoReportScope();
  CRhinoReportScope(const CRhinoReportScope&) = delete;
  CRhinoReportScope& operator=(const CRhinoReportScope&) = delete;

  // The sink of this thread; null when none.
  static IRhinoReportSink* Current();

private:
  IRhinoReportSink* m_previous;
};

// The id of the host's own renderer, the one current render application: mapping
// references and decals are stored per renderer id, and "current" in a document means it.
extern const ON_UUID uuidRhinoRenderApp;

class CRhinoApp
{
public:
  CRhinoApp(const CRhinoApp&) = delete;
  CRhinoApp& operator=(const CRhinoApp&) = delete;

  // Always uuidRhinoRenderApp.
  ON_UUID GetDefaultRenderApp() const;

  // The document commands and conduits work on; null when none. Not owned: whoever made
  // the document keeps it and clears it here (SetActiveDoc(nullptr)) before deleting it.
  CRhinoDoc* ActiveDoc() const { return m_active_doc; }
  void SetActiveDoc(CRhinoDoc* doc) { m_active_doc = doc; }

  CRhinoCommandTable& CommandTable() { return *m_command_table; }
  CRhinoPlugInManager& PlugIns() { return *m_plugins; }

  // The current user interface; never null. SetUserInterface(nullptr) restores the default
  // one, which cancels every prompt and shows no progress. The one set is borrowed: its
  // owner keeps it alive while it is set.
  IRhinoUserInterface& UserInterface() const;
  void SetUserInterface(IRhinoUserInterface* ui);

  // The status-bar progress meter, forwarded to the user interface. Positions run from
  // `lower` to `upper`; `label` may be null. Inside a CRhinoProgressJob they move the
  // job's bar instead, within its current phase, and End does not end it. On a thread
  // with a report sink (CRhinoReportScope) they go to the sink.
  void StatusBarProgressMeterStart(int lower, int upper, const wchar_t* label);
  void StatusBarProgressMeterPos(int pos);
  void StatusBarProgressMeterEnd();
  // The job that owns the meter (CRhinoProgressJob sets and clears itself); may be null.
  void SetProgressJob(CRhinoProgressJob* job) { m_job = job; }

  // The escape key: the user asked the running work to stop. Long loops (the bakes' row
  // bands) read it between rows and stop, and the work then fails as "cancelled". Pressing
  // and reading are safe from any thread and pressing from a signal handler; it stays
  // pressed until cleared (the front clears it before a run).
  static bool EscapeKeyPressed();
  static void PressEscapeKey();
  static void ClearEscapeKey();
  // The one-line reason of work the escape key stopped.
  static constexpr const char* kCancelledReason = "cancelled";

  // The command history's warnings: `text` (UTF-8, one line) goes to the user interface
  // the first time it is sent in this run and is counted; the same text again is dropped.
  // `topic`, when given, stands in for the text in that comparison, so that one kind of
  // trouble is told once whatever its details. Safe from any thread. On a thread with a
  // report sink (CRhinoReportScope) the warning goes to the sink instead, untold.
  void Warning(const std::string& text, const std::string& topic = {});
  // Warnings shown since the run began (ClearWarnings).
  int WarningCount() const;
  // A new run: no warnings shown yet, and no last error.
  void ClearWarnings();

  // What the last command's failure was about: its work, or its input (an argument, an
  // answer or an option value that it refused, before any work where it could).
  enum class error_kind
  {
    work,
    input,
  };
  // Why the last command failed, as one line ("cannot write out/a.png: Permission
  // denied"), and what about; a command that returns failure sets it, the front shows it
  // (and gives the kind its exit code). Empty, of kind work, when the command gave no reason.
  void SetLastError(std::string reason, error_kind kind = error_kind::work);
  std::string LastError() const;
  error_kind LastErrorKind() const;

  // One line to the command line's history, through the user interface (Warning sends
  // its warnings as "warning: TEXT" through the interface's PrintWarning).
  void Print(const wchar_t* line);
  // An image file a command wrote, for the user interface's records (ImageWritten).
  void ReportWrittenImage(const CRhinoWrittenImage& image);

  // Enabled conduits in the order they were enabled (CRhinoDisplayConduit::Enable and
  // Disable keep this list). Borrowed pointers.
  const std::vector<CRhinoDisplayConduit*>& EnabledConduits() const { return m_conduits; }
  void AddEnabledConduit(CRhinoDisplayConduit* conduit);
  void RemoveEnabledConduit(CRhinoDisplayConduit* conduit);

private:
  friend CRhinoApp& RhinoApp();
  CRhinoApp();
  ~CRhinoApp();

  CRhinoDoc* m_active_doc = nullptr;
  std::unique_ptr<CRhinoCommandTable> m_command_table;
  std::unique_ptr<CRhinoPlugInManager> m_plugins;
  IRhinoUserInterface* m_ui = nullptr; // null: the default one
  CRhinoProgressJob* m_job = nullptr;  // borrowed
  std::vector<CRhinoDisplayConduit*> m_conduits;
  mutable std::mutex m_history_mutex; // guards the three below
  std::set<std::string> m_warned;     // texts and topics told in this run
  int m_warning_count = 0;
  std::string m_last_error;
  error_kind m_last_error_kind = error_kind::work;
};

// The application object. Made on first use and never destroyed, so that plug-in modules
// whose global destructors run late at process exit still find it.
CRhinoApp& RhinoApp();
