#pragma once
// CNormalMapGenerator: writes the flat face normals of an object's default meshes (kind 0)
// as an image laid out in texture space. Pixel (x, y) of the W x H image samples the
// texture point (x/W, y/H), corner not centre; a normal (x, y, z), in the coordinates the
// meshes are given in, is the colour (0.5x + 0.5, 0.5y + 0.5, 0.5z + 0.5); pixels that no
// triangle covers are (0.5, 0.5, 0.5). Made on the stack for one Generate call.

#include "host/opennurbs/ON_SimpleArray.h"
#include "host/opennurbs/ON_wString.h"
#include "host/rhino/RhinoImageOptions.h"

#include <cstdint>
#include <string>
#include <vector>

class CMesh;
class ON_Mesh;
class CRhinoDib;
class CRhinoFloatImage;
class CRhinoObject;

class CNormalMapGenerator
{
public:
  // Stores the size in pixels and the object (borrowed; may be null, which has no meshes).
  CNormalMapGenerator(int width, int height, const CRhinoObject* object);

  // Builds the map and writes it to `filename` (format from the extension, as
  // CRhinoDib::WriteToFile). True exactly when the file was written. False without
  // writing when the object has no default meshes; false, leaving an earlier file as it
  // was, when the image cannot be made (a side below 1), a mesh's face search cannot be
  // held (out of memory), the escape key stopped it ("cancelled") or the file cannot be
  // written. An object whose meshes are all null
  // gives an all-grey image.
  bool Generate(const ON_wString& filename) const;
  // The same for a given mesh list (null entries skipped): the object's default meshes
  // for Generate, any list for callers that hold meshes of their own.
  bool Generate(const ON_SimpleArray<const ON_Mesh*>& meshes, const ON_wString& filename) const;
  // Why the last Generate returned false, as one line; empty before.
  const std::string& LastError() const { return m_error; }

  // The pixel loop of Generate, public so that it can be measured apart from grid
  // building and file writing: colours every pixel of `image` (m_width x m_height; of an
  // image of another size, the pixels that both sizes have) from the grids, in list
  // order, trying first the face found last on the same row. Under m_options' samples or
  // centre rule a pixel takes the mean of its covered samples' normals, renormalised
  // (geometry/PixelSamples.h). `coverage` (may be null) is given one flag per pixel of
  // `image`, index y * Width() + x, 1 where a face covers the pixel. `unquantised` (may be
  // null; the size of `image`) gets each pixel's colour before rounding. Shows the rows on
  // the progress meter; false when the host's escape key stopped it (the image is partial).
  bool DrawNormals(CRhinoDib& image, const ON_SimpleArray<CMesh*>& grids,
                   std::vector<unsigned char>* coverage = nullptr,
                   CRhinoFloatImage* unquantised = nullptr) const;

  int m_width;
  int m_height;
  const CRhinoObject* m_object;
  // Sampling, padding, bits and dither; the defaults draw the map described above. A file
  // of 16 bits or an .exr keeps the unquantised vectors (half floats in EXR, as encoded
  // above, not decoded as colours); m_bDither dithers an 8-bit map; m_tile draws that UDIM
  // tile's square (pixel (x, y) at (u0 + x/W, v0 + y/H)). Must be valid.
  CRhinoImageOptions m_options;

  // The pixels a face covered in the last image drawn (a pixel with a covered sample); -1
  // before any was drawn.
  std::int64_t CoveredPixels() const { return m_covered_pixels; }

private:
  mutable std::string m_error;
  mutable std::int64_t m_covered_pixels = -1;
};
