#pragma once
// The module's one plug-in object: the plug-in's identity for the host, and the document
// hooks that carry the display-baking settings (CBakingSettings) in every document as a
// 13-byte record (CSettingsChunk). Made once per module, as a module-wide object; its base
// registers it with the host's plug-in manager.

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoPlugIn.h"

#include <memory>

class CVelmoraConduit;

class CVelmoraPlugIn : public CRhinoUtilityPlugIn
{
public:
  // Makes and enables the display conduit of display-time baking.
  CVelmoraPlugIn();
  // Disables and deletes the conduit.
  ~CVelmoraPlugIn() override;

  // 34ef4274-e82b-4dc1-b6ce-11642fe700a8.
  ON_UUID PlugInID() const override;
  // "Velmora".
  const wchar_t* PlugInName() const override;
  // The build date and time, "Jan  1 2009  21:01:05"; the same text on every call, valid
  // while the plug-in lives.
  const wchar_t* PlugInVersion() const override;

  // The host always calls the write hook: true.
  bool CallWriteDocument(const CRhinoFileWriteOptions& options) override;
  // Writes the settings in force; false at the first failing write.
  bool WriteDocument(CRhinoDoc& doc, ON_BinaryArchive& archive,
                     const CRhinoFileWriteOptions& options) override;
  // Applies the document's settings only when the whole record was read and its version
  // is 1; otherwise false and every setting stays as it was.
  bool ReadDocument(CRhinoDoc& doc, ON_BinaryArchive& archive, const CRhinoFileReadOptions& options) override;
  // Appends a new options page (CVelmoraOptionsDlg) with `parent` as its parent, made under
  // the module's own state so that it finds the module's template. The host owns the page.
  void AddPagesToDocumentPropertiesDialog(CRhinoDoc& doc, HWND parent,
                                          ON_SimpleArray<CRhinoOptionsDialogPage*>& pages) override;

private:
  ON_wString m_version;
  std::unique_ptr<CVelmoraConduit> m_conduit; // null only when it could not be made
};
