#pragma once
// The rendering kit's parts of a document file: the document-level "rdk" section (the
// contents: basic materials and textures) and, per object, "rdk_material" and "decals".
// They are registered as a document-file section of the host (CRhinoDocumentSection) when
// the host library loads, so the document reader calls them where the host reads its
// sections; each returns false with a one-line reason naming the JSON path when the
// section is malformed, and changes nothing then.

#include <nlohmann/json_fwd.hpp>

#include <string>

class CRhinoDoc;
class CRhinoObject;

// `section` is the document's "rdk" value (null when absent). `folder` is the document's
// folder, against which relative image paths are resolved.
bool RdkReadDocumentSection(const nlohmann::json& section, const std::string& folder, CRhinoDoc& doc,
                            std::string& error);
// Fills `section` (an object) from the document's rendering-kit data; image paths are
// written relative to `folder` where they lie inside it.
void RdkWriteDocumentSection(const CRhinoDoc& doc, const std::string& folder, nlohmann::json& section);

// `object_json` is the object's JSON object; `path` its JSON path for messages
// ("objects[3]"). Reads "rdk_material" and "decals" when present. Call it once the
// object's attributes are set: decals without an id take one derived from the object's id.
bool RdkReadObjectSection(const nlohmann::json& object_json, const std::string& path,
                          const std::string& folder, CRhinoObject& object, std::string& error);
void RdkWriteObjectSection(const CRhinoObject& object, const std::string& folder,
                           nlohmann::json& object_json);
