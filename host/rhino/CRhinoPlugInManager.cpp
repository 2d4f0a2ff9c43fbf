/*
 * Opens plug-in modules with dlopen and keeps one list of the live plug-in objects. Plug-ins and
 * commands report their own construction and destruction: while LoadPlugIn has m_bLoading set, new
 * ones go to waiting lists that are examined once the module is open; otherwise a plug-in enters
 * the main list at once. Closing a module can run destructors that call back into this manager, so
 * a listed entry is taken off before its module is closed. The document hooks walk the same list.
 */
#include "host/rhino/CRhinoPlugInManager.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoCommand.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoFileOptions.h"
#include "host/rhino/CRhinoPlugIn.h"
#include "host/rhino/RhinoOnDemandModule.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace
{
// The developer-information exports and where their texts go.
struct DeveloperExport
{
  const char* m_symbol;
  // A pointer to member, so that CheckModule can fill the fields in one loop; a further text needs
  // a row below and a field.
  ON_wString CRhinoPlugInInfo::*m_field;
};
constexpr DeveloperExport kDeveloperExports[] = {
    {"RhinoPlugInDeveloperOrganization", &CRhinoPlugInInfo::m_organization},
    {"RhinoPlugInDeveloperAddress", &CRhinoPlugInInfo::m_address},
    {"RhinoPlugInDeveloperCountry", &CRhinoPlugInInfo::m_country},
    {"RhinoPlugInDeveloperPhone", &CRhinoPlugInInfo::m_phone},
    {"RhinoPlugInDeveloperFax", &CRhinoPlugInInfo::m_fax},
    {"RhinoPlugInDeveloperEmail", &CRhinoPlugInInfo::m_email},
    {"RhinoPlugInDeveloperWebsite", &CRhinoPlugInInfo::m_website},
    {"RhinoPlugInUpdateURL", &CRhinoPlugInInfo::m_update_url},
};

using IntExport = int (*)();
using TextExport = const wchar_t* (*)();

template <class F> F FindExport(void* module, const char* symbol)
{
  return reinterpret_cast<F>(dlsym(module, symbol));
}

// dlerror's text without the file name it starts with.
std::string AbsolutePath(const std::string& path)
{
  // Symbolic links and dot segments are resolved, so that two spellings of one file compare equal
  // in LoadPlugIn. The file need not exist; when resolving fails, the path is used as given.
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  return ec ? path : p.string();
}

void RemoveCommands(const std::vector<CRhinoCommand*>& commands)
{
  for (CRhinoCommand* command : commands)
    RhinoApp().CommandTable().Remove(command);
}
} // namespace

bool CRhinoPlugInManager::LoadPlugIn(const std::string& path, std::string& error)
{
  const std::string file = AbsolutePath(path);
  auto fail = [&](const std::string& reason)
  {
    error = "cannot load " + path + ": " + reason;
    return false;
  };
  // Checked before dlopen, which would return the open module's handle without running its
  // constructors again, so that no plug-in object would be reported.
  for (const CRhinoPlugInInfo& info : m_plugins)
    if (info.m_module && info.m_file == file) return fail("already loaded");

  // The module's global constructors run inside dlopen: its plug-in object and commands
  // report themselves to this manager meanwhile.
  m_bLoading = true;
  m_constructed_while_loading.clear();
  m_commands_while_loading.clear();
  void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  m_bLoading = false;
  if (!module) return fail(RhinoDlReason(file));

  CRhinoPlugInInfo info;
  info.m_file = file;
  info.m_module = module;
  info.m_commands = m_commands_while_loading;
  const std::string reason = CheckModule(info);
  if (!reason.empty())
  {
    Close(info);
    return fail(reason);
  }

  // Listed before OnLoadPlugIn, so that the hook can already find its plug-in through FindPlugIn.
  // `info` is a separate copy and still serves Close after the entry is erased. A refusal does not
  // lead to OnUnloadPlugIn.
  m_plugins.push_back(info);
  if (info.m_plugin->OnLoadPlugIn() != 1)
  {
    std::erase_if(m_plugins, [&](const CRhinoPlugInInfo& i) { return i.m_module == module; });
    Close(info);
    return fail("the plug-in refused to load");
  }
  return true;
}

std::string CRhinoPlugInManager::CheckModule(CRhinoPlugInInfo& info) const
{
  // The SDK numbers are compared before any virtual call on the plug-in object, since a module
  // built against another SDK may lay its classes out differently.
  const auto version = FindExport<IntExport>(info.m_module, "RhinoPlugInSdkVersion");
  if (!version) return "not a plug-in module (no RhinoPlugInSdkVersion export)";
  info.m_sdk_version = version();
  if (info.m_sdk_version != RhinoSdkVersion) return "wrong SDK version " + std::to_string(info.m_sdk_version);
  const auto release = FindExport<IntExport>(info.m_module, "RhinoPlugInSdkServiceRelease");
  if (!release) return "not a plug-in module (no RhinoPlugInSdkServiceRelease export)";
  info.m_sdk_service_release = release();
  if (info.m_sdk_service_release > RhinoSdkServiceRelease)
    return "SDK service release " + std::to_string(info.m_sdk_service_release) +
           " is newer than the host's " + std::to_string(RhinoSdkServiceRelease);

  if (m_constructed_while_loading.size() != 1)
    return m_constructed_while_loading.empty() ? "the module made no plug-in object"
                                               : "the module made more than one plug-in object";
  info.m_plugin = m_constructed_while_loading.front();
  const ON_UUID id = info.m_plugin->PlugInID();
  // The new plug-in is not in the list yet, so it cannot match itself. Plug-ins made directly
  // count too.
  for (const CRhinoPlugInInfo& other : m_plugins)
    if (other.m_plugin->PlugInID() == id)
      return "a plug-in with id " + ON_UuidToString(id) + " is already loaded";

  for (CRhinoCommand* command : info.m_commands)
  {
    // The lookup must give back this very command. Another one means that the name was taken
    // earlier, be it by a second command of the same module.
    CRhinoCommand* first = RhinoApp().CommandTable().FindCommand(command->EnglishCommandName());
    if (first != command)
      return "command " + ON_wString(command->EnglishCommandName()).ToUtf8() + " is already registered";
    if (!command->m_plugin) command->m_plugin = info.m_plugin;
  }

  for (const DeveloperExport& row : kDeveloperExports)
    if (const auto text = FindExport<TextExport>(info.m_module, row.m_symbol)) info.*row.m_field = text();
  return {};
}

