#pragma once
// A module of the program's own (a shared library beside the host library) that is loaded the
// first time it is needed, so that runs which never need it never map it, nor the libraries it
// links (SDL2 for a real window, the import library for mesh formats without a reader of
// their own). Loaded once per process with RTLD_NOW, never unloaded: the libraries it pulls
// in keep threads and exit handlers of their own.

#include <mutex>
#include <string>

class CRhinoOnDemandModule
{
public:
  // `fileName`: looked for in the folder of the host library (the program's folder); a name
  // holding a '/' is used as it is. `entryName`: the one C-callable function the module
  // exports. Both must outlive this object (string literals).
  CRhinoOnDemandModule(const char* fileName, const char* entryName);
  CRhinoOnDemandModule(const CRhinoOnDemandModule&) = delete;
  CRhinoOnDemandModule& operator=(const CRhinoOnDemandModule&) = delete;

  // The entry point's address, the module loaded on the first call; nullptr with a one-line
  // reason ("cannot load VelmoraSdlWindow.so: libSDL2-2.0.so.0: cannot open shared object
  // file: No such file or directory") when the module is missing, cannot be loaded or lacks
  // the entry point. A failure is kept: later calls give it again. Safe from any thread.
  void* Entry(std::string& error);

private:
  const char* m_file_name;
  const char* m_entry_name;
  std::mutex m_mutex;
  bool m_bTried = false;
  void* m_entry = nullptr;
  std::string m_error;
};

// Why the last dlopen or dlsym of this thread failed, without the lead-in of `path` that the
// loader puts before it; "unknown error" when it says nothing.
std::string RhinoDlReason(const std::string& path);

// The folder of the host library (the program's folder, where its modules and helper programs
// are), with a trailing '/'; empty when unknown.
std::string RhinoHostLibraryFolder();
