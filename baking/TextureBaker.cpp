#include "baking/TextureBaker.h"

#include "baking/BakeDrawing.h"
#include "baking/ChannelAppearance.h"
#include "baking/ChannelLookup.h"
#include "geometry/EdgePadding.h"
#include "geometry/FiniteFaces.h"
#include "geometry/UdimTiles.h"
#include "host/rdk/CRhRdkColor.h"
#include "host/rdk/CRhRdkDecal.h"
#include "host/rdk/CRhRdkObjectDataAccess.h"
#include "host/rdk/CRhRdkTexture.h"
#include "host/rdk/CRhRdkTextureCache.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoFloatImage.h"
#include "host/rhino/CRhinoMaterialTable.h"
#include "host/rhino/CRhinoObject.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>

namespace
{
// The largest segment DrawLine walks, in pixels: far beyond any texture-space edge.
constexpr double kMaxLinePixels = 1 << 24;

// Clips the texture-space segment from `from` to `to` to the unit square in place (the
// parametric clip of Liang and Barsky). False when no part of it lies in the square or a
// coordinate is not finite.
bool ClipToUnitSquare(ON_2dPoint& from, ON_2dPoint& to)
{
  const double d[2] = {to.x - from.x, to.y - from.y};
  const double p[2] = {from.x, from.y};
  double t0 = 0.0, t1 = 1.0;
  for (int axis = 0; axis < 2; axis++)
  {
    if (!std::isfinite(p[axis]) || !std::isfinite(d[axis])) return false;
    // The two sides of the square across this axis: p + t d >= 0 and p + t d <= 1.
    for (const auto& [q, r] : {std::pair{-d[axis], p[axis]}, std::pair{d[axis], 1.0 - p[axis]}})
    {
      if (q == 0.0)
      {
        if (r < 0.0) return false;
        continue;
      }
      const double t = r / q;
      if (q < 0.0)
        t0 = std::fmax(t0, t);
      else
        t1 = std::fmin(t1, t);
    }
  }
  if (t0 > t1) return false;
  to = ON_2dPoint(p[0] + t1 * d[0], p[1] + t1 * d[1]);
  from = ON_2dPoint(p[0] + t0 * d[0], p[1] + t0 * d[1]);
  return true;
}
} // namespace

CTextureBaker::CTextureBaker(const CBakeChannel& channel, int width, int height, bool bDrawSeams,
                             const CRhinoObject* object)
    : m_channel(channel), m_width(width), m_height(height), m_object(object), m_doc(RhinoApp().ActiveDoc()),
      m_attributes(object->Attributes()), m_material(&object->ObjectMaterial()), m_bDrawSeams(bDrawSeams),
      m_decal_iterator(channel.m_bDecals
                           ? CRhRdkObjectDataAccess(object).NewDecalIterator(RhinoApp().GetDefaultRenderApp())
                           : nullptr)
{
}

CTextureBaker::~CTextureBaker() = default;

CRhRdkTextureEvaluatorPtr CTextureBaker::FindRdkTexture(int type, int& channel, int& projection) const
{
  channel = 1;
  projection = CRhRdkTexture::mapping_channel_projection;
  const CBakeChannel* row = FindBakeChannel(type);
  const CRhRdkTexture* texture = row ? FindRdkChannelTexture(*m_object, *row) : nullptr;
  if (!texture) return nullptr;
  projection = texture->ProjectionMode();
  channel = texture->MappingChannel();
  return CRhRdkTextureEvaluatorPtr(texture->NewTextureEvaluator());
}

ON_wString CTextureBaker::Bake()
{
  return BakeImage().m_cache_file;
}

CBakeKey CTextureBaker::ComputeBakeKey(unsigned int seed) const
{
  CRhRdkKeyDigest digest;
  digest.Bytes(&seed, sizeof seed);
  unsigned int key = 0;
  {
    const ON_CRC32Tap tap(digest);
    key = ComputeCacheKey(seed);
  }
  return {key, digest.Finish()};
}

CBakeResult CTextureBaker::BakeImage(bool bPixels)
{
  return BakeImage(ComputeBakeKey(m_channel.m_key_seed), bPixels);
}

