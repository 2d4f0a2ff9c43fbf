/*
 * Turns one channel of an object into an image, taking it from the texture cache when it can and
 * drawing it when it can't. A bake computes its key first, asks the cache for that key, and on a
 * miss goes through Draw, which builds grids and sources, runs the pixel loop and then finishes
 * the picture with padding and seam lines. The image options feed the drawing and the key alike,
 * so they have to be set before either is made. The covered-pixel count is remembered between
 * const calls.
 */
#include "baking/TextureBaker.h"

#include "baking/BakeDrawing.h"
#include "baking/ChannelAppearance.h"
#include "baking/ChannelLookup.h"
#include "geometry/BakeFinish.h"
#include "geometry/FiniteFaces.h"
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

#include <memory>
#include <utility>

CTextureBaker::CTextureBaker(const CBakeChannel& channel, int width, int height, bool bDrawSeams,
                             const CRhinoObject* object)
    : m_channel(channel), m_width(width), m_height(height), m_object(object), m_doc(RhinoApp().ActiveDoc()),
      m_attributes(object->Attributes()), m_material(&object->ObjectMaterial()), m_bDrawSeams(bDrawSeams),
      m_decal_iterator(channel.m_bDecals
                           ? CRhRdkObjectDataAccess(object).NewDecalIterator(RhinoApp().GetDefaultRenderApp())
                           : nullptr)
{
}

// Defined here because the header only forward-declares the decal iterator, and unique_ptr needs
// the complete type to delete it.
CTextureBaker::~CTextureBaker() = default;

CRhRdkTextureEvaluatorPtr CTextureBaker::FindRdkTexture(int type, int& channel, int& projection) const
{
  // Set before the first return, so a caller that gets null still reads defined values.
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
  // The seed is the CRC's starting value, not data run through it, so it is fed to the digest by
  // hand.
  digest.Bytes(&seed, sizeof seed);
  unsigned int key = 0;
  {
    // While the tap lives, the bytes that go into the CRC also reach the digest; the inner scope
    // ends it before Finish.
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
  // Different materials can share a 32-bit key, so the digest is what proves that an entry belongs
  // to this bake.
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
  // Three bytes a pixel: 20000 x 20000 needs 1,200,000,000 bytes, over the 1 GiB limit, and fails
  // here with the bitmap's own reason.
  if (!bitmap.CreateDib(m_width, m_height, 24, false))
  {
    result.m_error = bitmap.LastError();
    return result;
  }
  if (!Draw(bitmap, nullptr, &result.m_error)) return result;
  CRhRdkTextureCache::CountBake();
  // A failure to encode or store only warns; m_bStored stays false and the drawn image is still
  // returned.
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
  // Reached only by a completed draw, so a cancelled one leaves the earlier count in place.
  m_covered_pixels = drawing->CoveredPixels();
  std::vector<CSeamLine> seams;
  if (m_bDrawSeams)
  {
    ON_SimpleArray<const ON_Mesh*> meshes;
    m_object->GetMeshes(ON::default_mesh, meshes);
    seams = MeshSeamLines(meshes, m_options.m_tile);
  }
  FinishBake(bitmap, unquantised, bPad ? &coverage : nullptr, m_options, m_bDrawSeams ? &seams : nullptr);
  return true;
}

bool CTextureBaker::DrawUnquantised(CRhinoFloatImage& image, std::string& error) const
{
  CRhinoDib bitmap;
  if (!bitmap.CreateDib(m_width, m_height, 24, false) || !image.Create(m_width, m_height))
  {
    // The || stops at the first failure: an empty bitmap means CreateDib failed, otherwise it was
    // the float image.
    error = bitmap.IsEmpty() ? bitmap.LastError()
                             : std::to_string(m_width) + "x" + std::to_string(m_height) + " is too large";
    return false;
  }
  return Draw(bitmap, &image, &error);
}

std::int64_t CTextureBaker::CoveredPixels() const
{
  // Zero is a valid count, so -1 marks one not yet taken.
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
  // The filtered list dies on return, which is fine because the meshes are borrowed just for the
  // call.
  return MakeDrawing(finite.List());
}

std::unique_ptr<CBakeDrawing> CTextureBaker::MakeDrawing(const ON_SimpleArray<const ON_Mesh*>& meshes) const
{
  return NewChannelAppearance(m_channel, *m_object, meshes, m_options.m_tile);
}
