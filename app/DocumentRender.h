#pragma once
// Pictures of documents drawn through the host's display pipeline, for `velmora render`
// and the demo: a document opened in a host session of its own, with the plug-in module
// loaded (so that its display conduit bakes) or without it (a plain display).

#include "host/rhino/CRhinoRasterizer.h"

#include <string>
#include <vector>

class CProgram;
class CRhinoDib;

struct CRenderRequest
{
  std::string m_document;             // UTF-8 path
  std::string m_view;                 // a named view of the document; empty: a view that frames everything
  std::vector<std::string> m_objects; // names or ids of the objects drawn; empty: all
  int m_width = 800;                  // pixels
  int m_height = 600;
  bool m_bPlugIns = true; // load the plug-in module
  CRhinoTextureFilter m_filter = CRhinoTextureFilter::trilinear;
  std::string m_output; // the image file the picture goes to: checked as CheckRunOutputs does
};

// Draws the request into `image` and says in `baked` how many textures were baked meanwhile
// (the texture cache's count: 0 when everything was served from it). An m_output that the
// document reads or that cannot be written is refused before drawing, as CheckRunOutputs
// says. Returns an EExitCode: bad input
// (module, document, view or object name) and failures come with one line in `error`.
int RenderDocument(const CProgram& program, const CRenderRequest& request, CRhinoDib& image, int& baked,
                   std::string& error);

// The before-and-after picture: `request` drawn without the plug-in (left) and with it
// (right), side by side, written to `image` (UTF-8 path). Returns an EExitCode with one line
// in `error` on failure; `baked` as for RenderDocument, for the second drawing.
int RenderBeforeAndAfter(const CProgram& program, CRenderRequest request, const std::string& image,
                         int& baked, std::string& error);

// `left` and `right` next to each other on a white ground, with a gap between them; an
// empty image when either is empty.
CRhinoDib SideBySide(const CRhinoDib& left, const CRhinoDib& right);
