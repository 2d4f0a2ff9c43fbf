#pragma once

#include <vector>
// How a baked image is sampled and finished: the options the save-image prompt asks for
// beside the file and its size. The defaults give the plain bake: one sample per pixel at
// its corner (x/W, y/H), no padding, 8 bits per channel.

// The padding radius that fills every uncovered pixel.
constexpr int kInfinitePadding = -1;

// The options beside the file and its size, one bit each, for saying which of them a
// command's prompt asks.
enum EImageOption : unsigned
{
  image_padding = 1u << 0,
  image_samples = 1u << 1,
  image_sample_at = 1u << 2,
  image_bits = 1u << 3,
  image_dither = 1u << 4,
  image_seams = 1u << 5,
  image_udim = 1u << 6,
};
constexpr unsigned kEveryImageOption = (1u << 7) - 1;

struct CRhinoImageOptions
{
  static constexpr int MaxSamples = 16;

  // Uncovered pixels within this many pixels of a covered one take the nearest covered
  // pixel's colour; 0 none, kInfinitePadding every uncovered pixel.
  int m_padding = 0;
  // m_samples x m_samples sample points per pixel (1..MaxSamples), at the centres of the
  // cells of a pixel-sized square centred on the pixel's sample point.
  int m_samples = 1;
  // The pixel's sample point: false its corner (x/W, y/H), true its centre
  // ((x + 1/2)/W, (y + 1/2)/H).
  bool m_bSampleAtCentre = false;
  // Bits per channel of the file written: 8, or 16 (PNG; an .exr file is half floats
  // whatever this says). Finer output keeps the unquantised values; the cache keeps 8 bits.
  int m_bits = 8;
  // An 8-bit normal map rounded with a fixed ordered dither instead of to the nearest step.
  bool m_bDither = false;
  // White lines along the meshes' boundary edges, where the command draws them.
  bool m_bSeams = true;
  // UDIM: each texture tile the object touches baked into its own image (the command
  // loops over them), or only those of m_tiles when it is not empty (tile numbers 1001 to
  // 1100, increasing).
  bool m_bUdim = false;
  std::vector<int> m_tiles = {};
  // Sizes of their own for some tiles of a UDIM bake (the others take the image size).
  struct CTileSize
  {
    int m_tile;   // 1001 to 1100
    int m_width;  // pixels
    int m_height; // pixels
  };
  std::vector<CTileSize> m_tile_sizes = {};
  // The tile this image shows, set by the command for each image of a UDIM bake: pixel (x, y)
  // shows texture point (u0 + x/W, v0 + y/H) of the tile's lower corner; 0 the square [0,1]^2.
  int m_tile = 0;

  // What the command's prompt asks (bits of EImageOption), set with the proposals before
  // the prompt: an answer given for an option outside it is refused, never ignored, with
  // `m_why_not_asked` (a static text, may be null) as the reason.
  unsigned m_asked = kEveryImageOption;
  const char* m_why_not_asked = nullptr;

  // The size of `tile`'s image: its m_tile_sizes entry, else width x height as they came.
  void TileSize(int tile, int& width, int& height) const
  {
    for (const CTileSize& size : m_tile_sizes)
      if (size.m_tile == tile) width = size.m_width, height = size.m_height;
  }

  // True when the values lie in their ranges.
  bool IsValid() const
  {
    return (m_padding >= 0 || m_padding == kInfinitePadding) && m_samples >= 1 && m_samples <= MaxSamples &&
           (m_bits == 8 || m_bits == 16) && (m_tile == 0 || (m_tile >= 1001 && m_tile <= 1100));
  }
};
