#include "geometry/FaceTree.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace
{
// Faces per leaf.
constexpr std::uint32_t kLeaf = 4;
// Sizes of rectangle: class c holds longer sides (in cells, minus one) of c bits.
constexpr int kSizes = 17;

// What decides whether a face is found: its search data and its cells.
struct CSearchKey
{
  std::uint32_t m_words[9];

  CSearchKey(const CFace& face, const CCellRect& rect)
  {
    static_assert(sizeof(float) == 4 && sizeof(CCellRect) == 8);
    std::memcpy(m_words, &face.m_t0, 8);
    std::memcpy(m_words + 2, &face.m_inv_det, 4);
    std::memcpy(m_words + 3, face.m_inv, 16);
    std::memcpy(m_words + 7, &rect, 8);
  }
  bool operator==(const CSearchKey& other) const
  {
    return std::memcmp(m_words, other.m_words, sizeof m_words) == 0;
  }
  std::uint64_t Hash() const
  {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const std::uint32_t word : m_words)
    {
      h ^= word;
      h *= 0x100000001b3ull;
      h ^= h >> 29;
    }
    return h;
  }
};

// Where a face can contain a point, along the directions u, v, u + v and u - v: no point
// beyond [m_low[k], m_high[k]] along direction k.
//
// Contains computes s = fl(fl(i0 fl(x - x0)) + fl(i1 fl(y - y0))) with the face's float
// inverse (i0 .. i3), and t likewise; each rounding is at most one unit u = 2^-24, so s lies
// within ds = 3.001 u (|i0| |x - x0| + |i1| |y - y0|) of the exact s of the same inverse
// (an FMA rounds less). The point is in the face's cells, widened by one cell, which bounds
// |x - x0| and |y - y0|. A point it contains has exact (s, t) with s >= -ds, t >= -dt and
// s + t <= 1 + ds + dt (the double sum of two floats is exact to 2^-53), a triangle whose
// corners map to texture space through the inverse of the float inverse, computed in
// double; that inverse's error grows with its condition number, which widens the bounds
// further. A face whose inverse is too ill-conditioned, or gives any non-finite value,
// reaches everywhere.
struct CReach
{
  double m_low[4];
  double m_high[4];

  static double Along(int k, double u, double v)
  {
    const double along[4] = {u, v, u + v, u - v};
    return along[k];
  }

  static CReach Everywhere()
  {
    CReach reach;
    for (int k = 0; k < 4; k++)
      reach.m_low[k] = -HUGE_VAL, reach.m_high[k] = HUGE_VAL;
    return reach;
  }

