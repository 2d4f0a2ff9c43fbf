#pragma once
// The host application: one object for the whole process (RhinoApp()), holding the active
// document, the command table, the plug-in manager, the user interface through which the
// host asks the user, and the display conduits that are enabled.

#include "host/opennurbs/ON_Uuid.h"

#include <memory>
#include <vector>

class CRhinoCommandTable;
class CRhinoDisplayConduit;
class CRhinoDoc;
class CRhinoPlugInManager;
class IRhinoUserInterface;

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
  // `lower` to `upper`; `label` may be null.
  void StatusBarProgressMeterStart(int lower, int upper, const wchar_t* label);
  void StatusBarProgressMeterPos(int pos);
  void StatusBarProgressMeterEnd();
  // One line to the command line's history, through the user interface.
  void Print(const wchar_t* line);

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
  std::vector<CRhinoDisplayConduit*> m_conduits;
};

// The application object. Made on first use and never destroyed, so that plug-in modules
// whose global destructors run late at process exit still find it.
CRhinoApp& RhinoApp();
