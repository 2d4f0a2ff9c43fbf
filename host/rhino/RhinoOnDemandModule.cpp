/*
 * Finds the host library's folder and loads modules from it on demand. Entry tries once under its
 * lock, then answers from the stored entry point or error.
 */
#include "host/rhino/RhinoOnDemandModule.h"

#include <cstring>
#include <dlfcn.h>

std::string RhinoHostLibraryFolder()
{
  // Looks up the address of this very function, so the answer is the file containing this code.
  Dl_info info;
  if (!::dladdr(reinterpret_cast<const void*>(&RhinoHostLibraryFolder), &info) || !info.dli_fname) return "";
  const std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string RhinoDlReason(const std::string& path)
{
  // dlerror clears its message when read, so call this once, straight after the failure.
  const char* text = ::dlerror();
  std::string reason = text ? text : "unknown error";
  if (reason.starts_with(path + ": ")) reason.erase(0, path.size() + 2);
  return reason;
}

CRhinoOnDemandModule::CRhinoOnDemandModule(const char* fileName, const char* entryName)
    : m_file_name(fileName), m_entry_name(entryName)
{
}

void* CRhinoOnDemandModule::Entry(std::string& error)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_bTried)
  {
    // Set before loading, so a failed attempt is not repeated.
    m_bTried = true;
    const std::string path =
        std::strchr(m_file_name, '/') ? std::string(m_file_name) : RhinoHostLibraryFolder() + m_file_name;
    const std::string failure = std::string("cannot load ") + m_file_name + ": ";
    // RTLD_NOW makes unresolved functions fail here, not at a later call.
    if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
    {
      m_entry = ::dlsym(module, m_entry_name);
      if (!m_entry) m_error = failure + "it has no entry point " + m_entry_name;
    }
    else
      m_error = failure + RhinoDlReason(path);
  }
  if (!m_entry) error = m_error;
  return m_entry;
}
