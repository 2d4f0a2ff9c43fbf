/*
 * Draws triangle meshes into a colour buffer in software, with textures, head-light shading and a
 * depth test. DrawMesh takes vertices to camera space, lights and projects them, clips what
 * crosses the near plane or reaches far off the picture, and passes triangles to FillTriangle.
 * That finds the covered pixels with integer edge functions and sends those that pass the depth
 * test to Shade, which samples the images and writes colour. Draws share both buffers until Clear,
 * and translucent pixels leave depth alone, so opaque meshes should come first and translucent
 * ones after them, farthest first.
 */
#include "host/rhino/CRhinoRasterizer.h"

#include "host/rhino/RhinoTangentFrames.h"
#include "host/rhino/RhinoUdimTiles.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// Share of the light that reaches faces turned away from the head light.
constexpr float kAmbient = 0.2f;
// Sub-pixel grid of the edge functions: 1/256 pixel.
constexpr int kSubpixelBits = 8;
constexpr std::int64_t kSubpixel = std::int64_t{1} << kSubpixelBits;
// Screen-space clipping box beyond the picture, in pixels; keeps the fixed-point edge
// functions far from overflow for triangles that reach far out of the picture.
constexpr float kGuardBand = 16384.0f;

// A triangle corner in camera space with the values it carries.
struct CameraCorner
{
  ON_3dPoint p;
  float u, v, light;
  float frame[CRhinoRasterizer::kFrameValues]; // as Corner::frame_z, not divided by z
};

// Where the frame values sit in CameraCorner::frame and Corner::frame_z.
constexpr int kFrameNormal = 0, kFrameTangent = 3, kFrameSign = 6, kFramePoint = 7;

// Clipped polygons: a triangle cut by the near plane and up to four screen edges.
constexpr int kMaxCorners = 9;
// A convex polygon gains at most one corner per cutting plane, so a triangle cut by five planes
// has at most 3 + 5 = 8 corners and fits the array. ClipPolygon appends without a bounds check, so
// a further plane needs this count checked again.
template <class T> struct Polygon
{
  std::array<T, kMaxCorners> c;
  int count = 0;
};

// Cuts an edge in camera space, where the carried values are still linear along it. They must
// therefore be interpolated before the division by z.
CameraCorner Lerp(const CameraCorner& a, const CameraCorner& b, double t)
{
  const float f = static_cast<float>(t);
  CameraCorner out{a.p + (b.p - a.p) * t,
                   a.u + (b.u - a.u) * f,
                   a.v + (b.v - a.v) * f,
                   a.light + (b.light - a.light) * f,
                   {}};
  for (int j = 0; j < CRhinoRasterizer::kFrameValues; j++)
    out.frame[j] = a.frame[j] + (b.frame[j] - a.frame[j]) * f;
  return out;
}

// Cuts an edge on the screen. Plain linear steps are right here because the carried values are
// already divided by z, which makes them linear in screen x and y.
CRhinoRasterizer::Corner Lerp(const CRhinoRasterizer::Corner& a, const CRhinoRasterizer::Corner& b, double td)
{
  const float t = static_cast<float>(td);
  CRhinoRasterizer::Corner out{a.x + (b.x - a.x) * t,
                               a.y + (b.y - a.y) * t,
                               a.inv_z + (b.inv_z - a.inv_z) * t,
                               a.u_z + (b.u_z - a.u_z) * t,
                               a.v_z + (b.v_z - a.v_z) * t,
                               a.light_z + (b.light_z - a.light_z) * t,
                               {}};
  for (int j = 0; j < CRhinoRasterizer::kFrameValues; j++)
    out.frame_z[j] = a.frame_z[j] + (b.frame_z[j] - a.frame_z[j]) * t;
  return out;
}

// Keeps the part of `in` where distance(corner) >= 0 (one Sutherland-Hodgman step).
template <class T, class Distance> Polygon<T> ClipPolygon(const Polygon<T>& in, Distance distance)
{
  // Walks the edges a to b, keeping a when it is inside and adding the crossing point when the
  // ends lie on different sides. With distances 2 and -6 the crossing is at t = 2 / 8 = 0.25. The
  // divisor cannot be zero there, since one distance is negative and the other is not. A corner
  // exactly on the plane can come out twice; the zero-area triangle this makes is dropped by
  // FillTriangle. An empty polygon stays empty.
  Polygon<T> out;
  for (int i = 0; i < in.count; i++)
  {
    const T& a = in.c[i];
    const T& b = in.c[(i + 1) % in.count];
    const double da = distance(a), db = distance(b);
    if (da >= 0) out.c[out.count++] = a;
    if ((da >= 0) != (db >= 0)) out.c[out.count++] = Lerp(a, b, da / (da - db));
  }
  return out;
}

