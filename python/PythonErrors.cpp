/*
 * Turns the program's failures, warnings and Ctrl-C into Python exceptions. AddPythonErrors fills
 * the class pointers that the raising functions use, so it has to run first. During a run the hook
 * of CInterruptCheck keeps a pending exception in the object; ReportPythonRun raises it later,
 * after the warnings and before the run's own error.
 */
#include "python/PythonErrors.h"

#include "app/ExitCode.h"

namespace py = pybind11;

namespace
{
PyObject* g_error = nullptr;          // velmora.Error
PyObject* g_argument_error = nullptr; // velmora.ArgumentError(Error, ValueError)
PyObject* g_file_error = nullptr;     // velmora.FileError(Error, OSError)
PyObject* g_warning = nullptr;        // velmora.Warning(UserWarning)
} // namespace

void AddPythonErrors(py::module_& module)
{
  g_error = PyErr_NewException("velmora.Error", PyExc_Exception, nullptr);
  g_argument_error =
      PyErr_NewException("velmora.ArgumentError",
                         py::make_tuple(py::handle(g_error), py::handle(PyExc_ValueError)).ptr(), nullptr);
  g_file_error = PyErr_NewException(
      "velmora.FileError", py::make_tuple(py::handle(g_error), py::handle(PyExc_OSError)).ptr(), nullptr);
  g_warning = PyErr_NewException("velmora.Warning", PyExc_UserWarning, nullptr);
  module.attr("Error") = py::handle(g_error);
  module.attr("ArgumentError") = py::handle(g_argument_error);
  module.attr("FileError") = py::handle(g_file_error);
  module.attr("Warning") = py::handle(g_warning);
}

void RaisePythonError(EPythonError kind, const std::string& message)
{
  // In the order of EPythonError, whose value is the index.
  PyObject* const types[] = {g_error, g_argument_error, g_file_error};
  PyErr_SetString(types[static_cast<int>(kind)], message.c_str());
  throw py::error_already_set();
}

CInterruptCheck::~CInterruptCheck()
{
  Py_XDECREF(m_type);
  Py_XDECREF(m_value);
  Py_XDECREF(m_traceback);
}

CPythonProgressHook CInterruptCheck::Hook()
{
  return [this]
  {
    // Once an exception is kept, later steps answer without the GIL and cannot overwrite it.
    if (m_type) return false;
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() == 0) return true;
    // Fetching clears Python's error state and hands this object the three references.
    PyErr_Fetch(&m_type, &m_value, &m_traceback);
    return false;
  };
}

void CInterruptCheck::RaiseIfInterrupted()
{
  if (!m_type) return;
  PyErr_Restore(m_type, m_value, m_traceback);
  // PyErr_Restore took over the references, so the destructor must not release them again.
  m_type = m_value = m_traceback = nullptr;
  throw py::error_already_set();
}

void ReportPythonRun(const CPythonRunResult& result, CInterruptCheck& interrupt)
{
  // Under a filter that turns warnings into errors, PyErr_WarnEx returns nonzero with the
  // exception set; that exception then comes before Ctrl-C and the failure.
  for (const std::string& warning : result.m_warnings)
    if (PyErr_WarnEx(g_warning, warning.c_str(), 1) != 0) throw py::error_already_set();
  interrupt.RaiseIfInterrupted();
  if (result.m_exit_code == exit_success) return;
  const bool bFile =
      result.m_error.starts_with("cannot write ") || result.m_error.starts_with("cannot read ");
  RaisePythonError(bFile                                  ? EPythonError::file
                   : result.m_exit_code == exit_bad_input ? EPythonError::argument
                                                          : EPythonError::error,
                   result.m_error);
}
