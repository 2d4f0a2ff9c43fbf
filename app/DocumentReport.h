#pragma once
// The text `velmora info` prints about an open document: its objects, materials, texture
// mappings, rendering-kit contents and decals, the loaded plug-ins, and each plug-in's
// record in the document (Velmora's settings decoded).

#include <nlohmann/json.hpp>

#include <iosfwd>

class CRhinoDoc;

void WriteDocumentReport(const CRhinoDoc& doc, std::ostream& out);

// The document's facts for `velmora info --json` (docs/json-output.md): "document" (its path)
// and "objects" (id, name, kind, geometry, meshes, faces, material index or null, whether its
// meshes have texture coordinates), "materials" (index, name, diffuse, texture count) and
// "plugins" (name, version) as the text report lists them.
nlohmann::ordered_json DocumentFacts(const CRhinoDoc& doc);
