#pragma once
// Export of objects with their baked materials to one glTF 2.0 file: a .glb (images embedded
// as PNG) or a .gltf with one .bin side file beside it (same name) holding the geometry and
// the images. Each object becomes one node named after the object (its id when it has no
// name) with the id in the node's extras, and one mesh with a primitive per render mesh:
// positions, normals and texture coordinates (the surface-parameter texture space the bakers
// draw in), in glTF's y-up frame and in metres (export/GltfFrame.h). Its material is a
// metallic-roughness material, matte and double-sided as the host's display draws: the base
// colour texture is the object's diffuse channel baked at the chosen size with the seam lines
// off (the display's bake, so served from the cache when the display has drawn the object),
// the transparency as the base colour's alpha with alpha mode BLEND when the material is not
// opaque. A switched-on bump texture marked as a tangent-space normal map becomes the normal
// texture (PNG, green turned up for a DirectX map), and the object's primitives get TANGENT
// from the display's tangent frames, with the normals those frames were made with (a vertex
// is split where faces of both texture orientations meet); an unreadable map is left out
// with a warning. The ambient occlusion becomes the occlusion texture (red): the options' image
// for the object, else the material's first switched-on occlusion texture (a transfer's
// ambient-occlusion map). An object whose material has no diffuse source gets its diffuse colour (sRGB,
// decoded to glTF's linear factor) and no texture; one without surface parameters gets no
// texture and a warning; one without render mesh faces is left out with a warning. Faces on a
// vertex whose position or texture coordinate is not a finite number are left out (glTF allows
// none) with a warning that counts them.
//
// Files are written atomically; the target folders are tried before anything is baked.

#include "host/opennurbs/ON_SimpleArray.h"
#include "host/opennurbs/ON_Uuid.h"
#include "host/opennurbs/ON_wString.h"
#include "host/rhino/RhinoImageOptions.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct CBakeChannel;
class CRhinoDoc;
class CRhinoObject;
class CTextureBaker;

// The image options of the display's bakes: the defaults without seam lines.
inline CRhinoImageOptions DisplayBakeOptions()
{
  CRhinoImageOptions options;
  options.m_bSeams = false;
  return options;
}

struct CGltfExportOptions
{
  ON_wString m_path; // ends in .glb or .gltf (any case)
  int m_width = 256; // size of the baked images, pixels
  int m_height = 256;
  bool m_bBakeMissing = false; // bake images the cache lacks; otherwise their absence fails the export
  // How the baked images are sampled and padded, and whether the base colour shows the seam
  // lines (off by default, as the display bakes; the transparency's alpha never does). Not
  // default values enter the bakes' keys. Bits, dither and UDIM tiles are not the export's
  // (its images are 8-bit PNG, one per object): must stay default. Must be valid.
  CRhinoImageOptions m_image = DisplayBakeOptions();
  ON_wString m_preview_path; // a preview page (export/GltfPreviewPage.h) to write too; empty: none
  double m_metres_per_unit =
      1.0; // the document's unit scale (its "units"; without them one unit is one metre)
  // Ambient-occlusion images (any format the host reads, grey: red is the occlusion) that
  // become the occlusionTexture of the objects with these ids, before their materials' own;
  // an unreadable one is left out with a warning. None by default.
  std::vector<std::pair<ON_UUID, ON_wString>> m_occlusion_images;
};

// The side file that an export to `path` (UTF-8) writes beside it: for a .gltf, the same
// name ending in .bin (the buffer of geometry and images); empty for any other name.
std::string GltfBufferFile(const std::string& path);

// Why `path` (UTF-8) cannot name an export ("cannot export to a.obj: the file name must end
// in .glb or .gltf"), or empty.
std::string GltfExportPathProblem(const std::string& path);

// Whether the object shows a diffuse source the bakers draw (a rendering-kit diffuse texture,
// a bitmap texture or a decal); without one the export writes its diffuse colour.
bool HasDiffuseSource(const CRhinoObject& object);

class CGltfExport
{
public:
  explicit CGltfExport(CGltfExportOptions options);

  // Exports `objects` (borrowed, of `doc`, at least one). False with one line in Error() and
  // nothing written when the options are unusable, no object has render mesh faces, a folder cannot be
  // written, the preview page's three.js cannot be read, a baked image is missing from the cache (without
  // m_bBakeMissing) or cannot be made, or a file cannot be written; a .gltf's side file may then be left
  // beside an older .gltf.
  bool Export(CRhinoDoc& doc, const ON_SimpleArray<const CRhinoObject*>& objects);

  const std::string& Error() const { return m_error; }
  // One line per object exported without its texture, with faces left out, or left out, and why.
  const std::vector<std::string>& Warnings() const { return m_warnings; }

private:
  // The baker of `channel` for `object` at the options' size, with their image options (the
  // seam lines on the base colour alone), of UDIM tile `tile` (0: the square 0..1).
  std::unique_ptr<CTextureBaker> NewBaker(const CBakeChannel& channel, const CRhinoObject& object,
                                          int tile = 0) const;

  CGltfExportOptions m_options;
  std::string m_error;
  std::vector<std::string> m_warnings;
};
