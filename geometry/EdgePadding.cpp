#include "geometry/EdgePadding.h"

#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoFloatImage.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
constexpr std::int64_t kFar = std::numeric_limits<std::int64_t>::max() / 4;

// One line of the separable transform: for each position q, the site p minimising
// (q - p)^2 + cost[p] over the lower envelope of the parabolas rooted at the sites with a
// finite cost. On a tie the lower p wins: the envelope keeps the earlier parabola where two
// meet exactly. Meeting points are kept as exact fractions, so ties are found exactly.
class CLowerEnvelope
{
public:
  explicit CLowerEnvelope(int length) : m_site(length), m_num(length), m_den(length) {}

  // best[q] = the winning site for q, or -1 when no site has a finite cost.
  void Solve(const std::int64_t* cost, int length, int* best)
  {
    int k = -1;
    for (int p = 0; p < length; p++)
    {
      if (cost[p] >= kFar) continue;
      const std::int64_t height = cost[p] + std::int64_t(p) * p;
      std::int64_t num = 0, den = 0;
      while (k >= 0)
      {
        const int r = m_site[k];
        // Where the parabolas of r and p meet: num / den, den > 0.
        num = height - (cost[r] + std::int64_t(r) * r);
        den = 2 * std::int64_t(p - r);
        if (k == 0 || num * m_den[k] > m_num[k] * den) break;
        k--;
      }
      m_site[++k] = p;
      m_num[k] = num;
      m_den[k] = den; // unused for k == 0, which starts at minus infinity
    }
    if (k < 0)
    {
      for (int q = 0; q < length; q++)
        best[q] = -1;
      return;
    }
    const int last = k;
    k = 0;
    for (int q = 0; q < length; q++)
    {
      while (k < last && m_num[k + 1] < q * m_den[k + 1])
        k++;
      best[q] = m_site[k];
    }
  }

private:
  std::vector<int> m_site;
  // Where each envelope parabola starts to be the lowest, as num / den.
  std::vector<std::int64_t> m_num, m_den;
};
// Calls take(x, y, from_x, from_y) for every uncovered pixel (x, y) whose nearest covered
// pixel (from_x, from_y) lies within `radius`.
template <typename Take>
void ForEachPaddedPixel(const std::vector<unsigned char>& covered, int width, int height, int radius,
                        Take&& take)
{
  assert(width >= 0 && height >= 0 && covered.size() == std::size_t(width) * std::size_t(height));
  if (radius == 0 || width == 0 || height == 0) return;

  // Columns: the row of the nearest covered pixel in the pixel's own column (the lower
  // row on a tie), swept row by row upwards and then downwards.
  std::vector<int> column_row(std::size_t(width) * std::size_t(height), -1);
  for (int y = 0; y < height; y++)
  {
    const unsigned char* in = covered.data() + std::size_t(y) * width;
    int* out = column_row.data() + std::size_t(y) * width;
    const int* below = y > 0 ? out - width : nullptr;
    for (int x = 0; x < width; x++)
      out[x] = in[x] ? y : below ? below[x] : -1;
  }
  std::vector<int> above(width, -1);
  for (int y = height - 1; y >= 0; y--)
  {
    const unsigned char* in = covered.data() + std::size_t(y) * width;
    int* out = column_row.data() + std::size_t(y) * width;
    for (int x = 0; x < width; x++)
    {
      if (in[x]) above[x] = y;
      const int a = above[x], b = out[x];
      if (a >= 0 && (b < 0 || a - y < y - b)) out[x] = a;
    }
  }

  // Rows: the nearest column over the vertical distances of the pass before. A column
  // whose nearest covered pixel lies beyond the radius cannot pad anything on this row.
  CLowerEnvelope envelope(width);
  std::vector<std::int64_t> cost(width);
  std::vector<int> best(width);
  const std::int64_t limit = radius < 0 ? kFar - 1 : std::int64_t(radius) * radius;
  for (int y = 0; y < height; y++)
  {
    const unsigned char* in = covered.data() + std::size_t(y) * width;
    if (std::memchr(in, 0, width) == nullptr) continue; // all covered
    const int* rows = column_row.data() + std::size_t(y) * width;
    for (int x = 0; x < width; x++)
    {
      const std::int64_t dy = rows[x] - y;
      cost[x] = rows[x] < 0 || dy * dy > limit ? kFar : dy * dy;
    }
    envelope.Solve(cost.data(), width, best.data());
    for (int x = 0; x < width; x++)
    {
      const int p = best[x];
      if (in[x] || p < 0) continue;
      if (std::int64_t(x - p) * (x - p) + cost[p] <= limit) take(x, y, p, rows[p]);
    }
  }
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
  ForEachPaddedPixel(covered, image.Width(), image.Height(), radius,
                     [&](int x, int y, int from_x, int from_y)
                     {
                       std::memcpy(image.Row(y) + kBytes * x, image.Row(from_y) + kBytes * from_x, kBytes);
                       if (unquantised)
                         std::memcpy(unquantised->Pixel(x, y), unquantised->Pixel(from_x, from_y),
                                     3 * sizeof(float));
                     });
}