  static CReach Of(const CFace& face, const CCellRect& rect, const CFaceTree::CCellFrame& frame)
  {
    const double inv[4] = {face.m_inv[0], face.m_inv[1], face.m_inv[2], face.m_inv[3]};
    const double x0 = face.m_t0.x, y0 = face.m_t0.y;
    const double u_lo = frame.m_min_u + (rect.m_i0 - 1.0) / frame.m_cells_per_u;
    const double u_hi = frame.m_min_u + (rect.m_i1 + 2.0) / frame.m_cells_per_u;
    const double v_lo = frame.m_min_v + (rect.m_j0 - 1.0) / frame.m_cells_per_v;
    const double v_hi = frame.m_min_v + (rect.m_j1 + 2.0) / frame.m_cells_per_v;
    const double dx = std::max(std::abs(u_lo - x0), std::abs(u_hi - x0));
    const double dy = std::max(std::abs(v_lo - y0), std::abs(v_hi - y0));
    constexpr double kUnit = 3.001 / 16777216.0;
    const double ds = kUnit * (std::abs(inv[0]) * dx + std::abs(inv[1]) * dy) + 1e-30;
    const double dt = kUnit * (std::abs(inv[2]) * dx + std::abs(inv[3]) * dy) + 1e-30;
    const double far = 1.0 + 2 * (ds + dt) + 1e-15; // s on the edge t = -dt, t on s = -ds
    const double corners[3][2] = {{-ds, -dt}, {far, -dt}, {-ds, far}};
    // The inverse of the float inverse, and how far its rounding may move a corner.
    const double det = inv[0] * inv[3] - inv[1] * inv[2];
    const double condition = (std::abs(inv[0] * inv[3]) + std::abs(inv[1] * inv[2])) / std::abs(det);
    if (!(condition < 1e8) || !std::isfinite(ds + dt + x0 + y0)) return Everywhere();
    const double m[4] = {inv[3] / det, -inv[1] / det, -inv[2] / det, inv[0] / det};
    const double relative = 1e-14 * condition + 1e-15;
    CReach reach;
    for (int k = 0; k < 4; k++)
    {
      reach.m_low[k] = HUGE_VAL, reach.m_high[k] = -HUGE_VAL;
      for (const auto& c : corners)
      {
        const double du = m[0] * c[0] + m[1] * c[1], dv = m[2] * c[0] + m[3] * c[1];
        const double at = Along(k, x0 + du, y0 + dv);
        const double slack = relative * (std::abs(Along(k, x0, y0)) + std::abs(du) + std::abs(dv)) + 1e-30;
        reach.m_low[k] = std::min(reach.m_low[k], at - slack);
        reach.m_high[k] = std::max(reach.m_high[k], at + slack);
      }
      if (!std::isfinite(reach.m_low[k]) || !std::isfinite(reach.m_high[k])) return Everywhere();
    }
    return reach;
  }

  void Widen(const CReach& other)
  {
    for (int k = 0; k < 4; k++)
      m_low[k] = std::min(m_low[k], other.m_low[k]), m_high[k] = std::max(m_high[k], other.m_high[k]);
  }
};

// The float at or below (at or above) a double; beyond the floats' range, the infinity or
// the largest float on that side.
float Down(double value)
{
  if (value > FLT_MAX) return FLT_MAX;
  if (!(value >= -FLT_MAX)) return -HUGE_VALF;
  const auto f = static_cast<float>(value);
  return static_cast<double>(f) > value ? std::nextafter(f, -HUGE_VALF) : f;
}
float Up(double value)
{
  return -Down(-value);
}

int SizeClass(const CCellRect& rect)
{
  unsigned side = static_cast<unsigned>(std::max(rect.m_i1 - rect.m_i0, rect.m_j1 - rect.m_j0));
  int bits = 0;
  while (side)
  {
    side >>= 1;
    bits++;
  }
  return bits;
}
} // namespace

struct CFaceTree::CBuilder
{
  const CCellRect* m_rects;
  const CReach* m_reaches; // [face]
  CFaceTree& m_tree;

