#pragma once
// The display pipeline's software rasterizer: draws meshes into a colour and depth frame
// as a CRhinoViewport sees them. Triangles are clipped at the viewport's near distance,
// filled with a top-left rule on a 1/256-pixel grid (shared edges are neither left open
// nor drawn twice), depth-tested per pixel and lit by a head light (Lambert, both sides
// of a face lit alike, with a little ambient light). Texture coordinates, depth and light
// are interpolated with perspective correction. A material with a tangent-space normal map
// lights a textured mesh per pixel instead: the mesh's smooth normals and tangent frames
// (RhinoTangentFrames.h) are interpolated with perspective correction, and the map's normal,
// turned out of the frame, gives the head light's Lambert term.
//
// Colours are linear fractions red, green, blue, 0 to 1. Frame pixel (x, y) has y = 0 at
// the bottom row, as CRhinoDib does.

#include "host/opennurbs/ON_Mesh.h"
#include "host/rhino/CRhinoViewport.h"

#include <cstdint>
#include <vector>

struct CRhinoRasterColor
{
  float r = 0, g = 0, b = 0;
};

// How textures are sampled: the texel under the point; bilinear between texel centres;
// or bilinear between texel centres and between mipmap levels (trilinear) where the
// texture is minified, as a real display does.
enum class CRhinoTextureFilter
{
  nearest,
  bilinear,
  trilinear,
};

// A texture point's footprint: how far the texture coordinates move for one pixel to the
// right and one pixel up on the screen, in texture units (0..1 per image side).
struct CRhinoTextureFootprint
{
  float du_dx = 0, dv_dx = 0, du_dy = 0, dv_dy = 0;
};

// A texture image for sampling: rows bottom first, so that texture v = 0 is the bottom
// row, repeating beyond [0, 1). Texel centres sit at ((i + 1/2) / width, (j + 1/2) / height).
class CRhinoRasterImage
{
public:
  CRhinoRasterImage() = default;
  // A width x height image, every texel black; an empty image for a size of 0 or less.
  CRhinoRasterImage(int width, int height);

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool IsEmpty() const { return m_width <= 0 || m_height <= 0; }
  void SetTexel(int x, int y, const CRhinoRasterColor& c);
  CRhinoRasterColor Texel(int x, int y) const;
  // Bilinear between texel centres. Black for an empty image; coordinates that are not
  // finite read as 0.
  CRhinoRasterColor Sample(float u, float v) const;
  // The texel under (u, v); as Sample for empty images and coordinates that are not finite.
  CRhinoRasterColor SampleNearest(float u, float v) const;
  // As `filter` says, for a point whose screen footprint is `footprint`. Trilinear needs
  // the mipmaps (MakeMipmaps); without them, and where the texture is not minified, it is
  // bilinear. A UDIM set samples the tile image that holds (u, v) at the point moved into
  // it (black beyond the tiles and where the set has no image).
  CRhinoRasterColor Sample(float u, float v, const CRhinoTextureFootprint& footprint,
                           CRhinoTextureFilter filter) const;

  // Makes this image a UDIM set (host/rhino/RhinoUdimTiles.h) of `tiles`, one per tile from
  // 1001 on (kUdimTileCount; empty ones for the tiles it has no image of). A set has no
  // texels of its own: only the footprint Sample reads its tiles.
  void SetUdimTiles(std::vector<CRhinoRasterImage> tiles);

  // Makes the mipmap levels from the texels as they are now: each level half the size of
  // the one before (at least 1), each texel the mean of the 2 x 2 texels beneath it (a side
  // of 1 counts its texel twice; the last texel of an odd side is left out, as a box
  // filter does). Texels set later do not reach them.
  void MakeMipmaps();

private:
  int m_width = 0;
  int m_height = 0;
  std::vector<CRhinoRasterColor> m_texels;
  std::vector<CRhinoRasterImage> m_mipmaps; // levels 1, 2, ... down to 1 x 1
  std::vector<CRhinoRasterImage> m_tiles;   // a UDIM set's, [tile - 1001]; empty: not a set
};

