#include "geometry/EdgePadding.h"

#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoFloatImage.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// The lower envelope of the parabolas (q - p)^2 + cost of one gap's sites p, added in
// increasing p, then asked in increasing q for the site minimising it. On a tie the lower p
// wins: the envelope keeps the earlier parabola where two meet exactly. Meeting points are
// kept as exact fractions, so ties are found exactly; for sides up to 65536 the heights
// stay below 2^34 and the denominators below 2^18, so the cross products fit in 64 bits.
class CLowerEnvelope
{
public:
  struct CSite
  {
    int m_column, m_row; // the covered pixel the site stands for
    std::int64_t m_cost; // its squared vertical distance
    std::int64_t m_height;
    // Where this parabola starts to be the lowest, as m_num / m_den (unused for the first).
    std::int64_t m_num, m_den;
  };

  explicit CLowerEnvelope(int length) : m_site(length) {}

  void Clear() { m_last = -1; }
  bool IsEmpty() const { return m_last < 0; }

  void Add(int p, std::int64_t cost, int row)
  {
    assert(m_last + 1 < int(m_site.size()));
    const std::int64_t height = cost + std::int64_t(p) * p;
    std::int64_t num = 0, den = 0;
    while (m_last >= 0)
    {
      const CSite& s = m_site[m_last];
      // Where the parabolas of s and p meet: num / den, den > 0.
      num = height - s.m_height;
      den = 2 * std::int64_t(p - s.m_column);
      if (m_last == 0 || num * s.m_den > s.m_num * den) break;
      m_last--;
    }
    m_site[++m_last] = CSite{p, row, cost, height, num, den};
    m_query = 0;
  }

  // The winning site for q; q must not decrease between the calls after the last Add.
  const CSite& Query(int q)
  {
    assert(!IsEmpty());
    while (m_query < m_last && m_site[m_query + 1].m_num < q * m_site[m_query + 1].m_den)
      m_query++;
    return m_site[m_query];
  }

private:
  std::vector<CSite> m_site;
  int m_last = -1, m_query = 0;
};

// Bytes of nearest rows kept at once by the column pass: well inside a core's cache.
constexpr std::size_t kBandBytes = 128 << 10;

// One row of the upward column sweep: out[x] = the nearest covered row at or below row y
// of column x, from in (row y's coverage) and below (the same for row y - 1); out may be
// below. Branch-free, so that the compiler vectorises it.
template <typename TRow> void StepUp(const unsigned char* in, const TRow* below, TRow* out, int width, TRow y)
{
  for (int x = 0; x < width; x++)
  {
    const TRow from_below = below[x];
    out[x] = in[x] ? y : from_below;
  }
}