void CRhinoPlugInManager::Close(const CRhinoPlugInInfo& info)
{
  // Commands are unregistered first, in case the module's destructors do not run at
  // dlclose (a module may stay resident).
  RemoveCommands(info.m_commands);
  dlclose(info.m_module);
}

bool CRhinoPlugInManager::UnloadPlugIn(const ON_UUID& id)
{
  auto it = std::find_if(m_plugins.begin(), m_plugins.end(),
                         [&](const CRhinoPlugInInfo& info)
                         { return info.m_module && info.m_plugin->PlugInID() == id; });
  if (it == m_plugins.end()) return false;
  it->m_plugin->OnUnloadPlugIn();
  // Copied out and erased before Close: the plug-in's destructor erases its entry through
  // PlugInDestroyed, and a reference into the list would not survive that.
  const CRhinoPlugInInfo info = *it;
  m_plugins.erase(it);
  Close(info);
  return true;
}

void CRhinoPlugInManager::UnloadAll()
{
  // Counts down, so that erasing an entry does not shift the ones still to be visited. Plug-ins
  // made directly have no module and stay.
  for (int i = PlugInCount() - 1; i >= 0; i--)
  {
    if (i >= PlugInCount()) continue; // an unload may have destroyed other plug-ins
    const CRhinoPlugInInfo& info = m_plugins[static_cast<std::size_t>(i)];
    if (info.m_module) UnloadPlugIn(info.m_plugin->PlugInID());
  }
}

CRhinoPlugIn* CRhinoPlugInManager::FindPlugIn(const ON_UUID& id) const
{
  for (const CRhinoPlugInInfo& info : m_plugins)
    if (info.m_plugin->PlugInID() == id) return info.m_plugin;
  return nullptr;
}

std::string CRhinoPlugInManager::FindPlugInModule()
{
  // An empty variable counts as unset. When the running program's path cannot be read, the current
  // folder takes its place.
  if (const char* env = std::getenv("VELMORA_PLUGIN"); env && *env) return env;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ((ec ? std::filesystem::current_path(ec) : exe.parent_path()) / "Velmora.rhp").string();
}

void CRhinoPlugInManager::PlugInConstructed(CRhinoPlugIn* plugin)
{
  // This runs inside the base class constructor, where the plug-in's own virtual functions cannot
  // be called yet, so only the pointer is kept. CheckModule asks for the id later.
  if (m_bLoading)
  {
    m_constructed_while_loading.push_back(plugin);
    return;
  }
  CRhinoPlugInInfo info;
  info.m_plugin = plugin;
  m_plugins.push_back(info);
}

void CRhinoPlugInManager::PlugInDestroyed(CRhinoPlugIn* plugin)
{
  std::erase(m_constructed_while_loading, plugin);
  std::erase_if(m_plugins, [&](const CRhinoPlugInInfo& info) { return info.m_plugin == plugin; });
}

void CRhinoPlugInManager::CommandConstructed(CRhinoCommand* command)
{
  if (m_bLoading) m_commands_while_loading.push_back(command);
}

void CRhinoPlugInManager::CommandDestroyed(CRhinoCommand* command)
{
  std::erase(m_commands_while_loading, command);
  for (CRhinoPlugInInfo& info : m_plugins)
    std::erase(info.m_commands, command);
}

void CRhinoPlugInManager::CallReadDocumentHooks(CRhinoDoc& doc, const std::string& path) const
{
  CRhinoFileReadOptions options;
  options.m_path = path;
  for (int i = 0; i < PlugInCount(); i++)
  {
    CRhinoPlugIn* plugin = PlugInInfo(i).m_plugin;
    const CRhinoPlugInRecord* record = doc.PlugInRecord(plugin->PlugInID());
    if (!record) continue;
    ON_BinaryArchive archive(record->m_bytes);
    // Set after a success too, so that the note reflects the latest read.
    doc.SetPlugInRecordRefused(plugin->PlugInID(), !plugin->ReadDocument(doc, archive, options));
  }
}

void CRhinoPlugInManager::CallWriteDocumentHooks(CRhinoDoc& doc, const std::string& path) const
{
  CRhinoFileWriteOptions options;
  options.m_path = path;
  for (int i = 0; i < PlugInCount(); i++)
  {
    CRhinoPlugIn* plugin = PlugInInfo(i).m_plugin;
    if (!plugin->CallWriteDocument(options)) continue;
    // A fresh archive for each plug-in: the bytes of a failed write are dropped with it and cannot
    // reach the next plug-in's record.
    ON_BinaryArchive archive;
    if (plugin->WriteDocument(doc, archive, options))
      doc.SetPlugInRecord(plugin->PlugInID(), archive.Buffer());
  }
}
