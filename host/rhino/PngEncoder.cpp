#include "host/rhino/PngEncoder.h"

#include <libdeflate.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace
{
constexpr int kBytesPerPixel = 3;
// libdeflate's level, measured with bench/EncodeBench.cpp on a 2048 x 2048 normal map and
// bake: with the adaptive filters, level 4 is within 1 % of level 6's size at about 60 %
// of its time; levels 1 and 3 save little time and cost 3 to 15 % in size.
constexpr int kDeflateLevel = 4;
// Bytes of filtered rows per band: large enough that joining bands costs almost nothing in
// size, small enough that a 2048 x 2048 image gives every core work.
constexpr std::size_t kBandBytes = std::size_t(1) << 18;

using CBytes = std::vector<unsigned char>;

void PutU32(CBytes& out, std::uint32_t v)
{
  out.insert(out.end(), {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                         static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)});
}

void PutChunk(CBytes& out, const char type[4], const unsigned char* data, std::size_t size)
{
  PutU32(out, static_cast<std::uint32_t>(size));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  PutU32(out, static_cast<std::uint32_t>(libdeflate_crc32(0, out.data() + start, size + 4)));
}

// The Paeth predictor of left a, above b and above-left c, without branches:
// |p - a| = |b - c|, |p - b| = |a - c|, |p - c| = |a + b - 2c| for p = a + b - c.
inline int Paeth(int a, int b, int c)
{
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  const int bc = pb <= pc ? b : c;
  return pa <= pb && pa <= pc ? a : bc;
}

// The filtered byte of filter type F (0 none, 1 sub, 2 up, 3 average, 4 Paeth) of x with
// left a, above b and above-left c.
template <int F> inline unsigned char Filtered(int x, int a, int b, int c)
{
  if constexpr (F == 0) return static_cast<unsigned char>(x);
  if constexpr (F == 1) return static_cast<unsigned char>(x - a);
  if constexpr (F == 2) return static_cast<unsigned char>(x - b);
  if constexpr (F == 3) return static_cast<unsigned char>(x - ((a + b) >> 1));
  return static_cast<unsigned char>(x - Paeth(a, b, c));
}

// Filters a row with type F, into `out` when kWrite, else for the cost only: the sum of the
// filtered bytes' magnitudes taken as signed. `prior` is the row above (zeros for the top).
template <int F, bool kWrite>
std::uint64_t FilterWith(const unsigned char* row, const unsigned char* prior, std::size_t bytes,
                         unsigned char* out)
{
  std::uint64_t cost = 0;
  const std::size_t head = bytes < kBytesPerPixel ? bytes : kBytesPerPixel;
  for (std::size_t i = 0; i < head; i++)
  {
    const unsigned char byte = Filtered<F>(row[i], 0, prior[i], 0);
    if constexpr (kWrite) out[i] = byte;
    cost += static_cast<unsigned>(std::abs(static_cast<signed char>(byte)));
  }
  for (std::size_t i = kBytesPerPixel; i < bytes; i++)
  {
    const unsigned char byte =
        Filtered<F>(row[i], row[i - kBytesPerPixel], prior[i], prior[i - kBytesPerPixel]);
    if constexpr (kWrite) out[i] = byte;
    cost += static_cast<unsigned>(std::abs(static_cast<signed char>(byte)));
  }
  return cost;
}

using CFilter = std::uint64_t (*)(const unsigned char*, const unsigned char*, std::size_t, unsigned char*);
constexpr CFilter kCosts[5] = {FilterWith<0, false>, FilterWith<1, false>, FilterWith<2, false>,
                               FilterWith<3, false>, FilterWith<4, false>};
constexpr CFilter kFilters[5] = {FilterWith<0, true>, FilterWith<1, true>, FilterWith<2, true>,
                                 FilterWith<3, true>, FilterWith<4, true>};

// One scanline filtered with the filter type whose bytes, taken as signed, have the smallest
// sum of magnitudes (the usual choice of PNG writers), into `out`: the type byte, then the
// row. `prior` is the row above, all zeros for the top row.
void FilterRow(const unsigned char* row, const unsigned char* prior, std::size_t bytes, unsigned char* out)
{
  int best = 0;
  std::uint64_t best_cost = kCosts[0](row, prior, bytes, nullptr);
  for (int f = 1; f < 5; f++)
  {
    const std::uint64_t cost = kCosts[f](row, prior, bytes, nullptr);
    if (cost < best_cost)
    {
      best = f;
      best_cost = cost;
    }
  }
  out[0] = static_cast<unsigned char>(best);
  kFilters[best](row, prior, bytes, out + 1);
}

// Makes a complete raw deflate stream open-ended, as a full flush ends a run of blocks: the
// last block's final bit is cleared and an empty stored block brings the stream to a byte
// boundary. The block boundaries are found by inflating the stream (zlib, Z_BLOCK). False
// when the stream does not inflate.
bool OpenEnded(CBytes& stream)
{
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  z.next_in = stream.data();
  z.avail_in = static_cast<uInt>(stream.size());
  const auto bits_read = [&] { return (z.next_in - stream.data()) * 8 - (z.data_type & 7); };
  std::vector<unsigned char> scratch(std::size_t(1) << 16);
  std::size_t last_header = 0; // bit offset of the last block's header
  std::size_t end = 0;         // bit offset just past the last block's end code
  int ret = Z_OK;
  while (ret == Z_OK)
  {
    z.next_out = scratch.data();
    z.avail_out = static_cast<uInt>(scratch.size());
    ret = inflate(&z, Z_BLOCK);
    // At a block boundary: the next block's header follows, or (the last block ended) the
    // padding to the byte boundary, which inflate drops at its next call.
    if (ret == Z_OK && (z.data_type & 128))
      ((z.data_type & 64) ? end : last_header) = static_cast<std::size_t>(bits_read());
  }
  const bool bWhole = ret == Z_STREAM_END && z.avail_in == 0 && end > last_header;
  inflateEnd(&z);
  if (!bWhole) return false;

  stream[last_header / 8] &= static_cast<unsigned char>(~(1u << (last_header % 8)));
  // The stored block: three zero bits (not final, type 0), zeros to the byte boundary, then
  // LEN 0 and NLEN 0xFFFF.
  stream.resize((end + 3 + 7) / 8, 0);
  if (end % 8 != 0) stream[end / 8] &= static_cast<unsigned char>((1u << (end % 8)) - 1);
  for (std::size_t i = end / 8 + 1; i < stream.size(); i++)
    stream[i] = 0;
  stream.insert(stream.end(), {0x00, 0x00, 0xFF, 0xFF});
  return true;
}