  // The node of faces [begin, end) (not empty), which the build reorders; its number.
  std::uint32_t Build(std::uint32_t* begin, std::uint32_t* end)
  {
    const auto at = static_cast<std::uint32_t>(m_tree.m_nodes.size());
    CNode node{m_rects[*begin], *begin, 0, 0, {}, {}};
    CReach reach = m_reaches[*begin];
    int lo_u = INT32_MAX, hi_u = INT32_MIN, lo_v = INT32_MAX, hi_v = INT32_MIN;
    for (const std::uint32_t* f = begin; f != end; ++f)
    {
      const CCellRect& r = m_rects[*f];
      node.m_rect = {std::min(node.m_rect.m_i0, r.m_i0), std::max(node.m_rect.m_i1, r.m_i1),
                     std::min(node.m_rect.m_j0, r.m_j0), std::max(node.m_rect.m_j1, r.m_j1)};
      reach.Widen(m_reaches[*f]);
      node.m_min = std::min(node.m_min, *f);
      lo_u = std::min(lo_u, r.m_i0 + r.m_i1), hi_u = std::max(hi_u, r.m_i0 + r.m_i1);
      lo_v = std::min(lo_v, r.m_j0 + r.m_j1), hi_v = std::max(hi_v, r.m_j0 + r.m_j1);
    }
    for (int k = 0; k < 4; k++)
      node.m_low[k] = Down(reach.m_low[k]), node.m_high[k] = Up(reach.m_high[k]);
    m_tree.m_nodes.push_back(node);
    const auto count = static_cast<std::uint32_t>(end - begin);
    if (count <= kLeaf)
    {
      std::sort(begin, end);
      m_tree.m_nodes[at].m_first = static_cast<std::uint32_t>(m_tree.m_order.size());
      m_tree.m_nodes[at].m_count = count;
      for (const std::uint32_t* f = begin; f != end; ++f)
        m_tree.m_order.push_back({*f, m_rects[*f]});
      return at;
    }
    // Halves by the centres along the wider spread of centres; faces all of one centre by
    // face number, so that the lower numbers, which a search wants first, lie together.
    std::uint32_t* mid = begin + count / 2;
    const CCellRect* rects = m_rects;
    if (lo_u == hi_u && lo_v == hi_v)
      std::nth_element(begin, mid, end);
    else if (hi_u - lo_u >= hi_v - lo_v)
      std::nth_element(begin, mid, end,
                       [rects](std::uint32_t a, std::uint32_t b)
                       {
                         const int ca = rects[a].m_i0 + rects[a].m_i1, cb = rects[b].m_i0 + rects[b].m_i1;
                         return ca < cb || (ca == cb && a < b);
                       });
    else
      std::nth_element(begin, mid, end,
                       [rects](std::uint32_t a, std::uint32_t b)
                       {
                         const int ca = rects[a].m_j0 + rects[a].m_j1, cb = rects[b].m_j0 + rects[b].m_j1;
                         return ca < cb || (ca == cb && a < b);
                       });
    Build(begin, mid);
    const std::uint32_t right = Build(mid, end);
    m_tree.m_nodes[at].m_first = right;
    return at;
  }
};

std::unique_ptr<CFaceTree> CFaceTree::Build(const CFace* faces, const CCellRect* rects, int count,
                                            const CCellFrame& frame)
{
  try
  {
    auto tree = std::make_unique<CFaceTree>();
    // The faces that can be found: listed somewhere, regular (a degenerate face contains no
    // point), and not a repeat of an earlier face's search data (sorted by the data's hash,
    // then by number, so a repeat follows its first).
    std::vector<std::pair<std::uint64_t, std::uint32_t>> hashed(static_cast<std::size_t>(count));
    const auto for_each_face = [](std::size_t n, const auto& body)
    {
      tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, 4096),
                        [&](const tbb::blocked_range<std::size_t>& r)
                        {
                          for (std::size_t k = r.begin(); k < r.end(); k++)
                            body(k);
                        });
    };
    for_each_face(hashed.size(),
                  [&](std::size_t k)
                  {
                    const bool bFound = !rects[k].IsEmpty() && faces[k].m_inv_det != 0.0f;
                    hashed[k] = {bFound ? CSearchKey(faces[k], rects[k]).Hash() : 0,
                                 bFound ? static_cast<std::uint32_t>(k) : UINT32_MAX};
                  });
    hashed.erase(
        std::remove_if(hashed.begin(), hashed.end(), [](const auto& h) { return h.second == UINT32_MAX; }),
        hashed.end());
    tbb::parallel_sort(hashed.begin(), hashed.end());
    std::vector<std::uint32_t> kept;
    kept.reserve(hashed.size());
    for (std::size_t run = 0; run < hashed.size();)
    {
      std::size_t run_end = run;
      while (run_end < hashed.size() && hashed[run_end].first == hashed[run].first)
        run_end++;
      const std::size_t run_kept = kept.size();
      for (std::size_t n = run; n < run_end; n++)
      {
        const std::uint32_t f = hashed[n].second;
        const CSearchKey key(faces[f], rects[f]);
        bool bRepeat = false;
        for (std::size_t m = run_kept; m < kept.size() && !bRepeat; m++)
          bRepeat = key == CSearchKey(faces[kept[m]], rects[kept[m]]);
        if (!bRepeat) kept.push_back(f);
      }
      run = run_end;
    }
    hashed = {};

    // One tree per size of rectangle.
    std::array<std::size_t, kSizes + 1> first{};
    for (const std::uint32_t f : kept)
      first[static_cast<std::size_t>(SizeClass(rects[f])) + 1]++;
    for (int c = 0; c < kSizes; c++)
      first[c + 1] += first[c];
    std::vector<std::uint32_t> by_size(kept.size());
    std::array<std::size_t, kSizes> next{};
    std::copy_n(first.begin(), kSizes, next.begin());
    for (const std::uint32_t f : kept)
      by_size[next[static_cast<std::size_t>(SizeClass(rects[f]))]++] = f;
    kept = {};
    tree->m_nodes.reserve(by_size.size() / 2 + kSizes);
    tree->m_order.reserve(by_size.size());
    std::vector<CReach> reaches(static_cast<std::size_t>(count));
    for_each_face(by_size.size(),
                  [&](std::size_t k)
                  {
                    const std::uint32_t f = by_size[k];
                    reaches[f] = CReach::Of(faces[f], rects[f], frame);
                  });
    CBuilder builder{rects, reaches.data(), *tree};
    for (int c = 0; c < kSizes; c++)
      if (first[c] < first[c + 1])
        tree->m_roots.push_back(builder.Build(by_size.data() + first[c], by_size.data() + first[c + 1]));
    std::sort(tree->m_roots.begin(), tree->m_roots.end(),
              [&](std::uint32_t a, std::uint32_t b)
              { return tree->m_nodes[a].m_min < tree->m_nodes[b].m_min; });
    return tree;
  }
  catch (const std::bad_alloc&)
  {
    return nullptr;
  }
}