float Fraction(double v)
{
  return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

// Combines the colour so far (s) with the layer's texel (t), channel by channel, as a weighted sum
// of both, their minimum, their maximum and a constant. Weights 0, 1, 0, 0 with a zero constant
// replace the colour by the texel; 0.5, 0.5, 0, 0 turn 0.25 and 0.75 into 0.5. The result is not
// clamped, so later layers see values beyond 0..1; Shade clamps after lighting.
CRhinoRasterColor Blend(const CRhinoRasterColor& s, const CRhinoRasterColor& t,
                        const CRhinoRasterColorLayer& layer)
{
  const float* b = layer.m_blend;
  const auto one = [b](float sx, float tx, float kx)
  { return b[0] * sx + kx + b[1] * tx + b[2] * std::min(tx, sx) + b[3] * std::max(tx, sx); };
  return {one(s.r, t.r, layer.m_constant.r), one(s.g, t.g, layer.m_constant.g),
          one(s.b, t.b, layer.m_constant.b)};
}

// The fractional part counted upwards, so -0.25 gives 0.75 and the image repeats without mirroring
// at zero. A tiny negative input can round to exactly 1.0, which callers have to allow for.
// Infinities and NaN become 0, so they cannot reach an integer cast.
float Wrap(float t)
{
  return std::isfinite(t) ? t - std::floor(t) : 0.0f;
}

// To the sub-pixel grid, rounded to the nearest point.
std::int64_t ToFixed(float v)
{
  // The cast truncates towards zero, so the next lines step down for negative values to get a true
  // floor. 1.3 becomes 333.3 and then 333; -1.3 becomes -332.3, is cut to -332 and corrected to
  // -333.
  const double t = static_cast<double>(v) * kSubpixel + 0.5;
  const auto i = static_cast<std::int64_t>(t);
  return i > t ? i - 1 : i;
}
} // namespace

CRhinoRasterImage::CRhinoRasterImage(int width, int height)
{
  // A width or height of zero or less returns before any texels are allocated.
  if (width <= 0 || height <= 0) return;
  m_width = width;
  m_height = height;
  m_texels.assign(static_cast<std::size_t>(width) * height, CRhinoRasterColor{});
}

// Writes outside the image are ignored. Mipmaps already made are not updated, so MakeMipmaps must
// run again after texels change.
void CRhinoRasterImage::SetTexel(int x, int y, const CRhinoRasterColor& c)
{
  if (x >= 0 && y >= 0 && x < m_width && y < m_height)
    m_texels[static_cast<std::size_t>(y) * m_width + x] = c;
}

CRhinoRasterColor CRhinoRasterImage::Texel(int x, int y) const
{
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return {};
  return m_texels[static_cast<std::size_t>(y) * m_width + x];
}

// Blends the four texels around the point. In an image 4 texels wide, u = 0 gives x = -0.5, so the
// left neighbour is -1, wrapped to column 3, and columns 3 and 0 count half each. In an image one
// texel wide both neighbours are column 0.
CRhinoRasterColor CRhinoRasterImage::Sample(float u, float v) const
{
  if (IsEmpty()) return {};
  // Texel centres sit at (i + 0.5) / width; the neighbours wrap around the edges.
  const float x = Wrap(u) * m_width - 0.5f;
  const float y = Wrap(v) * m_height - 0.5f;
  const float fx0 = std::floor(x), fy0 = std::floor(y);
  const float fx = x - fx0, fy = y - fy0;
  // x lies in [-0.5, width - 0.5), so the left neighbour is at least -1.
  int x0 = static_cast<int>(fx0), y0 = static_cast<int>(fy0);
  if (x0 < 0) x0 += m_width;
  if (y0 < 0) y0 += m_height;
  const int x1 = x0 + 1 == m_width ? 0 : x0 + 1;
  const int y1 = y0 + 1 == m_height ? 0 : y0 + 1;
  const CRhinoRasterColor* row0 = &m_texels[static_cast<std::size_t>(y0) * m_width];
  const CRhinoRasterColor* row1 = &m_texels[static_cast<std::size_t>(y1) * m_width];
  const auto mix = [fx, fy](float a, float b, float c, float d)
  { return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy; };
  return {mix(row0[x0].r, row0[x1].r, row1[x0].r, row1[x1].r),
          mix(row0[x0].g, row0[x1].g, row1[x0].g, row1[x1].g),
          mix(row0[x0].b, row0[x1].b, row1[x0].b, row1[x1].b)};
}

CRhinoRasterColor CRhinoRasterImage::SampleNearest(float u, float v) const
{
  if (IsEmpty()) return {};
  // The minimum is needed because Wrap can round up to 1.0, which would otherwise give a column
  // equal to the width, one past the end.
  const int x = std::min(static_cast<int>(Wrap(u) * m_width), m_width - 1);
  const int y = std::min(static_cast<int>(Wrap(v) * m_height), m_height - 1);
  return m_texels[static_cast<std::size_t>(y) * m_width + x];
}

