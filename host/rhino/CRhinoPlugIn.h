#pragma once
// The plug-in object of a module: who the plug-in is and the hooks the host calls. A
// module makes exactly one as a global object; its constructor registers it with the
// application's plug-in manager, which then knows it as the plug-in being loaded.
//
// A plug-in may answer other queries of its own (this host asks none beyond these).

#include "host/opennurbs/ON_BinaryArchive.h"
#include "host/opennurbs/ON_SimpleArray.h"
#include "host/opennurbs/ON_Uuid.h"
#include "host/rhino/CRhinoFileOptions.h"
#include "host/win/WinTypes.h"

class CRhinoDoc;
class CRhinoOptionsDialogPage;

class CRhinoPlugIn
{
public:
  enum plugin_type
  {
    unknown_plugin = 0,
    render_plugin = 1,
    file_import_plugin = 2,
    file_export_plugin = 4,
    digitizer_plugin = 8,
    utility_plugin = 16,
  };

  CRhinoPlugIn();
  virtual ~CRhinoPlugIn();
  CRhinoPlugIn(const CRhinoPlugIn&) = delete;
  CRhinoPlugIn& operator=(const CRhinoPlugIn&) = delete;

  virtual plugin_type PlugInType() const = 0;
  virtual ON_UUID PlugInID() const = 0;
  virtual const wchar_t* PlugInName() const = 0;
  virtual const wchar_t* PlugInVersion() const = 0;
  virtual const wchar_t* LocalPlugInName() const { return PlugInName(); }

  // Called once the module is loaded and checked: 1 keeps the plug-in loaded, anything
  // else makes the host unload it.
  virtual int OnLoadPlugIn() { return 1; }
  // Called before the module is unloaded.
  virtual void OnUnloadPlugIn() {}

  // Whether the host calls WriteDocument when saving: true.
  virtual bool CallWriteDocument(const CRhinoFileWriteOptions& options);
  // Writes the plug-in's document data; the host keeps the bytes as the plug-in's record
  // in the document file. False: the write failed and the host keeps the old record.
  virtual bool WriteDocument(CRhinoDoc& doc, ON_BinaryArchive& archive,
                             const CRhinoFileWriteOptions& options);
  // Reads the plug-in's record when a document that has one is opened. False: the record
  // was refused; the document still opens and the host notes the refusal.
  virtual bool ReadDocument(CRhinoDoc& doc, ON_BinaryArchive& archive, const CRhinoFileReadOptions& options);

  // Called when the host builds the document properties dialog for `doc`: append pages to
  // `pages`. The dialog owns them from then on and ends each through its Release. `parent`
  // is the dialog's parent window (may be null). Base: adds none.
  virtual void AddPagesToDocumentPropertiesDialog(CRhinoDoc& /*doc*/, HWND /*parent*/,
                                                  ON_SimpleArray<CRhinoOptionsDialogPage*>& /*pages*/)
  {
  }
};

class CRhinoUtilityPlugIn : public CRhinoPlugIn
{
public:
  plugin_type PlugInType() const override { return utility_plugin; }
};
