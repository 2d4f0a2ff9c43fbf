#pragma once
// How failures reach Python: velmora.Error with the program's one-line message, as
// ArgumentError (also a ValueError) for bad arguments and FileError (also an OSError) for
// files that cannot be read or written; a run's warnings through the warnings module as
// velmora.Warning; Ctrl-C during a bake as KeyboardInterrupt.

#include "python/PythonRun.h"

#include <pybind11/pybind11.h>

#include <string>

enum class EPythonError
{
  error,    // velmora.Error: a command failed
  argument, // velmora.ArgumentError(Error, ValueError)
  file,     // velmora.FileError(Error, OSError)
};

// Makes the exception classes and the warning class and adds them to `module`; once, at import.
void AddPythonErrors(pybind11::module_& module);

// Sets the Python error of `kind` with `message` and throws it to pybind11.
[[noreturn]] void RaisePythonError(EPythonError kind, const std::string& message);

// Ctrl-C while a bake runs: the hook takes the GIL at each progress step and keeps the
// KeyboardInterrupt that the signal handler raised; the run then stops the bake through the
// host's escape key (python/PythonRun.h), and the error is raised when the call returns.
class CInterruptCheck
{
public:
  CInterruptCheck() = default;
  // With the GIL: drops what was kept and not raised.
  ~CInterruptCheck();
  CInterruptCheck(const CInterruptCheck&) = delete;
  CInterruptCheck& operator=(const CInterruptCheck&) = delete;

  // The hook for the run: false once Ctrl-C was seen. Borrows this object.
  CPythonProgressHook Hook();
  // With the GIL: raises what was kept.
  void RaiseIfInterrupted();

private:
  PyObject* m_type = nullptr;
  PyObject* m_value = nullptr;
  PyObject* m_traceback = nullptr;
};

// With the GIL: the run's warnings through the warnings module, then Ctrl-C, then the failure
// as the error its exit code and message say (a file that cannot be written or read is a
// FileError whatever the exit code). Returns when the run succeeded.
void ReportPythonRun(const CPythonRunResult& result, CInterruptCheck& interrupt);
