/*
 * Routes what running work reports, such as warnings and progress, to whoever should hear it, and
 * keeps the process-wide state behind that. Both kinds of call first look for the calling thread's
 * sink. Without one, progress goes to the running job or else to the user interface, while
 * warnings are filtered for repeats and counted before they are shown. The warning history and the
 * last error share one mutex, and the escape flag is a lone atomic.
 */
#include "host/rhino/CRhinoApp.h"

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoCommand.h"
#include "host/rhino/CRhinoPlugInManager.h"
#include "host/rhino/CRhinoProgressJob.h"
#include "host/rhino/IRhinoUserInterface.h"
#include "host/rhino/RhinoPrintableBytes.h"

#include <algorithm>
#include <atomic>

const ON_UUID uuidRhinoRenderApp = ON_UuidFromLiteral("9047ded0-ea25-49ec-b6c5-270d1c042642");

namespace
{
CRhinoDefaultUserInterface g_default_ui;
// Starts null on each new thread, so a worker reports as usual until a scope is set on it.
thread_local IRhinoReportSink* t_report_sink = nullptr;
// Lock-free, so that a signal handler may press it.
std::atomic<bool> g_escape{false};
static_assert(std::atomic<bool>::is_always_lock_free);
} // namespace

CRhinoReportScope::CRhinoReportScope(IRhinoReportSink* sink) : m_previous(t_report_sink)
{
  // m_previous has already saved the old sink in the initialiser list, so scopes must end in
  // reverse order on the thread that made them.
  t_report_sink = sink;
}

CRhinoReportScope::~CRhinoReportScope()
{
  t_report_sink = m_previous;
}

IRhinoReportSink* CRhinoReportScope::Current()
{
  return t_report_sink;
}

CRhinoApp& RhinoApp()
{
  static CRhinoApp* app = new CRhinoApp; // never destroyed: see the header
  return *app;
}

CRhinoApp::CRhinoApp()
    : m_command_table(std::make_unique<CRhinoCommandTable>()),
      m_plugins(std::make_unique<CRhinoPlugInManager>())
{
}

CRhinoApp::~CRhinoApp() = default;

ON_UUID CRhinoApp::GetDefaultRenderApp() const
{
  return uuidRhinoRenderApp;
}

bool CRhinoApp::EscapeKeyPressed()
{
  // Relaxed order is enough because the flag publishes no other data.
  return g_escape.load(std::memory_order_relaxed);
}

void CRhinoApp::PressEscapeKey()
{
  g_escape.store(true, std::memory_order_relaxed);
}

void CRhinoApp::ClearEscapeKey()
{
  g_escape.store(false, std::memory_order_relaxed);
}

IRhinoUserInterface& CRhinoApp::UserInterface() const
{
  return m_ui ? *m_ui : g_default_ui;
}

void CRhinoApp::SetUserInterface(IRhinoUserInterface* ui)
{
  m_ui = ui;
}

void CRhinoApp::Print(const wchar_t* line)
{
  UserInterface().Print(line);
}

void CRhinoApp::ReportWrittenImage(const CRhinoWrittenImage& image)
{
  UserInterface().ImageWritten(image);
}

void CRhinoApp::StatusBarProgressMeterStart(int lower, int upper, const wchar_t* label)
{
  // The sink is tested first, so a thread that has one never reads m_job or m_ui, which no lock
  // guards.
  if (t_report_sink)
    t_report_sink->ProgressStart(lower, upper);
  else if (m_job)
    m_job->InnerStart(lower, upper);
  else
    UserInterface().ProgressStart(lower, upper, label);
}

void CRhinoApp::StatusBarProgressMeterPos(int pos)
{
  if (t_report_sink)
    t_report_sink->ProgressPos(pos);
  else if (m_job)
    m_job->InnerPos(pos);
  else
    UserInterface().ProgressPos(pos);
}

void CRhinoApp::StatusBarProgressMeterEnd()
{
  if (t_report_sink)
    t_report_sink->ProgressEnd();
  else if (!m_job)
    UserInterface().ProgressEnd();
}

void CRhinoApp::AddEnabledConduit(CRhinoDisplayConduit* conduit)
{
  // Enabling a conduit twice keeps its first position in the list.
  if (conduit && std::find(m_conduits.begin(), m_conduits.end(), conduit) == m_conduits.end())
    m_conduits.push_back(conduit);
}

void CRhinoApp::RemoveEnabledConduit(CRhinoDisplayConduit* conduit)
{
  std::erase(m_conduits, conduit);
}

void CRhinoApp::Warning(const std::string& text, const std::string& topic)
{
  if (t_report_sink)
  {
    t_report_sink->Warning(text, topic);
    return;
  }
  {
    const std::lock_guard lock(m_history_mutex);
    // The \x01 prefix keeps topics apart from texts: topic "disk" does not silence a warning whose
    // text is "disk".
    if (!m_warned.insert(topic.empty() ? text : "\x01" + topic).second) return;
    m_warning_count++;
  }
  // Called after the lock is released, so an interface that asks for WarningCount() here does not
  // deadlock.
  UserInterface().PrintWarning(ON_wString(("warning: " + RhinoPrintableBytes(text)).c_str()));
}

int CRhinoApp::WarningCount() const
{
  const std::lock_guard lock(m_history_mutex);
  return m_warning_count;
}

void CRhinoApp::ClearWarnings()
{
  const std::lock_guard lock(m_history_mutex);
  m_warned.clear();
  m_warning_count = 0;
  m_last_error.clear();
  m_last_error_kind = error_kind::work;
}

void CRhinoApp::SetLastError(std::string reason, error_kind kind)
{
  const std::lock_guard lock(m_history_mutex);
  m_last_error = std::move(reason);
  m_last_error_kind = kind;
}

std::string CRhinoApp::LastError() const
{
  const std::lock_guard lock(m_history_mutex);
  // Copied under the lock, since another thread may replace the string.
  return m_last_error;
}

CRhinoApp::error_kind CRhinoApp::LastErrorKind() const
{
  const std::lock_guard lock(m_history_mutex);
  return m_last_error_kind;
}
