#pragma once
// A document: its objects (owned), the selection, the material and texture-mapping tables,
// named views, the plug-ins' data records and the rendering kit's per-document data.
// Read from and written to files by CRhinoDocumentFile.

#include "host/opennurbs/ON_ObjectAttributes.h"
#include "host/opennurbs/ON_SimpleArray.h"
#include "host/opennurbs/ON_Uuid.h"
#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoKitData.h"
#include "host/rhino/CRhinoMaterialTable.h"
#include "host/rhino/CRhinoNamedView.h"
#include "host/rhino/CRhinoObjRef.h"
#include "host/rhino/CRhinoTextureMappingTable.h"

#include <memory>
#include <string>
#include <vector>

class CRhinoObject;

// The bytes a plug-in's document-write hook wrote, kept per plug-in id. Records of
// plug-ins that are not loaded are kept as read, so saving does not lose them.
class CRhinoPlugInRecord
{
public:
  ON_UUID m_plugin_id;
  std::vector<unsigned char> m_bytes;
  // The plug-in's read hook refused this record when the document was opened (its
  // settings then stayed as they were).
  bool m_bRefused = false;
};

class CRhinoDoc
{
public:
  CRhinoDoc();
  // Stops being the application's active document, if it was.
  ~CRhinoDoc();
  CRhinoDoc(const CRhinoDoc&) = delete;
  CRhinoDoc& operator=(const CRhinoDoc&) = delete;

  CRhinoMaterialTable m_material_table;
  CRhinoTextureMappingTable m_texture_mapping_table;
  std::vector<CRhinoNamedView> m_named_views;
  // The up axis of the document's mesh files: true turns each y-up (a quarter turn about x)
  // into the document's z-up as it is read; false keeps them as stored.
  bool m_bMeshFilesYUp = false;
  // The model unit ("mm", "cm", "m", "in", "ft"); empty: none stated, one unit is one metre.
  std::string m_units;
  // The rendering kit's data (its contents), of the kit's own class; null until the kit
  // makes it. Owned.
  std::unique_ptr<CRhinoDocKitData> m_rdk_data;

  // Takes ownership and returns the object (null for a null argument). An object with a
  // nil id, or an id already in the document, gets a new id.
  CRhinoObject* AddObject(std::unique_ptr<CRhinoObject> object);
  int ObjectCount() const { return static_cast<int>(m_objects.size()); }
  // The i-th object in the order added; null outside 0..ObjectCount()-1.
  CRhinoObject* Object(int i) const;
  // By id; null when none has it.
  CRhinoObject* LookupObject(const ON_UUID& id) const;
  // By id text, else the first object with that name; null when neither matches.
  CRhinoObject* FindObject(const ON_wString& name_or_id) const;

  // Selection, in the order objects were selected. Objects of other documents are
  // refused (false).
  bool Select(const CRhinoObject* object, bool bSelect = true);
  bool IsSelected(const CRhinoObject* object) const;
  // Appends the selected objects; returns how many.
  int SelectedObjects(ON_SimpleArray<const CRhinoObject*>& objects) const;
  void UnselectAll() { m_selection.clear(); }

  // Replaces the attributes of the referenced object, which must belong to this document
  // (else false, nothing changed). The object keeps its id whatever `attributes` hold.
  // `bQuiet` is accepted for callers' sake; this host reports nothing either way.
  bool ModifyObjectAttributes(const CRhinoObjRef& ref, const ON_3dmObjectAttributes& attributes,
                              bool bQuiet = false);

  // Asks the views to redraw; this host only counts the requests.
  void Regen() { m_regen_count++; }
  int RegenCount() const { return m_regen_count; }

  // The file the document was read from or last written to (UTF-8, absolute); empty for a
  // new document.
  const std::string& Path() const { return m_path; }
  void SetPath(const std::string& path) { m_path = path; }

  // Plug-in data records, one per plug-in id.
  const std::vector<CRhinoPlugInRecord>& PlugInRecords() const { return m_plugin_records; }
  // The record of `plugin_id`, or null.
  const CRhinoPlugInRecord* PlugInRecord(const ON_UUID& plugin_id) const;
  // Sets (replaces) the record of `plugin_id`; the refused note is cleared.
  void SetPlugInRecord(const ON_UUID& plugin_id, std::vector<unsigned char> bytes);
  void SetPlugInRecordRefused(const ON_UUID& plugin_id, bool bRefused);

private:
  CRhinoPlugInRecord* FindRecord(const ON_UUID& plugin_id);

  std::vector<std::unique_ptr<CRhinoObject>> m_objects;
  std::vector<const CRhinoObject*> m_selection;
  std::vector<CRhinoPlugInRecord> m_plugin_records;
  std::string m_path;
  int m_regen_count = 0;
};
