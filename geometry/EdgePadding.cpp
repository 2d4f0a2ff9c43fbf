#include "geometry/EdgePadding.h"

#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoFloatImage.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// The lower envelope of the parabolas (q - p)^2 + cost of one gap's sites p, built in
// increasing p, then walked in runs of the integer q each site wins. On a tie the lower p
// wins: the envelope keeps the earlier parabola where two meet exactly. Meeting points are
// kept as exact fractions, so ties are found exactly: for columns and costs below 2^32
// (image sides up to 65536) the heights stay below 2^33 and the denominators below 2^17,
// so the cross products fit in 64 bits.
class CLowerEnvelope
{
public:
  explicit CLowerEnvelope(int length) : m_column(length), m_height(length), m_num(length), m_den(length) {}

  bool IsEmpty() const { return m_last < 0; }

  // Makes the envelope of the sites p = first..end-1 whose cost_of(p) is not negative,
  // with sites of cost 0 at first - 1 when bLeft and at end when bRight.
  template <typename CostOf> void Build(bool bLeft, int first, int end, bool bRight, CostOf&& cost_of)
  {
    assert(end - first + int(bLeft) + int(bRight) <= int(m_column.size()));
    // The top site, in locals: the array stores cannot be seen not to change members.
    int k = -1, top_column = 0;
    std::int64_t top_height = 0, top_num = 0, top_den = 1;
    const auto add = [&](int p, std::int64_t cost)
    {
      const std::int64_t height = cost + std::int64_t(p) * p;
      std::int64_t num = -kBeforeAll, den = 1;
      while (k >= 0)
      {
        // Where the parabolas of the top and p meet: num / den, den > 0.
        num = height - top_height;
        den = 2 * std::int64_t(p - top_column);
        if (num * top_den > top_num * den) break;
        if (--k < 0)
        {
          num = -kBeforeAll; // p starts before any meeting point, as the first site
          den = 1;
          break;
        }
        top_column = m_column[k];
        top_height = m_height[k];
        top_num = m_num[k];
        top_den = m_den[k];
      }
      k++;
      m_column[k] = top_column = p;
      m_height[k] = top_height = height;
      m_num[k] = top_num = num;
      m_den[k] = top_den = den;
    };
    if (bLeft) add(first - 1, 0);
    for (int p = first; p < end; p++)
      if (const std::int64_t cost = cost_of(p); cost >= 0) add(p, cost);
    if (bRight) add(end, 0);
    m_last = k;
  }

  // Calls run(p, q_first, q_end) for each site p that wins some q of first..end-1, with the
  // q it wins, in increasing order.
  template <typename Run> void ForEachRun(int first, int end, Run&& run) const
  {
    assert(!IsEmpty());
    int start = first;
    for (int k = 0; k <= m_last && start < end; k++)
    {
      // Site k + 1 wins from the first integer past its meeting point with site k.
      const std::int64_t num = k < m_last ? m_num[k + 1] : 0;
      const int next = k == m_last ? end
                       : num < 0   ? first
                                   : int(std::min<std::int64_t>(num / m_den[k + 1] + 1, end));
      if (next <= start) continue; // site k wins no integer here
      run(m_column[k], start, next);
      start = next;
    }
  }

private:
  // Minus the start of the first site: beyond any meeting point, and safe to multiply
  // by a denominator.
  static constexpr std::int64_t kBeforeAll = std::int64_t(1) << 45;

  std::vector<int> m_column;
  std::vector<std::int64_t> m_height;
  // Where each parabola starts to be the lowest, as m_num / m_den.
  std::vector<std::int64_t> m_num, m_den;
  int m_last = -1;
};

// Bytes of nearest rows kept at once by the column pass: well inside a core's cache. At
// least kMinBandRows rows, so that the bands' first rows take at most a sixteenth of the
// image's rows on the widest images.
constexpr std::size_t kBandBytes = 128 << 10, kMinBandRows = 16;

// One row of the upward column sweep: out[x] = the nearest covered row at or below row y
// of column x, from in (row y's coverage) and below (the same for row y - 1); out may be
// below, no other overlap. Branch-free, so that the compiler vectorises it.
template <typename TRow> void StepUp(const unsigned char* in, const TRow* below, TRow* out, int width, TRow y)
{
  for (int x = 0; x < width; x++)
  {
    const TRow from_below = below[x];
    out[x] = in[x] ? y : from_below;
  }
}

