#pragma once
// What an image file that a run wrote holds, read from its header, for a farm's gather step:
// that it is there, whole and of the size and kind the run asked for. PNG: the IHDR chunk and
// the IEND chunk at the end (a file cut short has none); OpenEXR: the magic number and the
// dataWindow; .jpg, .bmp and .tga: the format's first bytes only.

#include <string>

struct CImageFileFacts
{
  std::string m_format; // "png", "exr", "jpg", "bmp", "tga"
  int m_width = 0;      // pixels; 0 where the header is not read (jpg, bmp, tga)
  int m_height = 0;
  int m_bits = 0; // per channel (PNG's bit depth); 0 where not read
};

// The facts of the file at `path` (UTF-8). False with a one-line reason that names the file
// ("out/a.png: missing", "out/a.png: cut short (no IEND chunk)", "out/a.png: not a PNG file").
bool ReadImageFileFacts(const std::string& path, CImageFileFacts& facts, std::string& reason);

// Checks the file against the run's size and bits per channel (8 or 16; checked for PNG
// only); the reason names the file and what differs ("out/a.png: 64x64, expected 128x128").
bool CheckImageFile(const std::string& path, int width, int height, int bits, CImageFileFacts& facts,
                    std::string& reason);