const CFace* CFaceTree::FaceAt(const CFace* faces, int i, int j, const ON_2fPoint& X, ON_2fVector& st) const
{
  std::uint32_t best = UINT32_MAX;
  ON_2fVector best_st;
  const double along[4] = {X.x, X.y, static_cast<double>(X.x) + X.y, static_cast<double>(X.x) - X.y};
  // Depth first, the child of the lower face number first.
  std::uint32_t stack[kStack];
  int top = 0;
  for (auto root = m_roots.rbegin(); root != m_roots.rend(); ++root)
    stack[top++] = *root;
  while (top > 0)
  {
    const CNode& node = m_nodes[stack[--top]];
    if (node.m_min >= best || !node.m_rect.Holds(i, j) || !(along[0] >= node.m_low[0]) ||
        !(along[0] <= node.m_high[0]) || !(along[1] >= node.m_low[1]) || !(along[1] <= node.m_high[1]) ||
        !(along[2] >= node.m_low[2]) || !(along[2] <= node.m_high[2]) || !(along[3] >= node.m_low[3]) ||
        !(along[3] <= node.m_high[3]))
      continue;
    if (node.m_count > 0)
    {
      for (std::uint32_t k = node.m_first; k < node.m_first + node.m_count; k++)
      {
        const std::uint32_t f = m_order[k].m_face;
        if (f >= best) break;
        if (!m_order[k].m_rect.Holds(i, j)) continue;
        ON_2fVector face_st = st;
        if (!faces[f].Contains(X, face_st)) continue;
        best = f;
        best_st = face_st;
        break;
      }
      continue;
    }
    const std::uint32_t left = static_cast<std::uint32_t>(&node - m_nodes.data()) + 1;
    const std::uint32_t right = node.m_first;
    const bool bLeftFirst = m_nodes[left].m_min <= m_nodes[right].m_min;
    assert(top + 2 <= kStack);
    stack[top++] = bLeftFirst ? right : left;
    stack[top++] = bLeftFirst ? left : right;
  }
  if (best == UINT32_MAX) return nullptr;
  st = best_st;
  return faces + best;
}

std::size_t CFaceTree::Bytes() const
{
  return m_nodes.capacity() * sizeof(CNode) + m_order.capacity() * sizeof(CEntry) +
         m_roots.capacity() * sizeof(std::uint32_t);
}
