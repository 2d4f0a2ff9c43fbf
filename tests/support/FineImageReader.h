#pragma once
// Test helpers: 16-bit PNG and OpenEXR files read back as they are stored, RGB, top row
// first, so that tests can compare them with the values they should hold.

#include <Imath/half.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

struct CFineImage
{
  int m_width = 0, m_height = 0;
  std::vector<float> m_values; // 3 per pixel, top row first: 16-bit samples as 0..65535, EXR halves as floats
  float At(int x, int row_from_top, int c) const
  {
    return m_values[(std::size_t(row_from_top) * m_width + x) * 3 + c];
  }
};

// A 16-bit RGB PNG; fails the test for anything else.
inline CFineImage ReadPng16(const std::string& path)
{
  CFineImage image;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  EXPECT_NE(file, nullptr) << path;
  if (!file) return image;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  EXPECT_EQ(png_get_bit_depth(png, info), 16);
  EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB);
  image.m_width = static_cast<int>(png_get_image_width(png, info));
  image.m_height = static_cast<int>(png_get_image_height(png, info));
  png_bytepp rows = png_get_rows(png, info);
  for (int y = 0; y < image.m_height; y++)
    for (int i = 0; i < image.m_width * 3; i++)
      image.m_values.push_back(static_cast<float>(rows[y][2 * i] << 8 | rows[y][2 * i + 1]));
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return image;
}

// The R, G and B half channels of an OpenEXR file.
inline CFineImage ReadExr(const std::string& path)
{
  CFineImage image;
  Imf::InputFile file(path.c_str());
  const Imath::Box2i window = file.header().dataWindow();
  image.m_width = window.max.x - window.min.x + 1;
  image.m_height = window.max.y - window.min.y + 1;
  std::vector<Imath::half> halves(std::size_t(image.m_width) * image.m_height * 3);
  Imf::FrameBuffer frame;
  const char* names[] = {"R", "G", "B"};
  for (int c = 0; c < 3; c++)
  {
    EXPECT_EQ(file.header().channels().findChannel(names[c])->type, Imf::HALF);
    frame.insert(names[c], Imf::Slice(Imf::HALF, reinterpret_cast<char*>(halves.data() + c),
                                      3 * sizeof(Imath::half), 3 * sizeof(Imath::half) * image.m_width));
  }
  file.setFrameBuffer(frame);
  file.readPixels(window.min.y, window.max.y);
  for (const Imath::half& h : halves)
    image.m_values.push_back(static_cast<float>(h));
  return image;
}

// The R, G and B 32-bit float channels of an OpenEXR file.
inline CFineImage ReadExrFloats(const std::string& path)
{
  CFineImage image;
  Imf::InputFile file(path.c_str());
  const Imath::Box2i window = file.header().dataWindow();
  image.m_width = window.max.x - window.min.x + 1;
  image.m_height = window.max.y - window.min.y + 1;
  image.m_values.resize(std::size_t(image.m_width) * image.m_height * 3);
  Imf::FrameBuffer frame;
  const char* names[] = {"R", "G", "B"};
  for (int c = 0; c < 3; c++)
  {
    EXPECT_EQ(file.header().channels().findChannel(names[c])->type, Imf::FLOAT);
    frame.insert(names[c], Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(image.m_values.data() + c),
                                      3 * sizeof(float), 3 * sizeof(float) * image.m_width));
  }
  file.setFrameBuffer(frame);
  file.readPixels(window.min.y, window.max.y);
  return image;
}
