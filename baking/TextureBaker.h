#pragma once
// The bakers: one channel of an object's material (diffuse, bump, transparency or
// environment) drawn into a bitmap laid out in the texture space of the object's default
// meshes, kept in the RDK texture cache under the channel's cache key. Pixel (x, y) of the
// W x H image shows the texture point (x/W, y/H), corner not centre, y = 0 at the bottom;
// pixels that no triangle covers stay black. The sources are the channel's RDK texture,
// or else the material's switched-on textures of the channel's type with their own
// mapping channels, then (diffuse only) the decals on top. Colours are not transformed
// per channel: a bump texture is baked as the colours its sources give.
//
// Made on the stack for one Bake call. A baker is made with any row of the channel table
// (baking/BakeChannel.h); the four channel classes only choose their row, for callers that
// name one; the algorithm is CTextureBaker's.

#include "baking/BakeChannel.h"
#include "host/opennurbs/ON_SimpleArray.h"
#include "host/opennurbs/ON_wString.h"
#include "host/rdk/CRhRdkTexture.h"
#include "host/rdk/CRhRdkTextureCache.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/RhinoImageOptions.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBakeDrawing;
class ON_Mesh;
class CRhinoFloatImage;
class CRhinoDoc;
class CRhinoMaterial;
class CRhinoObject;
class CRhinoObjectAttributes;
class CRhRdkDecalIterator;

// What a bake hands its caller: the image itself, and where the cache keeps a copy.
struct CBakeResult
{
  CRhinoDib m_image;                // m_width x m_height; empty when the bake failed or was not decoded
  std::vector<unsigned char> m_png; // the image's PNG file, without the cache's chunk; empty when not encoded
  ON_wString m_cache_file;          // the cache entry's full path for this size and key
  bool m_bStored = false;           // the entry holds the image (read from it or written to it)
  bool m_bFromCache = false;        // the image was read from the cache, not drawn
  std::string m_error;              // why m_image is empty (one line); empty on success

  bool Succeeded() const { return !m_image.IsEmpty() || !m_png.empty(); }
};

// A cache key and the SHA-256 of the same key material.
struct CBakeKey
{
  unsigned int m_key;
  CRhRdkKeyDigest::Value m_digest;
};

class CTextureBaker
{
public:
  // The baker of `channel`, a row of the channel table (borrowed; it must outlive the
  // baker). `object` is borrowed and never null; the active document, the object's
  // attributes and its render material are taken now. A channel with decals takes the
  // object's decal iterator for the key.
  CTextureBaker(const CBakeChannel& channel, int width, int height, bool bDrawSeams,
                const CRhinoObject* object);
  virtual ~CTextureBaker();
  CTextureBaker(const CTextureBaker&) = delete;
  CTextureBaker& operator=(const CTextureBaker&) = delete;

  // The cached image's full path for this size and key. A cached image is returned without
  // drawing; otherwise the channel is drawn (with the host's progress meter, one step per
  // row) and stored. The path names no image when nothing could be stored: an object
  // without default meshes, a size below 1 or a bitmap that cannot be made or written.
  ON_wString Bake();
  // The bake as a value: the image from the cache when an entry of this size proves this
  // key material (an entry that does not is removed), else drawn and stored. A cache that
  // cannot be read or written costs only the time: the image is still returned, and the
  // command history gets one warning per run. Fails, with the reason, for an object
  // without default meshes or an image that cannot be made ("20000x20000 is more than 1
  // GiB of pixels").
  // A drawn image comes with its PNG file in m_png when it was encoded for the cache (one
  // encode serves the cache and a caller that writes PNG). With bPixels false a cache hit
  // is not decoded: m_png holds the entry's file without the cache's chunk, m_image is empty.
  CBakeResult BakeImage(bool bPixels = true);
  // BakeImage with the key already computed: `key` must be ComputeBakeKey(Channel().m_key_seed)
  // of this baker, so that work that computes keys ahead (to find bakes that share a cache
  // entry) computes each once.
  CBakeResult BakeImage(const CBakeKey& key, bool bPixels = true);
  // ComputeCacheKey with the SHA-256 of every byte it is made from, the seed first.
  CBakeKey ComputeBakeKey(unsigned int seed) const;

  // The channel's cache key: a CRC started from `seed` (the key seed of the baker's row of
  // the channel table) over the object's geometry, the size, the material
  // with its whole texture list and every texture's image file (name, size, modification
  // time), the textures of the channel's type with each mapping channel they are reached
  // through (its id, object transform and whole mapping record), the decals with their
  // images (diffuse), the RDK texture with the mapping its channel resolves to, and the
  // seam-line flag when it is on, and the image options that are not default. Any change of what the bake
  // would show changes it; an unchanged object keeps it.
  unsigned int ComputeCacheKey(unsigned int seed) const;

