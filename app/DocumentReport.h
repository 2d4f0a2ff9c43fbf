#pragma once
// The text `velmora info` prints about an open document: its objects, materials, texture
// mappings, rendering-kit contents and decals, the loaded plug-ins, and each plug-in's
// record in the document (Velmora's settings decoded).

#include <iosfwd>

class CRhinoDoc;

void WriteDocumentReport(const CRhinoDoc& doc, std::ostream& out);
