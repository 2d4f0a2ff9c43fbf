#pragma once
// CFaceTree: the face search of a CMesh whose faces overlap in texture space, where the
// grid would list each face in every block of cells it covers. It is a bounding-volume
// hierarchy over the faces' rectangles of grid cells (CCellRect, the cells the grid would
// list them in), and it finds exactly the face the grid finds: the first face in face
// order whose rectangle holds the query's cell and that contains the point. A node keeps
// the lowest face number below it, so a search skips every node that cannot hold a face
// before the best one found so far, and faces of equal search data (the same texture
// corner T0, inverse and rectangle) are held once, as the first of them: a later one can
// never be found first. Degenerate faces, which contain no point, are left out. Besides its
// cells, a node bounds where its faces can contain a point at all: along u, v, u + v and
// u - v, the reach of each face's parameter triangle widened by the most that
// single-precision rounding can move Contains' parameters (CReach in FaceTree.cpp), so a
// point that lies in many faces' boxes but that none of a node's faces can contain skips
// the node. The faces are split by size (powers of two of their rectangles' longer side),
// one tree per size, so that a few faces over the whole texture do not widen the nodes of
// the many small ones. Built on the calling thread, in O(F log F).
//
// Memory: 52 bytes a node and 12 a face held, 50 to 70 bytes per face held in all
// (overlap_bench); the build holds 48 more per face for a moment. Faces and cells are
// borrowed at the call.

#include "geometry/Face.h"
#include "host/opennurbs/ON_Point.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The cells a face is listed in: i0..i1 along u and j0..j1 along v, inclusive; none when
// m_j0 > m_j1.
struct CCellRect
{
  std::uint16_t m_i0, m_i1, m_j0, m_j1;

  bool IsEmpty() const { return m_j0 > m_j1; }
  bool Holds(int i, int j) const { return i >= m_i0 && i <= m_i1 && j >= m_j0 && j <= m_j1; }
  // The blocks of `block` x `block` cells that the grid's lists would give the face.
  std::uint64_t Blocks(int block) const
  {
    if (IsEmpty()) return 0;
    return static_cast<std::uint64_t>(m_i1 / block - m_i0 / block + 1) *
           static_cast<std::uint64_t>(m_j1 / block - m_j0 / block + 1);
  }
};

class CFaceTree
{
public:
  // Where the cells lie: cell (i, j) spans u from m_min_u + i / m_cells_per_u, v likewise.
  struct CCellFrame
  {
    double m_min_u, m_min_v, m_cells_per_u, m_cells_per_v;
  };
  // The tree of faces[0 .. count - 1], face k listed in the cells of rects[k] (faces of an
  // empty rectangle are left out) of a grid laid out as `frame`. Null when it cannot be
  // held (out of memory).
  static std::unique_ptr<CFaceTree> Build(const CFace* faces, const CCellRect* rects, int count,
                                          const CCellFrame& frame);

  // The first face (of `faces`, the array the tree was built over) whose rectangle holds
  // cell (i, j) and that contains X, with its face parameters in st; null when none does
  // (st is then unchanged).
  const CFace* FaceAt(const CFace* faces, int i, int j, const ON_2fPoint& X, ON_2fVector& st) const;

  // The bytes the tree holds.
  std::size_t Bytes() const;

private:
  // A leaf (m_count > 0) holds faces m_order[m_first .. m_first + m_count), in face order;
  // an inner node's children are the next node and node m_first. A leaf's face is tested
  // only in its own cells: a point that rounding lets a face contain just outside its box
  // lies in a cell the lists do not give it.
  struct CNode
  {
    CCellRect m_rect;    // the union of the rectangles below
    std::uint32_t m_min; // the lowest face number below
    std::uint32_t m_first;
    std::uint32_t m_count;
    // Along u, v, u + v and u - v: no face below contains a point beyond [m_low, m_high].
    float m_low[4];
    float m_high[4];
  };
  struct CEntry
  {
    std::uint32_t m_face;
    CCellRect m_rect;
  };
  struct CBuilder;
  // The deepest a search can stack: the roots and one sibling per level.
  static constexpr int kStack = 96;

  std::vector<CNode> m_nodes;
  std::vector<CEntry> m_order;
  std::vector<std::uint32_t> m_roots; // one per size, in order of their m_min
};