struct CBand
{
  CBytes m_deflated;
  std::uint32_t m_adler = 1; // of the band's filtered bytes
  std::size_t m_filtered_size = 0;
  bool m_bOk = false;
};

// What one thread reuses from band to band: the filtered rows, the compressor and its
// output room (fresh blocks of that size would cost page faults on every band).
struct CBandScratch
{
  CBytes m_filtered;
  CBytes m_zeros;
  CBytes m_out;
  std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> m_compressor{
      nullptr, libdeflate_free_compressor};
};

// Filters and compresses rows [first, end) of the image; the last band ends the stream.
void EncodeBand(const unsigned char* top_row, std::size_t stride, std::size_t row_bytes, int first, int end,
                bool bLast, CBandScratch& scratch, CBand& band)
{
  const std::size_t line = row_bytes + 1;
  band.m_filtered_size = line * static_cast<std::size_t>(end - first);
  CBytes& filtered = scratch.m_filtered;
  filtered.resize(band.m_filtered_size);
  scratch.m_zeros.resize(row_bytes, 0);
  for (int y = first; y < end; y++)
  {
    const unsigned char* row = top_row + stride * static_cast<std::size_t>(y);
    FilterRow(row, y > 0 ? row - stride : scratch.m_zeros.data(), row_bytes,
              filtered.data() + line * (y - first));
  }
  band.m_adler = static_cast<std::uint32_t>(libdeflate_adler32(1, filtered.data(), filtered.size()));

  if (!scratch.m_compressor) scratch.m_compressor.reset(libdeflate_alloc_compressor(kDeflateLevel));
  if (!scratch.m_compressor) return;
  scratch.m_out.resize(libdeflate_deflate_compress_bound(scratch.m_compressor.get(), filtered.size()));
  const std::size_t size =
      libdeflate_deflate_compress(scratch.m_compressor.get(), filtered.data(), filtered.size(),
                                  scratch.m_out.data(), scratch.m_out.size());
  if (size == 0) return;
  band.m_deflated.assign(scratch.m_out.begin(), scratch.m_out.begin() + static_cast<std::ptrdiff_t>(size));
  band.m_bOk = bLast || OpenEnded(band.m_deflated);
}
} // namespace

bool RhinoEncodePng(const unsigned char* top_row, std::size_t stride, int width, int height, CBytes& out)
{
  if (width < 1 || height < 1 || !top_row) return false;
  try
  {
    const std::size_t row_bytes = static_cast<std::size_t>(width) * kBytesPerPixel;
    const int band_rows = static_cast<int>(std::max<std::size_t>(1, kBandBytes / (row_bytes + 1)));
    const int band_count = (height + band_rows - 1) / band_rows;
    std::vector<CBand> bands(static_cast<std::size_t>(band_count));
    tbb::enumerable_thread_specific<CBandScratch> scratch;
    tbb::parallel_for(0, band_count,
                      [&](int b)
                      {
                        const int first = b * band_rows;
                        EncodeBand(top_row, stride, row_bytes, first, std::min(height, first + band_rows),
                                   b + 1 == band_count, scratch.local(), bands[static_cast<std::size_t>(b)]);
                      });

    CBytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    CBytes header;
    PutU32(header, static_cast<std::uint32_t>(width));
    PutU32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, adaptive filters, no interlace
    PutChunk(file, "IHDR", header.data(), header.size());
    // One IDAT per band: the zlib header in the first, the Adler-32 of all in the last.
    uLong adler = 1;
    for (int b = 0; b < band_count; b++)
    {
      CBand& band = bands[static_cast<std::size_t>(b)];
      if (!band.m_bOk || band.m_deflated.size() > std::numeric_limits<std::int32_t>::max() - 6u) return false;
      adler = b == 0 ? band.m_adler
                     : adler32_combine(adler, band.m_adler, static_cast<z_off_t>(band.m_filtered_size));
      if (b == 0) band.m_deflated.insert(band.m_deflated.begin(), {0x78, 0x9C});
      if (b + 1 == band_count)
      {
        const std::uint32_t a = static_cast<std::uint32_t>(adler);
        band.m_deflated.insert(band.m_deflated.end(),
                               {static_cast<unsigned char>(a >> 24), static_cast<unsigned char>(a >> 16),
                                static_cast<unsigned char>(a >> 8), static_cast<unsigned char>(a)});
      }
      PutChunk(file, "IDAT", band.m_deflated.data(), band.m_deflated.size());
      CBytes().swap(band.m_deflated);
    }
    PutChunk(file, "IEND", file.data(), 0);
    out.insert(out.end(), file.begin(), file.end());
    return true;
  }
  catch (const std::bad_alloc&)
  {
    return false;
  }
}