// One row of the downward sweep, with the nearest covered row below each pixel given: for
// each pixel of row y, updates above[x] (the nearest covered row at or above) and gives its
// column's nearest covered row (the lower on a tie) in rows[x] and the distance to it in
// distances[x], or kNone there when that is beyond max_distance or there is none.
// Branch-free in TRow's width, so that the compiler vectorises it.
template <typename TRow>
void StepDown(const unsigned char* __restrict in, const TRow* __restrict below, TRow* __restrict above,
              TRow* __restrict rows, TRow* __restrict distances, int width, TRow y, TRow max_distance)
{
  constexpr TRow kNone = std::numeric_limits<TRow>::max();
  for (int x = 0; x < width; x++)
  {
    const TRow b = below[x], a_before = above[x];
    const TRow a = in[x] ? y : a_before;
    above[x] = a;
    const TRow below_distance = b == kNone ? kNone : TRow(y - b);
    const TRow above_distance = a == kNone ? kNone : TRow(a - y);
    const bool bAbove = above_distance < below_distance;
    const TRow distance = bAbove ? above_distance : below_distance;
    rows[x] = bAbove ? a : b;
    distances[x] = distance <= max_distance ? distance : kNone;
  }
}

// The first covered pixel of in[x..width-1], or width: eight flags at a time.
inline int NextCovered(const unsigned char* in, int x, int width)
{
  for (; x + 8 <= width; x += 8)
  {
    std::uint64_t flags;
    std::memcpy(&flags, in + x, 8);
    if (flags == 0) continue;
    const int zero_bits =
        std::endian::native == std::endian::little ? std::countr_zero(flags) : std::countl_zero(flags);
    return x + zero_bits / 8;
  }
  while (x < width && !in[x])
    x++;
  return x;
}

// Calls take(x_first, x_end, y, from_x, from_y) for every run of uncovered pixels x_first..
// x_end-1 of row y whose nearest covered pixel is (from_x, from_y), lying within `radius`
// (kInfinitePadding: any distance). TRow, unsigned, holds a row index 0..height-1 and, as
// its largest value, the mark of none: 16 bits where the height allows halve the traffic.
template <typename TRow, typename Take>
void PadRows(const unsigned char* covered, int width, int height, int radius, Take& take)
{
  constexpr TRow kNone = std::numeric_limits<TRow>::max();
  assert(height - 1 < std::int64_t(kNone));
  const bool bInfinite = radius < 0;
  const std::int64_t limit = std::int64_t(radius) * radius;
  const TRow max_distance = bInfinite || radius >= height ? TRow(height - 1) : TRow(radius);

  // Columns, upwards: the nearest covered row at or below each pixel. Only the row just
  // below each band is kept on this sweep; each band's rows are made again from it just
  // before the rows pass reaches the band, while they are in the cache (a whole image of
  // them would go through memory twice).
  const int band = int(std::min<std::size_t>(
      height, std::max<std::size_t>(kMinBandRows, kBandBytes / (sizeof(TRow) * std::size_t(width)))));
  const int bands = (height + band - 1) / band;
  // Row k: the nearest covered row at or below row k * band - 1, for band k (none for band 0).
  std::vector<TRow> band_start(std::size_t(bands) * width, kNone);
  std::vector<TRow> running(width, kNone);
  for (int k = 1; k < bands; k++)
  {
    for (int y = (k - 1) * band; y < k * band; y++)
      StepUp(covered + std::size_t(y) * width, running.data(), running.data(), width, TRow(y));
    std::copy(running.begin(), running.end(), band_start.begin() + std::size_t(k) * width);
  }
  std::vector<TRow> below(std::size_t(band) * width);

  // Rows, downwards, keeping the nearest covered row at or above each pixel alongside: each
  // column's nearest covered pixel, then the nearest column. Each gap of uncovered pixels is
  // solved on its own, over the sites from the covered pixel left of it to the one right of
  // it: any site beyond those is strictly farther from the gap. Covered pixels are not
  // visited beyond that.
  std::vector<TRow> above(width, kNone), site_row(width), site_distance(width);
  CLowerEnvelope envelope(width);
  for (int y = height - 1; y >= 0; y--)
  {
    const int band_first = y / band * band;
    if (y == height - 1 || y % band == band - 1)
    {
      const TRow* from = band_start.data() + std::size_t(y / band) * width;
      for (int r = band_first; r <= y; from = below.data() + std::size_t(r - band_first) * width, r++)
        StepUp(covered + std::size_t(r) * width, from, below.data() + std::size_t(r - band_first) * width,
               width, TRow(r));
    }
    const unsigned char* in = covered + std::size_t(y) * width;
    if (std::memchr(in, 0, unsigned(width)) == nullptr)
    {
      std::fill(above.begin(), above.end(), TRow(y));
      continue;
    }
    StepDown(in, below.data() + std::size_t(y - band_first) * width, above.data(), site_row.data(),
             site_distance.data(), width, TRow(y), max_distance);

    for (int first = 0; first < width;)
    {
      const void* gap = std::memchr(in + first, 0, unsigned(width - first));
      if (gap == nullptr) break;
      first = int(static_cast<const unsigned char*>(gap) - in);
      const int end = NextCovered(in, first + 1, width);
      // Between covered pixels L and R, a site at p wins no pixel unless its cost is below
      // (p - L)(R - p): the most by which both (q - L)^2 and (R - q)^2 exceed (q - p)^2 at
      // any one q.
      const bool bLeft = first > 0, bRight = end < width, bBetween = bLeft && bRight;
      envelope.Build(bLeft, first, end, bRight,
                     [&](int p) -> std::int64_t
                     {
                       const TRow d = site_distance[p];
                       if (d == kNone) return -1;
                       const std::int64_t cost = std::int64_t(d) * d;
                       return !bBetween || cost < std::int64_t(p - first + 1) * (end - p) ? cost : -1;
                     });
      if (!envelope.IsEmpty())
        envelope.ForEachRun(first, end,
                            [&](int p, int q_first, int q_end)
                            {
                              if (!bInfinite)
                              {
                                // The q within the radius: (q - p)^2 <= limit - cost.
                                const std::int64_t d = site_distance[p], room = limit - d * d;
                                std::int64_t reach = std::int64_t(std::sqrt(double(room)));
                                while (reach * reach > room)
                                  reach--;
                                while ((reach + 1) * (reach + 1) <= room)
                                  reach++;
                                q_first = int(std::max<std::int64_t>(q_first, p - reach));
                                q_end = int(std::min<std::int64_t>(q_end, p + reach + 1));
                              }
                              if (q_first < q_end) take(q_first, q_end, y, p, int(site_row[p]));
                            });
      first = end;
    }
  }
}