  // The RDK texture of channel `type`: a new evaluator for the caller, or null. `channel` and `projection`
  // are the texture's mapping channel and projection mode, 1 and 0 when no texture is found.
  CRhRdkTextureEvaluatorPtr FindRdkTexture(int type, int& channel, int& projection) const;

  // The drawing part of Bake, public so that it can be measured apart from the key and the
  // cache: the channel's sources over black at every covered pixel, then the seam lines
  // when they are on, into `bitmap` (m_width x m_height; uncovered pixels are left as they
  // are, black in a new bitmap). False, nothing drawn, for an object without default meshes
  // or one whose face search cannot be held (out of memory), or stopped by the escape key
  // ("cancelled"), with the reason in `error` (may be null). `unquantised` (may be null; m_width x m_height)
  // gets the same picture before rounding.
  bool Draw(CRhinoDib& bitmap, CRhinoFloatImage* unquantised = nullptr, std::string* error = nullptr) const;
  // The bake drawn, not cached, into `image` of unquantised colours (sRGB-encoded
  // fractions), for files of more than 8 bits. False with the reason in `error`, as
  // BakeImage, where Draw fails or the image cannot be made.
  bool DrawUnquantised(CRhinoFloatImage& image, std::string& error) const;
  // The grids and sources of Draw, made ready for its pixel loop; null for an object
  // without default meshes.
  std::unique_ptr<CBakeDrawing> PrepareDrawing() const;

  // The pixels of the image that a face covers (with the image options' samples, a pixel
  // with a covered sample): as the last Draw (or a bake that drew) found them, or, for a bake
  // served by the cache, counted now by the face search alone, without any source. -1 for
  // an object without default meshes. Neither changes any pixel or cache entry.
  std::int64_t CoveredPixels() const;

  const CBakeChannel& Channel() const { return m_channel; }
  // How the pixels are sampled and padded (host/rhino/RhinoImageOptions.h); the default
  // options bake as described above. With m_tile set, the image is that UDIM tile's square of
  // texture space (pixel (x, y) at (u0 + x/W, v0 + y/H)), faces that span tiles drawn in each. Values that
  // are not default enter the cache key. Set before Bake; `options` must be valid.
  void SetImageOptions(const CRhinoImageOptions& options)
  {
    assert(options.IsValid());
    m_options = options;
  }

private:
  // A drawing with a grid per mesh of `meshes` and the channel's sources (baking/ChannelAppearance.h).
  std::unique_ptr<CBakeDrawing> MakeDrawing(const ON_SimpleArray<const ON_Mesh*>& meshes) const;

  const CBakeChannel& m_channel;
  int m_width;  // pixels
  int m_height; // pixels
  const CRhinoObject* m_object;
  CRhinoDoc* m_doc; // resolves mapping ids; may be null
  const CRhinoObjectAttributes& m_attributes;
  const CRhinoMaterial* m_material;
  bool m_bDrawSeams; // draw the boundary edges of the meshes at their own texture coordinates, in white
  std::unique_ptr<CRhRdkDecalIterator> m_decal_iterator; // channels with decals only, else null
  CRhinoImageOptions m_options;
  mutable std::int64_t m_covered_pixels = -1; // of the last Draw; -1 before
};

class CDiffuseTextureBaker : public CTextureBaker
{
public:
  CDiffuseTextureBaker(int width, int height, bool bDrawSeams, const CRhinoObject* object)
      : CTextureBaker(DiffuseChannel, width, height, bDrawSeams, object)
  {
  }
};

class CBumpTextureBaker : public CTextureBaker
{
public:
  CBumpTextureBaker(int width, int height, bool bDrawSeams, const CRhinoObject* object)
      : CTextureBaker(BumpChannel, width, height, bDrawSeams, object)
  {
  }
};

class CTransparencyTextureBaker : public CTextureBaker
{
public:
  CTransparencyTextureBaker(int width, int height, bool bDrawSeams, const CRhinoObject* object)
      : CTextureBaker(TransparencyChannel, width, height, bDrawSeams, object)
  {
  }
};

class CEmapTextureBaker : public CTextureBaker
{
public:
  CEmapTextureBaker(int width, int height, bool bDrawSeams, const CRhinoObject* object)
      : CTextureBaker(EmapChannel, width, height, bDrawSeams, object)
  {
  }
};