CBakeResult CTextureBaker::BakeImage(const CBakeKey& key, bool bPixels)
{
  // One warning per run for whatever keeps the cache from working.
  const auto warn = [](const std::string& reason)
  { RhinoApp().Warning(reason + " (baking goes on without the texture cache)", "texture cache"); };
  CRhRdkTextureCache cache(m_width, m_height, key.m_key);
  cache.SetDigest(key.m_digest);
  CBakeResult result;
  result.m_cache_file = cache.Filename();
  if (bPixels ? cache.ReadTexture(result.m_image) : cache.ReadPng(result.m_png))
  {
    result.m_bStored = result.m_bFromCache = true;
    return result;
  }
  if (!cache.LastError().empty()) warn(cache.LastError());

  CRhinoDib bitmap;
  if (!bitmap.CreateDib(m_width, m_height, 24, false))
  {
    result.m_error = bitmap.LastError();
    return result;
  }
  if (!Draw(bitmap, nullptr, &result.m_error)) return result;
  CRhRdkTextureCache::CountBake();
  if (!bitmap.Encode(result.m_cache_file.ToUtf8(), result.m_png))
    warn(bitmap.LastError());
  else if (result.m_bStored = cache.AddPng(result.m_png); !result.m_bStored)
    warn(cache.LastError());
  result.m_image = std::move(bitmap);
  return result;
}

bool CTextureBaker::Draw(CRhinoDib& bitmap, CRhinoFloatImage* unquantised, std::string* error) const
{
  const std::unique_ptr<CBakeDrawing> drawing = PrepareDrawing();
  std::string reason =
      drawing ? drawing->GridError() : ON_wString(m_attributes.m_name).ToUtf8() + " has no meshes to bake";
  if (!reason.empty())
  {
    if (error) *error = std::move(reason);
    return false;
  }
  std::vector<unsigned char> coverage;
  const bool bPad = m_options.m_padding != 0;
  if (!drawing->DrawPixels(bitmap, m_options, bPad ? &coverage : nullptr, unquantised))
  {
    if (error) *error = CRhinoApp::kCancelledReason;
    return false;
  }
  m_covered_pixels = drawing->CoveredPixels();
  if (bPad) PadImage(bitmap, coverage, m_options.m_padding, unquantised);
  if (m_bDrawSeams) DrawSeams(bitmap);
  if (m_bDrawSeams && unquantised)
  {
    // The seams' pixels, found on a black image of their own.
    CRhinoDib seams(bitmap.Width(), bitmap.Height());
    DrawSeams(seams);
    for (int y = 0; y < seams.Height(); y++)
      for (int x = 0; x < seams.Width(); x++)
        if (seams.Row(y)[CRhinoUiDib::BytesPerPixel * x] != 0) std::fill_n(unquantised->Pixel(x, y), 3, 1.0f);
  }
  return true;
}

bool CTextureBaker::DrawUnquantised(CRhinoFloatImage& image, std::string& error) const
{
  CRhinoDib bitmap;
  if (!bitmap.CreateDib(m_width, m_height, 24, false) || !image.Create(m_width, m_height))
  {
    error = bitmap.IsEmpty() ? bitmap.LastError()
                             : std::to_string(m_width) + "x" + std::to_string(m_height) + " is too large";
    return false;
  }
  return Draw(bitmap, &image, &error);
}

std::int64_t CTextureBaker::CoveredPixels() const
{
  if (m_covered_pixels >= 0) return m_covered_pixels;
  ON_SimpleArray<const ON_Mesh*> meshes;
  if (m_object->GetMeshes(ON::default_mesh, meshes) == 0) return -1;
  // The face search alone: no source is made.
  return m_covered_pixels =
             CBakeDrawing(meshes, nullptr, m_options.m_tile).CountCoveredPixels(m_width, m_height, m_options);
}

std::unique_ptr<CBakeDrawing> CTextureBaker::PrepareDrawing() const
{
  ON_SimpleArray<const ON_Mesh*> meshes;
  if (m_object->GetMeshes(ON::default_mesh, meshes) == 0) return nullptr;
  const CFiniteMeshes finite(meshes);
  finite.Warn(ON_wString(m_attributes.m_name).ToUtf8());
  return MakeDrawing(finite.List());
}