// Calls take(x_first, x_end, y, from_x, from_y) as PadRows does.
template <typename Take>
void ForEachPaddedRun(const std::vector<unsigned char>& covered, int width, int height, int radius,
                      Take&& take)
{
  assert(width >= 0 && height >= 0 && covered.size() == std::size_t(width) * std::size_t(height));
  assert(radius >= 0 || radius == kInfinitePadding);
  if (radius == 0 || width == 0 || height == 0) return;
  if (height <= std::numeric_limits<std::uint16_t>::max())
    PadRows<std::uint16_t>(covered.data(), width, height, radius, take);
  else
    PadRows<std::uint32_t>(covered.data(), width, height, radius, take);
}
} // namespace

std::vector<int> NearestCoveredPixels(const std::vector<unsigned char>& covered, int width, int height,
                                      int radius)
{
  std::vector<int> nearest(covered.size(), -1);
  for (std::size_t i = 0; i < covered.size(); i++)
    if (covered[i]) nearest[i] = static_cast<int>(i);
  ForEachPaddedRun(covered, width, height, radius,
                   [&](int x_first, int x_end, int y, int from_x, int from_y)
                   {
                     int* row = nearest.data() + std::size_t(y) * width;
                     std::fill(row + x_first, row + x_end, from_y * width + from_x);
                   });
  return nearest;
}

void PadImage(CRhinoUiDib& image, const std::vector<unsigned char>& covered, int radius,
              CRhinoFloatImage* unquantised)
{
  constexpr int kBytes = CRhinoUiDib::BytesPerPixel;
  assert(!unquantised || (unquantised->Width() == image.Width() && unquantised->Height() == image.Height()));
  if (image.IsEmpty()) return;
  // Row y starts (Height() - 1 - y) rows after the top one.
  unsigned char* const top = image.Row(image.Height() - 1);
  const std::size_t row_bytes = std::size_t(image.Width()) * kBytes,
                    top_row = std::size_t(image.Height() - 1);
  ForEachPaddedRun(covered, image.Width(), image.Height(), radius,
                   [&](int x_first, int x_end, int y, int from_x, int from_y)
                   {
                     const unsigned char* from = top + (top_row - from_y) * row_bytes + kBytes * from_x;
                     // Four bytes a pixel, the fourth the next pixel's first (written again
                     // next), three for the last.
                     const unsigned char pattern[4] = {from[0], from[1], from[2], from[0]};
                     unsigned char* to = top + (top_row - y) * row_bytes + kBytes * x_first;
                     for (int x = x_first; x + 1 < x_end; x++, to += kBytes)
                       std::memcpy(to, pattern, 4);
                     std::memcpy(to, pattern, kBytes);
                     if (unquantised)
                       for (int x = x_first; x < x_end; x++)
                         std::memcpy(unquantised->Pixel(x, y), unquantised->Pixel(from_x, from_y),
                                     3 * sizeof(float));
                   });
}