// Calls take(x, y, from_x, from_y) for every uncovered pixel (x, y) whose nearest covered
// pixel (from_x, from_y) lies within sqrt(limit) pixels. TRow holds a row index 0..height-1
// and, as its largest value, the mark of no covered pixel: 16 bits halve the traffic of
// the column pass wherever the height allows.
template <typename TRow, typename Take>
void PadRows(const unsigned char* covered, int width, int height, std::int64_t limit, Take& take)
{
  constexpr TRow kNone = std::numeric_limits<TRow>::max();
  // A squared column distance (below 2^32 for any height) that takes part in no envelope.
  constexpr std::uint32_t kNoCost = std::numeric_limits<std::uint32_t>::max();
  assert(height - 1 < std::int64_t(kNone));
  const std::uint32_t max_distance = std::uint32_t(std::min<std::int64_t>(std::sqrt(double(limit)), 65535));

  // Columns, upwards: the nearest covered row at or below each pixel. Only every band's
  // bottom row is kept on this sweep; each band's rows are made again from it just before
  // the rows pass reaches the band, while they are in the cache (a whole image of them
  // would go through memory twice).
  const int band = int(std::clamp<std::size_t>(kBandBytes / (sizeof(TRow) * std::size_t(width)), 1, height));
  const int bands = (height + band - 1) / band;
  // Row k: the nearest covered row at or below row k * band - 1, for band k (none for band 0).
  std::vector<TRow> band_start(std::size_t(bands) * width, kNone);
  {
    std::vector<TRow> running(width, kNone);
    for (int y = 0; y + 1 < height; y++)
    {
      StepUp(covered + std::size_t(y) * width, running.data(), running.data(), width, TRow(y));
      if ((y + 1) % band == 0)
        std::copy(running.begin(), running.end(), band_start.begin() + std::size_t((y + 1) / band) * width);
    }
  }
  std::vector<TRow> below(std::size_t(band) * width);

  // Rows, downwards, keeping the nearest covered row at or above each pixel alongside: each
  // column's nearest covered pixel (the lower row on a tie), then the nearest column. Each
  // gap of uncovered pixels is solved on its own, over the sites from the covered pixel left
  // of it to the one right of it: any site beyond those is strictly farther from the gap.
  // Covered pixels are never visited.
  std::vector<TRow> above(width, kNone), site_row(width);
  std::vector<std::uint32_t> site_cost(width);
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
    const unsigned char* __restrict in = covered + std::size_t(y) * width;
    if (std::memchr(in, 0, unsigned(width)) == nullptr)
    {
      std::fill(above.begin(), above.end(), TRow(y));
      continue;
    }
    {
      const TRow* __restrict rows_below = below.data() + std::size_t(y - band_first) * width;
      TRow* __restrict rows_above = above.data();
      TRow* __restrict rows = site_row.data();
      std::uint32_t* __restrict costs = site_cost.data();
      const TRow row = TRow(y);
      for (int x = 0; x < width; x++)
      {
        const TRow b = rows_below[x], a = in[x] ? row : rows_above[x];
        rows_above[x] = a;
        const std::uint32_t below_distance = b == kNone ? kNoCost : std::uint32_t(y) - b;
        const std::uint32_t above_distance = a == kNone ? kNoCost : std::uint32_t(a) - y;
        const bool bAbove = above_distance < below_distance;
        const std::uint32_t distance = bAbove ? above_distance : below_distance;
        rows[x] = bAbove ? a : b;
        costs[x] = distance <= max_distance ? distance * distance : kNoCost;
      }
    }

    for (int first = 0; first < width;)
    {
      const void* gap = std::memchr(in + first, 0, unsigned(width - first));
      if (gap == nullptr) break;
      first = int(static_cast<const unsigned char*>(gap) - in);
      envelope.Clear();
      if (first > 0) envelope.Add(first - 1, 0, y);
      int end = first;
      for (; end < width && !in[end]; end++)
        if (site_cost[end] != kNoCost) envelope.Add(end, site_cost[end], site_row[end]);
      if (end < width) envelope.Add(end, 0, y);
      if (!envelope.IsEmpty())
        for (int q = first; q < end; q++)
        {
          const CLowerEnvelope::CSite& s = envelope.Query(q);
          if (std::int64_t(q - s.m_column) * (q - s.m_column) + s.m_cost <= limit)
            take(q, y, s.m_column, s.m_row);
        }
      first = end;
    }
  }
}

// Calls take(x, y, from_x, from_y) for every uncovered pixel (x, y) whose nearest covered
// pixel (from_x, from_y) lies within `radius`.
template <typename Take>
void ForEachPaddedPixel(const std::vector<unsigned char>& covered, int width, int height, int radius,
                        Take&& take)
{
  assert(width >= 0 && height >= 0 && covered.size() == std::size_t(width) * std::size_t(height));
  if (radius == 0 || width == 0 || height == 0) return;
  const std::int64_t limit =
      radius < 0 ? std::numeric_limits<std::int64_t>::max() / 4 : std::int64_t(radius) * radius;
  if (height <= std::numeric_limits<std::uint16_t>::max())
    PadRows<std::uint16_t>(covered.data(), width, height, limit, take);
  else
    PadRows<std::int32_t>(covered.data(), width, height, limit, take);
}
} // namespace

std::vector<int> NearestCoveredPixels(const std::vector<unsigned char>& covered, int width, int height,
                                      int radius)
{
  std::vector<int> nearest(covered.size(), -1);
  for (std::size_t i = 0; i < covered.size(); i++)
    if (covered[i]) nearest[i] = static_cast<int>(i);
  ForEachPaddedPixel(covered, width, height, radius,
                     [&](int x, int y, int from_x, int from_y)
                     { nearest[std::size_t(y) * width + x] = from_y * width + from_x; });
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
  ForEachPaddedPixel(covered, image.Width(), image.Height(), radius,
                     [&](int x, int y, int from_x, int from_y)
                     {
                       std::memcpy(top + (top_row - y) * row_bytes + kBytes * x,
                                   top + (top_row - from_y) * row_bytes + kBytes * from_x, kBytes);
                       if (unquantised)
                         std::memcpy(unquantised->Pixel(x, y), unquantised->Pixel(from_x, from_y),
                                     3 * sizeof(float));
                     });
}