std::unique_ptr<CBakeDrawing> CTextureBaker::MakeDrawing(const ON_SimpleArray<const ON_Mesh*>& meshes) const
{
  return NewChannelAppearance(m_channel, *m_object, meshes, m_options.m_tile);
}

void CTextureBaker::DrawSeams(CRhinoDib& bitmap) const
{
  ON_SimpleArray<const ON_Mesh*> meshes;
  m_object->GetMeshes(ON::default_mesh, meshes);
  // A UDIM tile's image shows its square moved onto [0,1]^2.
  int u0 = 0, v0 = 0;
  if (m_options.m_tile != 0) UdimTileOrigin(m_options.m_tile, u0, v0);
  for (const ON_Mesh* mesh : meshes)
  {
    if (!mesh || !mesh->HasTextureCoordinates()) continue;
    const ON_MeshTopology& top = mesh->Topology();
    const auto key = [](int a, int b)
    { return static_cast<ON__UINT64>(std::min(a, b)) << 32 | static_cast<ON__UINT32>(std::max(a, b)); };
    // The boundary edges by their topology vertices, to the vertex each line starts from.
    std::unordered_map<ON__UINT64, int> boundary;
    for (const ON_MeshTopologyEdge& edge : top.m_tope)
      if (edge.m_topf_count < 2) boundary.emplace(key(edge.m_topvi[0], edge.m_topvi[1]), edge.m_topvi[0]);
    if (boundary.empty()) continue;
    // Each boundary edge joins its own two corners as the face that owns it has them: welded
    // vertices (poles, UV seams) may carry other texture coordinates.
    const int n = mesh->VertexCount();
    for (const ON_MeshFace& face : mesh->m_F)
    {
      const int corners = face.IsTriangle() ? 3 : 4;
      if (std::any_of(face.vi, face.vi + corners, [n](int v) { return v < 0 || v >= n; })) continue;
      for (int k = 0; k < corners; k++)
      {
        int from = face.vi[k], to = face.vi[(k + 1) % corners];
        const int a = top.m_topv_map[from], b = top.m_topv_map[to];
        const auto edge = a == b ? boundary.end() : boundary.find(key(a, b));
        if (edge == boundary.end()) continue;
        if (edge->second != a) std::swap(from, to);
        const ON_2fPoint& ta = mesh->m_T[from];
        const ON_2fPoint& tb = mesh->m_T[to];
        DrawLine(bitmap, ON_2dPoint(ta.x - u0, ta.y - v0), ON_2dPoint(tb.x - u0, tb.y - v0),
                 CRhRdkColor::white);
      }
    }
  }
}

void CTextureBaker::DrawLine(CRhinoDib& bitmap, const ON_2dPoint& from, const ON_2dPoint& to,
                             const CRhRdkColor& colour)
{
  const double w = bitmap.Width(), h = bitmap.Height();
  const double m = std::fmax(std::fabs(std::trunc(w * to.x) - std::trunc(w * from.x)),
                             std::fabs(std::trunc(h * to.y) - std::trunc(h * from.y)));
  if (!(m <= kMaxLinePixels))
  {
    // Too long to walk: only its part inside the image can show, and that part is short.
    ON_2dPoint a = from, b = to;
    if (ClipToUnitSquare(a, b) && !(a == from && b == to)) DrawLine(bitmap, a, b, colour);
    return;
  }
  const double step = 1.0 / (2.0 * m); // infinite for a segment within one pixel: one point
  for (double t = 0.0; t < 1.0; t += step)
  {
    const double x = std::trunc(w * (to.x * t + from.x * (1.0 - t)));
    const double y = std::trunc(h * (to.y * t + from.y * (1.0 - t)));
    if (x >= 0.0 && x < w && y >= 0.0 && y < h)
      bitmap.SetPixel(static_cast<int>(x), static_cast<int>(y), colour.FRed(), colour.FGreen(),
                      colour.FBlue(), colour.FAlpha());
  }
}
