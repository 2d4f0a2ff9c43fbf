#pragma once
// Doors through which a host layer above the application (the rendering kit) keeps its own
// parts of a document file, as plug-ins keep their records through their read and write
// hooks. A section owns one document-level key, read after the host's tables and plug-in
// records and before the objects (so objects may refer to what it read), and some object
// keys, read once the object's attributes are set and before it joins the document. The
// reader accepts these keys as known fields; the writer sorts all keys, so a section's
// place among the others in the text does not depend on when it registered.

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

class CRhinoDoc;
class CRhinoObject;

class CRhinoDocumentSection
{
public:
  // The document-level key, such as "rdk".
  const char* m_document_key = nullptr;
  // The keys it reads and writes in each object, such as "decals".
  std::vector<const char*> m_object_keys;

  // `section` is the document's value at m_document_key, null when absent. `folder` is the
  // document's folder (UTF-8, absolute), against which relative paths are resolved. False
  // with a one-line reason naming the JSON path when the section is malformed; the
  // document is not opened then.
  bool (*m_read_document)(const nlohmann::json& section, const std::string& folder, CRhinoDoc& doc,
                          std::string& error) = nullptr;
  // Fills `section`, an empty object; the key is written only when it is left non-empty.
  void (*m_write_document)(const CRhinoDoc& doc, const std::string& folder,
                           nlohmann::json& section) = nullptr;
  // `object_json` is the object's JSON object and `path` its JSON path ("objects[3]");
  // false with a one-line reason as for the document section.
  bool (*m_read_object)(const nlohmann::json& object_json, const std::string& path, const std::string& folder,
                        CRhinoObject& object, std::string& error) = nullptr;
  // Adds the section's keys to `object_json` (it writes none it has nothing for).
  void (*m_write_object)(const CRhinoObject& object, const std::string& folder,
                         nlohmann::json& object_json) = nullptr;
};

// Adds `section` (all four functions set; keys that no other section and no part of the
// host's own format uses). Sections register once, while the host library loads; they are
// read and written in the order registered.
void RhinoRegisterDocumentSection(CRhinoDocumentSection section);
const std::vector<CRhinoDocumentSection>& RhinoDocumentSections();
