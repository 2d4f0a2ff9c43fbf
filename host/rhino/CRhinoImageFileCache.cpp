/*
 * Loads image files through a process-wide map from file identity to decoded image. A load first
 * looks the identity up, then reads the bytes, looks up again under the identity that came with
 * them, and only then decodes. The map and the count of live bytes share one mutex, which is not
 * held while reading or decoding. Releasing the last reference to an image lowers the count again.
 */
#include "host/rhino/CRhinoImageFileCache.h"

#include "host/rhino/RhinoInputFile.h"
#include "host/rhino/RhinoLimits.h"

#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace
{
struct CKey
{
  CRhinoFileIdentity m_id;
  bool operator<(const CKey& o) const
  {
    return std::tie(m_id.m_device, m_id.m_inode, m_id.m_size, m_id.m_mtime_ns) <
           std::tie(o.m_id.m_device, o.m_id.m_inode, o.m_id.m_size, o.m_id.m_mtime_ns);
  }
};

struct CState
{
  std::mutex m_mutex;
  // Weak references, so the map never keeps an image alive. An expired entry stays until its key
  // is looked up again or overwritten.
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
    state.m_images.erase(it);
    return nullptr;
  };
  CRhinoFileIdentity identity;
  if (!RhinoInputFileIdentity(path, identity, reason)) return nullptr;
  if (auto image = find(CKey{identity})) return image;
  // The identity read with the bytes is the key: the file may have changed in between.
  std::vector<unsigned char> bytes;
  if (!RhinoReadInputFile(path, bytes, identity, reason, RhinoLimits::MaxInputFileBytes)) return nullptr;
  const CKey key{identity};
  if (auto image = find(key)) return image;
  // Decoded outside the lock; when two threads decode the same file, the first one kept wins.
  auto image = std::make_unique<CRhinoDecodedImage>();
  if (!RhinoDecodeImage(bytes.data(), bytes.size(), *image, reason)) return nullptr;
  const std::size_t size = image->m_rgb.size();
  std::lock_guard lock(state.m_mutex);
  if (auto it = state.m_images.find(key); it != state.m_images.end())
    if (auto kept = it->second.lock()) return kept;
  // Checked and added under one lock, so two threads cannot both claim the same remaining bytes.
  // An image that fits exactly is accepted.
  if (state.m_live_bytes + size > RhinoLimits::MaxTextureBytes)
  {
    reason =
        "texture memory above " + std::to_string(RhinoLimits::MaxTextureBytes >> 20) + " MiB in this run";
    return nullptr;
  }
  state.m_live_bytes += size;
  // The deleter runs in whichever thread drops the last reference and takes the mutex itself, so
  // that thread must not already hold it. The size is captured by value, so exactly what was added
  // is subtracted.
  std::shared_ptr<const CRhinoDecodedImage> shared(image.release(),
                                                   [size](const CRhinoDecodedImage* gone)
                                                   {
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
