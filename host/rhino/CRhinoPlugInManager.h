#pragma once
// Loads plug-in modules and keeps the live plug-in objects: those of loaded modules and
// those made directly by a program or test that links the plug-in's code (listed with an
// empty file, from construction to destruction; their OnLoadPlugIn is not called).

#include "host/opennurbs/ON_Uuid.h"
#include "host/opennurbs/ON_wString.h"

#include <string>
#include <vector>

class CRhinoCommand;
class CRhinoDoc;
class CRhinoPlugIn;

// The SDK numbers of this host. A module must export RhinoPlugInSdkVersion equal to the
// first and RhinoPlugInSdkServiceRelease not above the second.
constexpr int RhinoSdkVersion = 200612060;
constexpr int RhinoSdkServiceRelease = 200808074;

// One live plug-in. Its id, name and version are asked of m_plugin itself.
class CRhinoPlugInInfo
{
public:
  CRhinoPlugIn* m_plugin = nullptr; // borrowed from its module
  std::string m_file;               // the module file (UTF-8, absolute); empty for a plug-in made directly
  int m_sdk_version = 0;            // the module's exports; 0 for a plug-in made directly
  int m_sdk_service_release = 0;
  // The developer-information exports; empty when the module lacks one.
  ON_wString m_organization, m_address, m_country, m_phone, m_fax, m_email, m_website, m_update_url;
  void* m_module = nullptr;               // dlopen handle; null for a plug-in made directly
  std::vector<CRhinoCommand*> m_commands; // the commands its module made, still alive
};

class CRhinoPlugInManager
{
public:
  CRhinoPlugInManager() = default;
  CRhinoPlugInManager(const CRhinoPlugInManager&) = delete;
  CRhinoPlugInManager& operator=(const CRhinoPlugInManager&) = delete;

  // Loads the module at `path` (RTLD_NOW | RTLD_LOCAL), checks its SDK exports, takes the
  // one plug-in object and the commands its global constructors made, and calls
  // OnLoadPlugIn. Any failure unloads the module and returns false with a one-line reason
  // in `error` ("cannot load X: wrong SDK version 1"). A module already loaded is refused.
  bool LoadPlugIn(const std::string& path, std::string& error);
  // Calls OnUnloadPlugIn, removes the plug-in's commands and closes the module (its global
  // objects are destroyed then, in reverse order). False when no module-loaded plug-in has
  // that id.
  bool UnloadPlugIn(const ON_UUID& id);
  // Unloads every loaded module, the last loaded first.
  void UnloadAll();

  int PlugInCount() const { return static_cast<int>(m_plugins.size()); }
  // In order of construction; a reference valid until the next load or unload.
  const CRhinoPlugInInfo& PlugInInfo(int i) const { return m_plugins[static_cast<std::size_t>(i)]; }
  // By id; null when none.
  CRhinoPlugIn* FindPlugIn(const ON_UUID& id) const;

  // The default module file: $VELMORA_PLUGIN when set, else Velmora.rhp in the folder of
  // the running program.
  static std::string FindPlugInModule();

  // The document hooks, in the order the plug-ins were made; `path` is the document file
  // (UTF-8, absolute). Reading hands each live plug-in that has a record in `doc` its bytes
  // and notes a refusal in the record. Writing lets each live plug-in whose
  // CallWriteDocument agrees write its record into `doc` (a hook that fails leaves the
  // earlier record).
  void CallReadDocumentHooks(CRhinoDoc& doc, const std::string& path) const;
  void CallWriteDocumentHooks(CRhinoDoc& doc, const std::string& path) const;

  // Called by CRhinoPlugIn's constructor and destructor.
  void PlugInConstructed(CRhinoPlugIn* plugin);
  void PlugInDestroyed(CRhinoPlugIn* plugin);
  // Called by CRhinoCommand's constructor and destructor: commands made while a module
  // loads are that module's plug-in's.
  void CommandConstructed(CRhinoCommand* command);
  void CommandDestroyed(CRhinoCommand* command);

private:
  // Fills `info` from the module just opened; the reason it cannot be loaded, or empty.
  std::string CheckModule(CRhinoPlugInInfo& info) const;
  // Unregisters the module's commands and closes it.
  static void Close(const CRhinoPlugInInfo& info);

  bool m_bLoading = false;
  std::vector<CRhinoPlugIn*> m_constructed_while_loading;
  std::vector<CRhinoCommand*> m_commands_while_loading;
  std::vector<CRhinoPlugInInfo> m_plugins;
};
