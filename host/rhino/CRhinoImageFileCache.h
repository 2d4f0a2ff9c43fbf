#pragma once
// Image files read and decoded once per run: every texture and decal that names the same file (the
// same content: device, inode, size and modification time) shares one decoded image,
// read-only. The decoded images alive at once count against RhinoLimits::MaxTextureBytes.
// An image lives while someone holds it; thread-safe.

#include "host/rhino/ImageDecoding.h"

#include <cstddef>
#include <memory>
#include <string>

class CRhinoImageFileCache
{
public:
  // The decoded image of the regular file at `path` (UTF-8). Null with a one-line reason
  // without the path ("not a regular file (a FIFO)", "not a PNG, JPEG, BMP, TGA or OpenEXR image",
  // "texture memory above 2048 MiB in this run") when it cannot be had.
  static std::shared_ptr<const CRhinoDecodedImage> Load(const std::string& path, std::string& reason);

  // Bytes of decoded images alive now.
  static std::size_t LiveBytes();
};
