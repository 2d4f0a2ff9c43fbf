#pragma once
// 8-bit RGBA PNG files, for the images that need transparency (the uv-layout's lines over
// nothing); written through RhinoWriteFile, so atomically.

#include <string>

// Writes the `width` x `height` RGBA image (4 bytes per pixel, alpha 255 opaque; rows top
// first, 4 * width bytes apart) to `path`. False with "cannot write PATH: REASON" in `error`.
bool RhinoWriteRgbaPng(const std::string& path, const unsigned char* rgba, int width, int height,
                       std::string& error);
