// PNG output for the windowing tests.

#include "tests/win/WinTestSupport.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

bool WriteTestPng(const CWinPixels& pixels, const std::string& path)
{
  // Rows are packed three bytes per pixel without padding, so the stride is width times 3.
  return stbi_write_png(path.c_str(), pixels.width, pixels.height, 3, pixels.rgb.data(), pixels.width * 3) !=
         0;
}