// Picks the image and the level of detail, then leaves the reading to the simpler samplers. A
// tiled image first finds the tile under (u, v) and passes on coordinates relative to that tile's
// origin; a point in no tile gives the default colour. The footprint needs no such shift because
// it holds differences.
CRhinoRasterColor CRhinoRasterImage::Sample(float u, float v, const CRhinoTextureFootprint& footprint,
                                            CRhinoTextureFilter filter) const
{
  if (!m_tiles.empty())
  {
    const int tile = UdimTileAt(u, v);
    if (tile == 0) return {};
    int u0 = 0, v0 = 0;
    UdimTileOrigin(tile, u0, v0);
    return m_tiles[static_cast<std::size_t>(tile - kUdimFirstTile)].Sample(
        u - static_cast<float>(u0), v - static_cast<float>(v0), footprint, filter);
  }
  if (filter == CRhinoTextureFilter::nearest) return SampleNearest(u, v);
  if (filter == CRhinoTextureFilter::bilinear || m_mipmaps.empty()) return Sample(u, v);
  // The level of detail: log2 of the longer screen step, in texels of the full image.
  const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
  // Squared lengths, in texels, of the steps to the next pixel along x and y. Halving the
  // logarithm below replaces the square root: a step of 4 texels gives 16, and 0.5 * log2(16) = 2.
  const float x2 = footprint.du_dx * w * footprint.du_dx * w + footprint.dv_dx * h * footprint.dv_dx * h;
  const float y2 = footprint.du_dy * w * footprint.du_dy * w + footprint.dv_dy * h * footprint.dv_dy * h;
  const float lod = 0.5f * std::log2(std::max(x2, y2));
  if (!(lod > 0.0f)) return Sample(u, v); // magnified, or a footprint that is not finite
  const int last = static_cast<int>(m_mipmaps.size());
  if (lod >= static_cast<float>(last)) return m_mipmaps.back().Sample(u, v);
  // Level 0 is the image itself and level n is m_mipmaps[n - 1]. A lod of 2.25 thus mixes
  // m_mipmaps[1] and m_mipmaps[2], with a quarter of the weight on the smaller. The test against
  // `last` above keeps the index of the second one in range.
  const int level = static_cast<int>(lod);
  const float t = lod - static_cast<float>(level);
  const CRhinoRasterColor a = level == 0 ? Sample(u, v) : m_mipmaps[level - 1].Sample(u, v);
  const CRhinoRasterColor b = m_mipmaps[level].Sample(u, v);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Turns this image into a container of tiles, dropping its own texels and mipmaps. The vector must
// hold one entry per tile number, empty images included, because Sample indexes it by tile number
// without a range check. To give the tiles mipmaps, call MakeMipmaps on them beforehand or on this
// image afterwards.
void CRhinoRasterImage::SetUdimTiles(std::vector<CRhinoRasterImage> tiles)
{
  assert(tiles.size() == static_cast<std::size_t>(kUdimTileCount));
  *this = CRhinoRasterImage();
  m_tiles = std::move(tiles);
}

// Builds each level from the one above by averaging blocks of 2 by 2 texels, halving both sides
// with a floor of 1 until one texel is left: 8 x 2 gives 4 x 1, 2 x 1 and 1 x 1.
void CRhinoRasterImage::MakeMipmaps()
{
  for (CRhinoRasterImage& tile : m_tiles)
    tile.MakeMipmaps();
  m_mipmaps.clear();
  const CRhinoRasterImage* above = this;
  while (above->m_width > 1 || above->m_height > 1)
  {
    CRhinoRasterImage level(std::max(1, above->m_width / 2), std::max(1, above->m_height / 2));
    for (int y = 0; y < level.m_height; y++)
      for (int x = 0; x < level.m_width; x++)
      {
        // The limits matter once a side has shrunk to one texel: both indices are then 0 and the
        // texel is counted twice, which leaves the average right.
        const int x0 = std::min(2 * x, above->m_width - 1), x1 = std::min(2 * x + 1, above->m_width - 1);
        const int y0 = std::min(2 * y, above->m_height - 1), y1 = std::min(2 * y + 1, above->m_height - 1);
        const CRhinoRasterColor c[4] = {above->Texel(x0, y0), above->Texel(x1, y0), above->Texel(x0, y1),
                                        above->Texel(x1, y1)};
        level.SetTexel(x, y,
                       {(c[0].r + c[1].r + c[2].r + c[3].r) / 4, (c[0].g + c[1].g + c[2].g + c[3].g) / 4,
                        (c[0].b + c[1].b + c[2].b + c[3].b) / 4});
      }
    m_mipmaps.push_back(std::move(level));
    // The push may move the vector's elements, so the pointer has to be taken again before the
    // next level reads through it.
    above = &m_mipmaps.back();
  }
}

// Members are initialised in the order of their declaration, and the depth buffer takes its size
// from m_color, so m_color has to be declared before m_inv_depth.
CRhinoRasterizer::CRhinoRasterizer(const CRhinoViewport& viewport)
    : m_viewport(viewport), m_color(static_cast<std::size_t>(viewport.Width()) * viewport.Height()),
      m_inv_depth(m_color.size(), 0.0f)
{
}

// Inverse depth 0 stands for infinitely far, so a surface at a finite distance in front of the eye
// passes the first depth test.
void CRhinoRasterizer::Clear(const CRhinoRasterColor& background)
{
  std::fill(m_color.begin(), m_color.end(), background);
  std::fill(m_inv_depth.begin(), m_inv_depth.end(), 0.0f);
}

float CRhinoRasterizer::Depth(int x, int y) const
{
  const float inv = m_inv_depth[Index(x, y)];
  return inv > 0 ? 1.0f / inv : std::numeric_limits<float>::infinity();
}

// Adds the mesh to the picture, testing against the depth left by earlier draws. Vertices are
// transformed and projected once and then shared by the faces using them. Vertex normals are used
// when there is one per vertex; a normal map replaces the resulting light pixel by pixel and needs
// texture coordinates.
void CRhinoRasterizer::DrawMesh(const ON_Mesh& mesh, const CRhinoRasterMaterial& material)
{
  const int vertex_count = mesh.VertexCount();
  const bool bTextured = mesh.HasTextureCoordinates();
  // Tangent frames are made per triangle corner: quads are split first, as drawn below.
  if (bTextured && material.m_normal_map && mesh.QuadCount() > 0)
  {
    // Works on a copy, so the caller's mesh keeps its quads. The nested call skips this branch
    // because no quads are left.
    ON_Mesh triangles(mesh);
    triangles.ConvertQuadsToTriangles();
    DrawMesh(triangles, material);
    return;
  }
  std::vector<ON_3fVector> normals;
  std::vector<CTangent> tangents; // per face corner; empty without a normal map
  if (bTextured && material.m_normal_map)
  {
    normals = SmoothVertexNormals(mesh);
    tangents = MikkTangents(mesh, normals);
  }
  // True only when the material has a normal map, so FillTriangle may dereference m_normal_map on
  // the strength of it. Should no tangents come back, the mesh is drawn with its ordinary light.
  const bool bFrames = !tangents.empty();
  const bool bVertexNormals = mesh.m_N.Count() == vertex_count;
  const double near_z = m_viewport.NearDistance();
  const float width = static_cast<float>(Width()), height = static_cast<float>(Height());
  const auto in_guard = [width, height](float x, float y)
  { return x > -kGuardBand && x < width + kGuardBand && y > -kGuardBand && y < height + kGuardBand; };

  // Per vertex, once: the camera-space point, the head light's share where the vertex has
  // a usable normal of its own (else -1: the face's normal decides), and the projection
  // when the vertex lies in front of the near distance and projects into the guard band.
  struct CVertex
  {
    ON_3dPoint p;
    double inv_distance; // 1 / distance from the eye; 0 at the eye
    float light;
    float x, y, inv_z;
    bool bOnScreen;
  };
  std::vector<CVertex> vertices(static_cast<std::size_t>(vertex_count));
  for (int i = 0; i < vertex_count; i++)
  {
    CVertex& v = vertices[i];
    v.p = m_viewport.WorldToCamera(ON_3dPoint(mesh.m_V[i]));
    const double distance = (v.p - ON_3dPoint(0, 0, 0)).Length();
    v.inv_distance = distance > 0 ? 1.0 / distance : 0.0;
    v.light = -1.0f;
    ON_3dVector n = bVertexNormals ? m_viewport.WorldToCamera(ON_3dVector(mesh.m_N[i])) : ON_3dVector();
    // The eye is the camera-space origin, so the vertex position is also the direction of view.
    // For normal (0, 0, -1) and point (3, 0, 4) the product is 4 and the distance 5, giving 0.8.
    // The absolute value lights both sides of a surface alike. A zero normal fails Unitize and
    // leaves -1, so the face normal is used.
    if (n.Unitize())
      v.light = static_cast<float>(std::fabs(n * (v.p - ON_3dPoint(0, 0, 0))) * v.inv_distance);
    v.bOnScreen = v.p.z >= near_z;
    // Points nearer than the near distance are not projected: z may be zero or negative there.
    // Triangles using them take the clipping path below.
    if (!v.bOnScreen) continue;
    const ON_3dPoint s = m_viewport.CameraToScreen(v.p);
    v.x = static_cast<float>(s.x);
    v.y = static_cast<float>(s.y);
    v.inv_z = static_cast<float>(1.0 / v.p.z);
    v.bOnScreen = in_guard(v.x, v.y);
  }

  // Lambert with a head light: the cosine between the normal and the way to the eye.
  // `tangent` is the corner's tangent frame, null without a normal map.
  const auto corner = [&](int vi, const ON_3dVector& face_normal, const CTangent* tangent)
  {
    const CVertex& v = vertices[vi];
    const float light =
        v.light >= 0
            ? v.light
            : static_cast<float>(std::fabs(face_normal * (v.p - ON_3dPoint(0, 0, 0))) * v.inv_distance);
    const ON_2fPoint t = bTextured ? mesh.m_T[vi] : ON_2fPoint();
    // A corner at the eye has no direction to measure a cosine against and counts as fully lit.
    CameraCorner out{v.p, t.x, t.y, v.inv_distance > 0 ? light : 1.0f, {}};
    if (tangent)
    {
      // The normal and tangent stay in the mesh's own space while the point is in camera space;
      // MappedLight relies on this mix. The normal must be the one the tangents were computed
      // with, not the mesh's own.
      const ON_3fVector& n = normals[vi];
      const float values[kFrameValues] = {n.x,
                                          n.y,
                                          n.z,
                                          tangent->m_direction.x,
                                          tangent->m_direction.y,
                                          tangent->m_direction.z,
                                          tangent->m_w,
                                          static_cast<float>(v.p.x),
                                          static_cast<float>(v.p.y),
                                          static_cast<float>(v.p.z)};
      std::copy(std::begin(values), std::end(values), out.frame);
    }
    return out;
  };

  // `tangents` holds the frames of corners a, b and c, or is null without a normal map.
  const auto draw_triangle = [&](int a, int b, int c, const CTangent* corner_tangents)
  {
    // Faces with an index outside the vertex list are skipped whole, before any vertex is read.
    if (a < 0 || b < 0 || c < 0 || a >= vertex_count || b >= vertex_count || c >= vertex_count) return;
    ON_3dVector face_normal = ON_CrossProduct(vertices[b].p - vertices[a].p, vertices[c].p - vertices[a].p);
    if (!face_normal.Unitize()) return; // degenerate: covers no pixel
    const CTangent* t = corner_tangents;
    const CameraCorner k[3] = {corner(a, face_normal, t ? &t[0] : nullptr),
                               corner(b, face_normal, t ? &t[1] : nullptr),
                               corner(c, face_normal, t ? &t[2] : nullptr)};
    const CVertex* v[3] = {&vertices[a], &vertices[b], &vertices[c]};
    if (v[0]->bOnScreen && v[1]->bOnScreen && v[2]->bOnScreen)
    {
      // Most triangles need no clipping: their corners' projections are at hand.
      Corner s[3];
      for (int i = 0; i < 3; i++)
      {
        // Values are stored divided by z because those quotients, unlike the values, are linear on
        // the screen. Halfway on screen between u = 0 at z = 1 and u = 1 at z = 3, u/z is 1/6 and
        // 1/z is 2/3, so u is 0.25 and not 0.5.
        s[i] = {v[i]->x,
                v[i]->y,
                v[i]->inv_z,
                k[i].u * v[i]->inv_z,
                k[i].v * v[i]->inv_z,
                k[i].light * v[i]->inv_z,
                {}};
        for (int j = 0; bFrames && j < kFrameValues; j++)
          s[i].frame_z[j] = k[i].frame[j] * v[i]->inv_z;
      }
      FillTriangle(s[0], s[1], s[2], material, bTextured, bFrames);
      return;
    }

    Polygon<CameraCorner> cam;
    cam.c = {k[0], k[1], k[2]};
    cam.count = 3;
    // This cut has to come before projection, since it ensures that z is at least the near
    // distance in the divisions below. A triangle wholly in front of that plane comes out with no
    // corners and draws nothing.
    cam = ClipPolygon(cam, [near_z](const CameraCorner& q) { return q.p.z - near_z; });
    Polygon<Corner> screen;
    bool bInsideGuard = true;
    for (int i = 0; i < cam.count; i++)
    {
      const CameraCorner& q = cam.c[i];
      const ON_3dPoint p = m_viewport.CameraToScreen(q.p);
      const float inv_z = static_cast<float>(1.0 / q.p.z);
      Corner& out = screen.c[screen.count++];
      out = {static_cast<float>(p.x),
             static_cast<float>(p.y),
             inv_z,
             q.u * inv_z,
             q.v * inv_z,
             q.light * inv_z,
             {}};
      for (int j = 0; bFrames && j < kFrameValues; j++)
        out.frame_z[j] = q.frame[j] * inv_z;
      bInsideGuard = bInsideGuard && in_guard(out.x, out.y);
    }
    if (!bInsideGuard)
    {
      screen = ClipPolygon(screen, [](const Corner& q) { return q.x + kGuardBand; });
      screen = ClipPolygon(screen, [width](const Corner& q) { return width + kGuardBand - q.x; });
      screen = ClipPolygon(screen, [](const Corner& q) { return q.y + kGuardBand; });
      screen = ClipPolygon(screen, [height](const Corner& q) { return height + kGuardBand - q.y; });
    }
    // The clipped polygon is convex, so a fan from its first corner covers it exactly. With fewer
    // than three corners the loop does not run.
    for (int i = 1; i + 1 < screen.count; i++)
      FillTriangle(screen.c[0], screen.c[i], screen.c[i + 1], material, bTextured, bFrames);
  };

  for (int i = 0; i < mesh.FaceCount(); i++)
  {
    const ON_MeshFace& f = mesh.m_F[i];
    draw_triangle(f.vi[0], f.vi[1], f.vi[2], bFrames ? &tangents[3 * static_cast<std::size_t>(i)] : nullptr);
    // Both halves use the diagonal from corner 0 to corner 2; the top-left rule in FillTriangle
    // gives a pixel centre on it to just one of them, so translucent quads show no doubled seam.
    if (f.IsQuad()) draw_triangle(f.vi[0], f.vi[2], f.vi[3], nullptr); // only drawn without frames
  }
}

// Estimates the cost of drawing the mesh without drawing it, by adding up the pixels in the
// triangles' bounding boxes. Pixels covered by several boxes count several times, and depth is
// ignored, so the sum can exceed the picture's size.
std::int64_t CRhinoRasterizer::PixelWork(const CRhinoViewport& viewport, const ON_Mesh& mesh)
{
  const int vertex_count = mesh.VertexCount();
  const double near_z = viewport.NearDistance();
  // Per vertex: in front of the near distance, and then its point on the screen.
  struct CProjected
  {
    bool bFront;
    double x, y;
  };
  std::vector<CProjected> projected(static_cast<std::size_t>(vertex_count));
  for (int i = 0; i < vertex_count; i++)
  {
    const ON_3dPoint p = viewport.WorldToCamera(ON_3dPoint(mesh.m_V[i]));
    const ON_3dPoint s = p.z >= near_z ? viewport.CameraToScreen(p) : ON_3dPoint();
    projected[i] = {p.z >= near_z, s.x, s.y};
  }
  const double right = viewport.Width() - 1.0, top = viewport.Height() - 1.0;
  const std::int64_t frame = std::int64_t(viewport.Width()) * viewport.Height();
  const auto triangle = [&](int a, int b, int c) -> std::int64_t
  {
    if (a < 0 || b < 0 || c < 0 || a >= vertex_count || b >= vertex_count || c >= vertex_count) return 0;
    const CProjected &p = projected[a], &q = projected[b], &r = projected[c];
    const int front = int(p.bFront) + int(q.bFront) + int(r.bFront);
    // A triangle wholly before the near distance costs nothing. One that crosses it would need
    // clipping to find its box, so the whole frame is charged instead.
    if (front < 3) return front == 0 ? 0 : frame;
    // Clamped to the frame; a point that is not a number counts as the whole frame.
    const double x0 = std::max(0.0, std::floor(std::min({p.x, q.x, r.x})));
    const double x1 = std::min(right, std::floor(std::max({p.x, q.x, r.x})));
    const double y0 = std::max(0.0, std::floor(std::min({p.y, q.y, r.y})));
    const double y1 = std::min(top, std::floor(std::max({p.y, q.y, r.y})));
    if (!(x0 <= x1 && y0 <= y1)) return 0;
    // Both ends are inclusive pixel numbers, hence the + 1: x from 10.2 to 12.9 and y from 5.0 to
    // 5.5 give columns 10 to 12 and row 5, or 3 pixels.
    return std::int64_t(x1 - x0 + 1) * std::int64_t(y1 - y0 + 1);
  };
  std::int64_t work = 0;
  for (const ON_MeshFace& f : mesh.m_F)
  {
    work += triangle(f.vi[0], f.vi[1], f.vi[2]);
    if (f.IsQuad()) work += triangle(f.vi[0], f.vi[2], f.vi[3]);
  }
  return work;
}

// Visits the pixel centres in the triangle's bounding box and shades those inside it that are
// nearer than the stored depth. Corners must already lie within the guard band and carry values
// divided by z. Either winding is accepted.
void CRhinoRasterizer::FillTriangle(const Corner& a, const Corner& b0, const Corner& c0,
                                    const CRhinoRasterMaterial& material, bool bTextured, bool bFrames)
{
  struct Fixed
  {
    std::int64_t x, y;
  };
  Fixed pa{ToFixed(a.x), ToFixed(a.y)}, pb{ToFixed(b0.x), ToFixed(b0.y)}, pc{ToFixed(c0.x), ToFixed(c0.y)};
  // Twice the signed area of p, q and the point: positive when the point lies left of the way from
  // p to q, with y up. Within the guard band and for pictures a few thousand pixels wide,
  // differences are near 2^23, so the products near 2^46 fit easily.
  const auto edge_at = [](const Fixed& p, const Fixed& q, std::int64_t x, std::int64_t y)
  { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
  std::int64_t area = edge_at(pa, pb, pc.x, pc.y);
  // Rounding to the grid can flatten a thin triangle to nothing. Leaving here also keeps the
  // division by the area below valid.
  if (area == 0) return;
  const Corner* b = &b0;
  const Corner* c = &c0;
  // Counter-clockwise (y up) from here on, so that the inside is where every edge is >= 0.
  if (area < 0)
  {
    // Positions and corner pointers must be swapped together, or the weights would be applied to
    // the wrong corners.
    std::swap(pb, pc);
    std::swap(b, c);
    area = -area;
  }

  // Edge k lies opposite corner k; its value at a point, over the area, is corner k's weight.
  const Fixed from[3] = {pb, pc, pa}, to[3] = {pc, pa, pb};
  std::int64_t step_x[3], threshold[3];
  for (int k = 0; k < 3; k++)
  {
    const std::int64_t dx = to[k].x - from[k].x, dy = to[k].y - from[k].y;
    step_x[k] = -dy * kSubpixel;
    // Top-left rule: a pixel centre exactly on an edge belongs to the triangle only when
    // the edge is a top edge (horizontal, inside below) or a left edge.
    const bool bTopLeft = (dy == 0 && dx < 0) || dy < 0;
    // Edge values are integers, so a threshold of 1 means strictly inside, while 0 also accepts a
    // centre lying on the edge.
    threshold[k] = bTopLeft ? 0 : 1;
  }

  // The shift rounds down for negative values too, so -1 falls in pixel -1 and not 0; 700 falls in
  // pixel 2. The box is then cut to the picture, which keeps the buffer indices valid.
  const auto pixel_of = [](std::int64_t v) { return static_cast<int>(v >> kSubpixelBits); };
  const int x0 = std::max(0, pixel_of(std::min({pa.x, pb.x, pc.x})));
  const int x1 = std::min(Width() - 1, pixel_of(std::max({pa.x, pb.x, pc.x})));
  const int y0 = std::max(0, pixel_of(std::min({pa.y, pb.y, pc.y})));
  const int y1 = std::min(Height() - 1, pixel_of(std::max({pa.y, pb.y, pc.y})));
  if (x0 > x1 || y0 > y1) return;

  const float inv_area = 1.0f / static_cast<float>(area);
  const Corner* corner[3] = {&a, b, c};
  // The screen gradients of the linear values (1/z, u/z, v/z): constant over the triangle.
  float step_y[3];
  for (int k = 0; k < 3; k++)
    step_y[k] = static_cast<float>((to[k].x - from[k].x) * kSubpixel) * inv_area;
  // The change of a field over one pixel: the change of each corner's weight times that corner's
  // value, summed.
  const auto gradient = [&](float Corner::*field, bool bAlongX)
  {
    float sum = 0;
    for (int k = 0; k < 3; k++)
      sum += (bAlongX ? static_cast<float>(step_x[k]) * inv_area : step_y[k]) * corner[k]->*field;
    return sum;
  };
  // Only trilinear filtering reads the footprint, so the gradients stay zero and cost nothing for
  // the other filters.
  const bool bFootprint = bTextured && material.m_filter == CRhinoTextureFilter::trilinear;
  const float dinv_dx = bFootprint ? gradient(&Corner::inv_z, true) : 0.0f;
  const float dinv_dy = bFootprint ? gradient(&Corner::inv_z, false) : 0.0f;
  const float du_dx = bFootprint ? gradient(&Corner::u_z, true) : 0.0f;
  const float du_dy = bFootprint ? gradient(&Corner::u_z, false) : 0.0f;
  const float dv_dx = bFootprint ? gradient(&Corner::v_z, true) : 0.0f;
  const float dv_dy = bFootprint ? gradient(&Corner::v_z, false) : 0.0f;
  const std::int64_t centre_x = (std::int64_t{x0} << kSubpixelBits) + kSubpixel / 2;
  for (int y = y0; y <= y1; y++)
  {
    const std::int64_t centre_y = (std::int64_t{y} << kSubpixelBits) + kSubpixel / 2;
    // Evaluated afresh for each row and then moved by whole-number steps along it, so no rounding
    // error builds up across wide triangles.
    std::int64_t w[3];
    for (int k = 0; k < 3; k++)
      w[k] = edge_at(from[k], to[k], centre_x, centre_y);
    for (int x = x0; x <= x1; x++)
    {
      if (w[0] >= threshold[0] && w[1] >= threshold[1] && w[2] >= threshold[2])
      {
        const float l[3] = {w[0] * inv_area, w[1] * inv_area, w[2] * inv_area};
        const auto at = [&](float Corner::*field)
        { return l[0] * corner[0]->*field + l[1] * corner[1]->*field + l[2] * corner[2]->*field; };
        const float inv_z = at(&Corner::inv_z);
        const int index = Index(x, y);
        // Larger inverse depth is nearer. At equal depth the surface drawn first stays. As stored
        // values start at 0 and grow, passing also proves inv_z positive, so the division below is
        // valid.
        if (inv_z > m_inv_depth[index])
        {
          const float z = 1.0f / inv_z;
          const float u = at(&Corner::u_z) * z, v = at(&Corner::v_z) * z;
          // d(u_z / inv_z) = (d u_z - u d inv_z) / inv_z, and the same for v.
          const CRhinoTextureFootprint footprint{(du_dx - u * dinv_dx) * z, (dv_dx - v * dinv_dx) * z,
                                                 (du_dy - u * dinv_dy) * z, (dv_dy - v * dinv_dy) * z};
          float light = at(&Corner::light_z) * z;
          if (bFrames)
          {
            float frame[kFrameValues];
            for (int j = 0; j < kFrameValues; j++)
              frame[j] = (l[0] * corner[0]->frame_z[j] + l[1] * corner[1]->frame_z[j] +
                          l[2] * corner[2]->frame_z[j]) *
                         z;
            light = MappedLight(frame, material.m_normal_map->Sample(u, v, footprint, material.m_filter),
                                material.m_bNormalMapGreenDown);
          }
          Shade(index, inv_z, u, v, footprint, light, material, bTextured);
        }
      }
      // Must run for uncovered pixels as well, or the weights would fall out of step with x.
      for (int k = 0; k < 3; k++)
        w[k] += step_x[k];
    }
  }
}

// Light from the normal map's texel, using the frame interpolated for this pixel. Channels map
// from 0..1 to -1..1, so (0.5, 0.5, 1) becomes (0, 0, 1), the unbent surface normal. Interpolation
// changes the length of vectors, so both are unitized before the cosine is taken; if either has no
// length, the pixel counts as fully lit.
float CRhinoRasterizer::MappedLight(const float* frame, const CRhinoRasterColor& texel, bool bGreenDown) const
{
  const CTangentFrame tangent_frame(
      ON_3dVector(frame[kFrameNormal], frame[kFrameNormal + 1], frame[kFrameNormal + 2]),
      ON_3dVector(frame[kFrameTangent], frame[kFrameTangent + 1], frame[kFrameTangent + 2]),
      frame[kFrameSign]);
  const double green = 2.0 * texel.g - 1.0;
  const ON_3dVector mapped(2.0 * texel.r - 1.0, bGreenDown ? -green : green, 2.0 * texel.b - 1.0);
  ON_3dVector n = m_viewport.WorldToCamera(tangent_frame.ToObjectSpace(mapped));
  ON_3dVector to_point(frame[kFramePoint], frame[kFramePoint + 1], frame[kFramePoint + 2]);
  if (!n.Unitize() || !to_point.Unitize()) return 1.0f;
  return static_cast<float>(std::fabs(n * to_point));
}

// Decides the colour and coverage of one pixel that has passed the depth test. Layers apply in
// list order, each blending onto the result of those before it; without texture coordinates the
// plain diffuse colour and opacity are used.
void CRhinoRasterizer::Shade(int index, float inv_z, float u, float v,
                             const CRhinoTextureFootprint& footprint, float light,
                             const CRhinoRasterMaterial& material, bool bTextured)
{
  CRhinoRasterColor color = material.m_diffuse;
  float coverage = material.m_opacity;
  if (bTextured)
  {
    for (const CRhinoRasterColorLayer& layer : material.m_color_layers)
      if (layer.m_image)
        color = Blend(color, layer.m_image->Sample(u, v, footprint, material.m_filter), layer);
    for (const CRhinoRasterImage* image : material.m_coverage_layers)
    {
      if (!image) continue;
      const CRhinoRasterColor t = image->Sample(u, v, footprint, material.m_filter);
      // Coverage images multiply, with the mean of the channels as the factor: two layers of 0.5
      // over an opacity of 1 leave 0.25.
      coverage *= (t.r + t.g + t.b) / 3.0f;
    }
  }
  coverage = std::clamp(coverage, 0.0f, 1.0f);
  // Returns before the depth is written, so holes cut by a coverage image let surfaces behind them
  // show, even those drawn later.
  if (coverage <= 0.0f) return;
  // Light 0 still gives 0.2 and light 0.5 gives 0.6, so surfaces seen edge-on do not go black.
  const float lit = kAmbient + (1.0f - kAmbient) * std::clamp(light, 0.0f, 1.0f);
  const CRhinoRasterColor shaded{Fraction(color.r * lit), Fraction(color.g * lit), Fraction(color.b * lit)};
  CRhinoRasterColor& pixel = m_color[index];
  if (coverage >= 1.0f)
  {
    pixel = shaded;
    m_inv_depth[index] = inv_z;
    return;
  }
  // Mixes with what is already in the picture and leaves the depth unchanged. A surface behind
  // this one but drawn later would therefore pass the test and paint over it, which is why the
  // order of drawing matters.
  pixel = {pixel.r + (shaded.r - pixel.r) * coverage, pixel.g + (shaded.g - pixel.g) * coverage,
           pixel.b + (shaded.b - pixel.b) * coverage};
}
