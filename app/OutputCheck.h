#pragma once
// Outputs that must not be written: a file that the same run reads (the document, a mesh
// file, or an image it names: a material texture, a decal or a rendering-kit image texture)
// is never overwritten by an image or a saved document.

#include <string>

class CRhinoDoc;

// Empty, or the one-line reason why `output` may not be written in a run on `doc`:
// "cannot write PATH: it is the document this run reads" (unless bDocument allows it, as
// --save over the document does), "...: it is a mesh file this run reads", "...: it is an
// image this run reads". Compared as files: a link or another spelling of an input counts.
std::string OutputNamesInput(const std::string& output, const CRhinoDoc& doc, bool bDocument);
