/*
 * Hands out decoded image files, sharing one copy among callers for as long as one of them holds
 * it. A request is looked up by the file's identity and, on a miss, read, decoded and entered in a
 * table guarded by a mutex. The table holds weak references, so it keeps no image alive; when the
 * last owner lets go, the image's size is taken off a running total. That total caps the memory of
 * images in use.
 */
#include "host/rhino/CRhinoImageFileCache.h"

#include "host/rhino/RhinoDocumentPaths.h"
#include "host/rhino/RhinoGltfReader.h"
#include "host/rhino/RhinoInputFile.h"
#include "host/rhino/RhinoLimits.h"
#include "host/rhino/RhinoMeshScene.h"

#include <cctype>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace
{
// A file rewritten with another size or time gets a new key, so its old image is not handed out
// for it; m_image keeps images 0 and 1 of one glTF file apart.
struct CKey
{
  CRhinoFileIdentity m_id;
  int m_image = -1; // an image inside the glTF file; -1: the file is the image
  bool operator<(const CKey& o) const
  {
    return std::tie(m_id.m_device, m_id.m_inode, m_id.m_size, m_id.m_mtime_ns, m_image) <
           std::tie(o.m_id.m_device, o.m_id.m_inode, o.m_id.m_size, o.m_id.m_mtime_ns, o.m_image);
  }
};

struct CState
{
  std::mutex m_mutex;
  std::map<CKey, std::weak_ptr<const CRhinoDecodedImage>> m_images;
  std::size_t m_live_bytes = 0;
};

CState& State()
{
  static CState* state = new CState; // outlives every image released at exit
  return *state;
}
} // namespace

std::shared_ptr<const CRhinoDecodedImage> CRhinoImageFileCache::Load(const std::string& path,
                                                                     std::string& reason)
{
  CState& state = State();
  // A file already decoded is found by its identity, without reading it again.
  const auto find = [&](const CKey& key) -> std::shared_ptr<const CRhinoDecodedImage>
  {
    std::lock_guard lock(state.m_mutex);
    const auto it = state.m_images.find(key);
    if (it == state.m_images.end()) return nullptr;
    if (auto image = it->second.lock()) return image;
    // The deleter in Load corrects only the byte total, so an expired entry stays until it is
    // dropped here or overwritten by a new image.
    state.m_images.erase(it);
    return nullptr;
  };
  std::string file = path;
  int embedded = -1;
  RhinoSplitEmbeddedImagePath(path, file, embedded);
  CRhinoFileIdentity identity;
  if (!RhinoInputFileIdentity(file, identity, reason)) return nullptr;
  if (auto image = find(CKey{identity, embedded})) return image;
  // The identity read with the bytes is the key: the file may have changed in between.
  std::vector<unsigned char> bytes;
  if (!RhinoReadInputFile(file, bytes, identity, reason, RhinoLimits::MaxInputFileBytes)) return nullptr;
  const CKey key{identity, embedded};
  // Worth a second look: the identity may differ from the first one, or another thread may have
  // finished this image during the read.
  if (auto image = find(key)) return image;
  if (embedded >= 0)
  {
    // The glTF file read again from its bytes, under the reader's limits, for the image's bytes.
    CRhinoGltfFile gltf;
    std::vector<unsigned char> encoded;
    std::string tail = file.substr(file.size() - 4);
    for (char& c : tail)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool bBinary = tail == ".glb";
    if (!RhinoReadGltf(bytes.data(), bytes.size(), bBinary, RhinoFolderOf(RhinoAbsolutePath(file)), gltf,
                       reason))
      return nullptr;
    if (embedded >= int(gltf.m_images.size()))
    {
      reason = "the file has no image " + std::to_string(embedded);
      return nullptr;
    }
    if (!RhinoGltfImageBytes(gltf, embedded, encoded, reason)) return nullptr;
    // The key still names the glTF file and the image index, while the decoder gets the embedded
    // image's own bytes.
    bytes = std::move(encoded);
  }
  // Decoded outside the lock; when two threads decode the same file, the first one kept wins.
  auto image = std::make_unique<CRhinoDecodedImage>();
  if (!RhinoDecodeImage(bytes.data(), bytes.size(), *image, reason)) return nullptr;
  const std::size_t size = image->m_rgb.size();
  std::lock_guard lock(state.m_mutex);
  if (auto it = state.m_images.find(key); it != state.m_images.end())
    if (auto kept = it->second.lock()) return kept;
  // Counts only images still held, so releasing some makes room; reaching the limit exactly is
  // allowed. A refused image is freed by its unique_ptr and was never counted.
  if (state.m_live_bytes + size > RhinoLimits::MaxTextureBytes)
  {
    reason =
        "texture memory above " + std::to_string(RhinoLimits::MaxTextureBytes >> 20) + " MiB in this run";
    return nullptr;
  }
  state.m_live_bytes += size;
  std::shared_ptr<const CRhinoDecodedImage> shared(image.release(),
                                                   [size](const CRhinoDecodedImage* gone)
                                                   {
                                                     // Takes the mutex itself, so the last reference must
                                                     // not be dropped by a thread that already holds it.
                                                     CState& s = State();
                                                     {
                                                       std::lock_guard released(s.m_mutex);
                                                       s.m_live_bytes -= size;
                                                     }
                                                     delete gone;
                                                   });
  state.m_images[key] = shared;
  return shared;
}

std::size_t CRhinoImageFileCache::LiveBytes()
{
  std::lock_guard lock(State().m_mutex);
  return State().m_live_bytes;
}