// A bitmap texture that colours the surface: blended over the colour beneath (S) with the
// texel (T) as ON_Texture describes: b0*S + K + b1*T + b2*min(T, S) + b3*max(T, S).
struct CRhinoRasterColorLayer
{
  const CRhinoRasterImage* m_image = nullptr; // borrowed; null layers are skipped
  CRhinoRasterColor m_constant;               // K
  float m_blend[4] = {0, 1, 0, 0};            // b0..b3
};

// How the rasterizer fills a mesh. Layers are sampled through the mesh's own texture
// coordinates; a mesh without them (one per vertex) shows the plain diffuse colour and
// opacity.
struct CRhinoRasterMaterial
{
  CRhinoRasterColor m_diffuse{0.5f, 0.5f, 0.5f};
  float m_opacity = 1.0f;                             // 1 opaque, 0 invisible
  std::vector<CRhinoRasterColorLayer> m_color_layers; // in order, over the diffuse colour
  // Transparency textures: each multiplies the coverage by the texel's grey value
  // (white covers, black lets through). Borrowed; nulls are skipped.
  std::vector<const CRhinoRasterImage*> m_coverage_layers;
  // A tangent-space normal map (texel 0.5 n + 0.5 in the tangent frame, green along the
  // bitangent, or against it when m_bNormalMapGreenDown), borrowed; null for none.
  const CRhinoRasterImage* m_normal_map = nullptr;
  bool m_bNormalMapGreenDown = false;
  CRhinoTextureFilter m_filter = CRhinoTextureFilter::trilinear; // for every layer
};

class CRhinoRasterizer
{
public:
  // A frame of the viewport's size, cleared to black and infinitely far. The viewport is
  // copied: later changes to it do not reach this rasterizer.
  explicit CRhinoRasterizer(const CRhinoViewport& viewport);

  int Width() const { return m_viewport.Width(); }
  int Height() const { return m_viewport.Height(); }

  void Clear(const CRhinoRasterColor& background);
  // Draws the mesh's faces (a quad as two triangles); faces with a vertex index outside
  // the mesh are skipped. A fragment with full coverage replaces the pixel and its depth;
  // one with partial coverage is blended over the pixel and leaves the depth as it is, so
  // see-through meshes are best drawn after opaque ones.
  void DrawMesh(const ON_Mesh& mesh, const CRhinoRasterMaterial& material);

  // About the pixels DrawMesh visits for `mesh` in a frame of `viewport`, at most: the sum of
  // its triangles' bounding boxes on the frame (a quad as two triangles), where a triangle
  // crossing the near distance counts the whole frame and one behind it none. Draws
  // nothing and makes no frame.
  static std::int64_t PixelWork(const CRhinoViewport& viewport, const ON_Mesh& mesh);

  CRhinoRasterColor Pixel(int x, int y) const { return m_color[Index(x, y)]; }
  // Camera distance of the nearest surface drawn at the pixel; infinity where none is.
  float Depth(int x, int y) const;

  // A screen-space corner of a triangle being filled: position in pixels and the values
  // that interpolate linearly on the screen (1/z and the others divided by z).
  // frame_z holds the normal-mapping values (world normal, tangent and sign w, camera
  // point), divided by z as well; unused without a normal map.
  static constexpr int kFrameValues = 10;
  struct Corner
  {
    float x, y;
    float inv_z, u_z, v_z, light_z;
    float frame_z[kFrameValues];
  };

private:
  int Index(int x, int y) const { return y * Width() + x; }
  // bFrames: the corners carry frame values and the material's normal map lights the pixels.
  void FillTriangle(const Corner& a, const Corner& b, const Corner& c, const CRhinoRasterMaterial& material,
                    bool bTextured, bool bFrames);
  // The head light's Lambert term of the normal-map texel at a pixel with these frame values.
  float MappedLight(const float* frame, const CRhinoRasterColor& texel, bool bGreenDown) const;
  void Shade(int index, float inv_z, float u, float v, const CRhinoTextureFootprint& footprint, float light,
             const CRhinoRasterMaterial& material, bool bTextured);

  CRhinoViewport m_viewport;
  std::vector<CRhinoRasterColor> m_color;
  std::vector<float> m_inv_depth; // 1 / camera z; 0 where nothing is drawn
};
