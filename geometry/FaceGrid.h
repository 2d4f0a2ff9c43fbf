#pragma once
// CMesh: the triangles of one mesh as CFaces, and a uniform grid of m_cells x m_cells
// cells over a rectangle [m_min, m_max] of texture space. Each cell lists the faces whose
// texture bounding box touches it (upper cell index by ceil, so a box that ends on a cell
// boundary is also listed in the next cell), in the order they were added, so that a
// lookup tests the faces of one cell. Cell (i, j), i along u and j along v, is
// Cell(i + m_cells * j). The lookups are inline in this header: the callers run them once
// or more per pixel.
//
// Ownership: the grid owns its faces, which lie side by side in one block (m_faces), and
// the cells' lists, which hold face numbers, not pointers. The lists are kept per block of
// kGridBlock x kGridBlock cells (the last blocks of a side may hang over the grid's edge):
// a block lists, in face order, every face whose cells meet it, each with a mask of the
// block's cells it is listed in, so a cell's list is its block's entries whose mask has
// the cell's bit. The lists of a row of blocks lie end to end; a row whose faces are
// numbered within 65,536 of its lowest one keeps 16-bit offsets from it, any other row
// 32-bit face numbers. A block costs a 4-byte list offset, an entry 4 bytes (8 in a wide
// row). Per triangle (normalmap_bench BM_BuildGrids, 65,024 and 1,001,472 triangles):
// about 104 bytes, the face 80, about 5.5 entries 22, the offsets 2.
//
// The lists are built on the threads of the current task arena (the program's pool, as
// host/rhino/RhinoPoolThreads.h), in bands of block rows; they are the same for any number of threads.
//
// Faces that overlap in texture space would be listed many times over (a floor of tiles
// each mapped over the whole texture lists every face in every block). Before listing, the
// grid counts the entries its lists would hold; above kTreeEntriesPerFace per face (and a
// small allowance) it holds no lists and searches a CFaceTree (geometry/FaceTree.h) over the
// same cells instead, which finds the same face for every point. A search that cannot be
// held (out of memory) leaves the grid failed (Failed()): it finds nothing, and its callers
// report the failure rather than draw an empty image.

#include "geometry/Face.h"
#include "geometry/FaceTree.h"
#include "host/opennurbs/ON_Mesh.h"
#include "host/opennurbs/ON_Point.h"
#include "host/opennurbs/ON_SimpleArray.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Cells per side of a block of the lists, and the mask of a block's cells: bit
// li + kGridBlock * lj for the block's cell (li, lj). Of 2, 4 and 8 (measured), 4 holds the
// least per triangle; a lookup walks its block's entries (about twice a cell's list),
// skipping those whose mask lacks its cell.
constexpr int kGridBlock = 4;
using CBlockMask = std::uint16_t;
static_assert(kGridBlock * kGridBlock <= 16, "a block's cells must fit its mask");
// An entry of a block's list: a face (an offset from the row's lowest in a narrow row, a
// face number in a wide one) and the block's cells that list it.
template <class Index> struct CGridEntry
{
  Index m_face;
  CBlockMask m_mask;
};
using CNarrowEntry = CGridEntry<std::uint16_t>;
using CWideEntry = CGridEntry<std::uint32_t>;

// The faces one cell lists, in order; borrowed from the grid. The entries m_begin ..
// m_end of the cell's block are those of m_narrow (offsets from m_faces) or m_wide (face
// numbers from m_faces), exactly one of them set, or neither for a cell of no list; the
// cell lists entry k when its mask has m_bit.
struct CCellFaces
{
  const CFace* m_faces = nullptr;
  const CNarrowEntry* m_narrow = nullptr;
  const CWideEntry* m_wide = nullptr;
  std::uint32_t m_begin = 0;
  std::uint32_t m_end = 0;
  CBlockMask m_bit = 0;

  class CIterator
  {
  public:
    const CFace* operator*() const { return m_cell->Face(m_at); }
    CIterator& operator++()
    {
      m_at = m_cell->Listed(m_at + 1);
      return *this;
    }
    bool operator!=(const CIterator& other) const { return m_at != other.m_at; }

    const CCellFaces* m_cell;
    std::uint32_t m_at;
  };
  CIterator begin() const { return {this, Listed(m_begin)}; }
  CIterator end() const { return {this, m_end}; }
  int Count() const;
  bool Lists(const CFace* face) const;
  // The face of entry k of the block (m_begin <= k < m_end).
  const CFace* Face(std::uint32_t k) const
  {
    return m_faces + (m_narrow ? m_narrow[k].m_face : m_wide[k].m_face);
  }
  CBlockMask Mask(std::uint32_t k) const { return m_narrow ? m_narrow[k].m_mask : m_wide[k].m_mask; }
  // The first entry from k on that the cell lists; m_end for none.
  std::uint32_t Listed(std::uint32_t k) const
  {
    while (k < m_end && !(Mask(k) & m_bit))
      k++;
    return k;
  }
};

// A row of cells as RowAt finds it: its row of blocks' list offsets (one per block and
// one more, block b's entries from m_first[b] to m_first[b + 1]) into one of the grid's
// two list arrays, and the row's place in its blocks (m_row_bit: the mask
// bit of the row's first cell in a block). Borrowed from the grid; m_first is null for no
// row.
struct CGridRow
{
  const std::uint32_t* m_first = nullptr;
  const CFace* m_faces = nullptr;
  const CNarrowEntry* m_narrow = nullptr;
  const CWideEntry* m_wide = nullptr;
  CBlockMask m_row_bit = 0;
};

// Entries per face above which a grid searches a tree rather than its lists, and the
// entries any grid may hold regardless of its face count. Ordinary meshes list 4 to 6 per
// face; lists of 16 per face stay below the size of the faces themselves.
constexpr std::uint64_t kTreeEntriesPerFace = 16;
constexpr std::uint64_t kTreeEntriesAllowed = 4096;

// How a grid searches its faces: chosen per mesh by the entry count (automatic), or forced.
enum class EFaceSearch
{
  automatic,
  lists,
  tree,
};

// The face grid of one mesh in texture space (the mesh itself is an ON_Mesh).
class CMesh
{
public:
  // An empty grid of `cells` x `cells` cells over [min, max]. A grid of 0 cells (or a
  // negative count, or more than 65,536) holds no cell and finds nothing; a domain of zero
  // or negative extent finds nothing either. `search` chooses lists or tree for AddMesh.
  CMesh(const ON_2dPoint& min, const ON_2dPoint& max, int cells, EFaceSearch search = EFaceSearch::automatic);
  ~CMesh();
  CMesh(const CMesh&) = delete;
  CMesh& operator=(const CMesh&) = delete;

  // Adds every face of `mesh` (null: nothing) behind the faces already added, using the
  // first three vertex indices of each face, the mesh's texture coordinate per vertex, and
  // its face normals when there is one per face (else the zero normal). Faces that index
  // outside the vertex or texture-coordinate lists are left out. The mesh may be deleted
  // afterwards. The faces already added move: pointers to them are invalid afterwards.
  // Out of memory, the grid is left failed.
  void AddMesh(const ON_Mesh* mesh);
  // AddMesh with `tc` (one per vertex) in place of the mesh's own texture coordinates.
  void AddMesh(const ON_Mesh& mesh, const ON_2fPointArray& tc);
  // AddMesh of the copy that TextureSpaceCopy(mesh) would make, without making it: quads
  // split in place, `tc` as the texture coordinates, and the face normals that
  // ComputeFaceNormals would give the split faces.
  void AddTextureSpaceFaces(const ON_Mesh& mesh, const ON_2fPointArray& tc);

  // The first face in X's cell that contains X, with its face parameters in st; null when
  // X lies outside [m_min, m_max], is not finite, falls on u = m_max.u or v = m_max.v
  // (beyond the last cell), or no face of the cell contains it. The face stays valid
  // until the grid is deleted or gets more faces.
  const CFace* FaceAt(const ON_2fPoint& X, ON_2fVector& st) const;

  // FaceAt in its three steps, for callers that meet the same v or u many times: the row
  // of cells that X.y falls in, the column that X.x falls in, and the search of that cell.
  // The row of v (m_first null when v lies in no row), for RowCell.
  CGridRow RowAt(float v) const;
  // The column i that u falls in; -1 when it lies in none.
  int ColumnAt(float u) const;
  // Cell i of a row that RowAt gave.
  static CCellFaces RowCell(const CGridRow& row, int i)
  {
    const int block = i / kGridBlock;
    return {row.m_faces,
            row.m_narrow,
            row.m_wide,
            row.m_first[block],
            row.m_first[block + 1],
            static_cast<CBlockMask>(row.m_row_bit << (i % kGridBlock))};
  }
  // Cell k = i + m_cells * j (0 <= k < m_cells^2).
  CCellFaces Cell(std::size_t k) const;
  // The first face of `cell` that contains X; null when none does.
  static const CFace* FaceInCell(const CCellFaces& cell, const ON_2fPoint& X, ON_2fVector& st);

  // The faces, in the order added: Face(0) .. Face(FaceCount() - 1) lie side by side.
  int FaceCount() const { return m_face_count; }
  const CFace* Face(int k) const { return m_faces.get() + k; }

  // True when the faces could not be held or searched (out of memory): the grid finds
  // nothing, and the image it would serve cannot be made.
  bool Failed() const { return m_bFailed; }
  // Why the grid failed, in one line; empty when it did not.
  std::string Error() const;
  // The tree that searches the faces instead of lists (RowAt then finds no row and Cell
  // no faces); null for a grid of lists.
  const CFaceTree* Tree() const { return m_tree.get(); }
  // The row j that v falls in; -1 when it lies in none.
  int RowIndexAt(float v) const;

  ON_2dPoint m_min;     // lower corner (u min, v min)
  ON_2dPoint m_max;     // upper corner (u max, v max)
  int m_cells;          // cells per side
  double m_cells_per_u; // m_cells / (m_max.u - m_min.u)
  double m_cells_per_v; // m_cells / (m_max.v - m_min.v)

private:
  // The cell of an offset (in cells) of a point inside the domain; false beyond the last
  // cell or for an offset that is not a number (a domain of zero extent).
  static bool CellIndex(double offset, int cells, int& index)
  {
    if (!(offset >= 0 && offset < cells)) return false;
    index = static_cast<int>(offset); // truncation is floor for offset >= 0
    return true;
  }
  template <class Entry>
  static const CFace* FaceInList(const CCellFaces& cell, const Entry* entries, const ON_2fPoint& X,
                                 ON_2fVector& st);
  // Adds the triangles of source faces 0 .. source_faces - 1 (CPlainTriangles or
  // CSplitTriangles in the source), made and listed on the arena's threads.
  template <class Triangles> void AddTriangles(int source_faces, const Triangles& triangles);
  // AddTriangles, which throws std::bad_alloc when the faces or their search cannot be held.
  template <class Triangles> void AddTrianglesOf(int source_faces, const Triangles& triangles);
  // The cells a face's texture corners range over.
  CCellRect CellRectOf(const ON_2fPoint tc[3]) const;
  // The cells of each face the lists hold (faces of no cell get an empty rectangle).
  std::vector<CCellRect> ListedRects() const;
  // Drops the lists.
  void ClearLists();
  // Lists faces [first, first + added), which are yet to be made, in the cells of their
  // ranges (ranges[f - first]), behind the lists already held; false (and no cell left)
  // when the lists cannot be held.
  bool ListInBlocks(int first, int added, const CCellRect* ranges);
  // Row j of cells of the lists held (0 <= j < m_cells).
  CGridRow Row(int j) const;
  // Blocks per side: m_cells / kGridBlock, rounded up.
  int Blocks() const { return (m_cells + kGridBlock - 1) / kGridBlock; }

  struct CFreeFaces
  {
    void operator()(CFace* faces) const;
  };
  // A row of blocks' lists.
  struct CRowLists
  {
    std::uint32_t m_base = 0; // the face number that a narrow row's offsets count from
    bool m_bNarrow = true;    // offsets in m_narrow, else face numbers in m_wide
  };
  std::unique_ptr<CFace, CFreeFaces> m_faces; // m_face_count faces
  int m_face_count = 0;
  // Block row b's Blocks() + 1 list offsets from b * (Blocks() + 1) on; empty for no cells
  // or before any face was listed.
  std::unique_ptr<std::uint32_t[]> m_block_first;
  std::vector<CRowLists> m_rows;            // [block row]
  std::unique_ptr<CNarrowEntry[]> m_narrow; // the narrow rows' lists, end to end
  std::unique_ptr<CWideEntry[]> m_wide;     // the wide rows' lists, end to end
  std::uint64_t m_entries = 0;              // in m_narrow and m_wide
  EFaceSearch m_search;
  std::unique_ptr<CFaceTree> m_tree;   // the search in place of the lists, or null
  std::vector<CCellRect> m_tree_rects; // [face]: its cells, while the tree searches
  bool m_bFailed = false;
  std::int64_t m_tried_faces = 0; // the faces held and being added when the grid failed
};

// The grid of one of an object's meshes, as the normal map and the bakers build it: over
// the mesh's packed texture region, with ceil(3 sqrt(F)) cells per side for F triangles,
// filled from TextureSpaceCopy(mesh) (gone on return), searched as `search` says. Never
// null; Failed() when its search cannot be held. With a UDIM tile (geometry/UdimTiles.h;
// 0 for none) the grid is over that tile's square instead, moved onto [0,1]^2: the texture
// coordinates less the tile's lower corner, so every face that reaches into the tile is found
// there, and texture point (s, t) of the grid is (u0 + s, v0 + t) of the mesh.
std::unique_ptr<CMesh> NewTextureSpaceGrid(const ON_Mesh& mesh, EFaceSearch search = EFaceSearch::automatic,
                                           int udim_tile = 0);
// The texture coordinates, one per vertex, at which NewTextureSpaceGrid places the faces of
// `mesh`: borrowed from `mesh` (its own, already those of the surface-parameter mapping or
// kept where that mapping fails), or else computed into `computed`.
const ON_2fPointArray& TextureSpaceCoordinates(const ON_Mesh& mesh, ON_2fPointArray& computed);
// The copy a texture-space grid is filled from: quads split, surface-parameter texture
// coordinates and face normals (their results unchecked).
ON_Mesh TextureSpaceCopy(const ON_Mesh& mesh);
// NewTextureSpaceGrid for a copy made by TextureSpaceCopy, which the caller keeps: its
// faces are the grid's, in order, where they index inside its vertex lists. `udim_tile` as
// NewTextureSpaceGrid (the copy's own coordinates are left as they are).
std::unique_ptr<CMesh> NewGridOfTextureSpaceCopy(const ON_Mesh& copy,
                                                 EFaceSearch search = EFaceSearch::automatic,
                                                 int udim_tile = 0);

// The grids of an object's meshes, one NewTextureSpaceGrid per non-null mesh in list order,
// owned here; List() is the pointer list the face searches borrow. Never copied. Error()
// says, in one line, why a grid failed; empty when none did. `udim_tile` as NewTextureSpaceGrid.
class CTextureSpaceGrids
{
public:
  explicit CTextureSpaceGrids(const ON_SimpleArray<const ON_Mesh*>& meshes, int udim_tile = 0);
  CTextureSpaceGrids(const CTextureSpaceGrids&) = delete;
  CTextureSpaceGrids& operator=(const CTextureSpaceGrids&) = delete;

  const ON_SimpleArray<CMesh*>& List() const { return m_list; }
  std::string Error() const;

private:
  std::vector<std::unique_ptr<CMesh>> m_grids;
  ON_SimpleArray<CMesh*> m_list; // borrowed from m_grids
};

// The face under texture point X across `grids` (in list order, null grids skipped), trying
// `last` (the face found last on this row; may be null) first; null when none contains X.
// st as FaceAt.
inline const CFace* FindTextureSpaceFace(const ON_SimpleArray<CMesh*>& grids, const CFace* last,
                                         const ON_2fPoint& X, ON_2fVector& st)
{
  // The last face would be tried again before each grid, with the same answer.
  if (last && grids.Count() > 0 && last->Contains(X, st)) return last;
  for (const CMesh* grid : grids)
  {
    if (const CFace* face = grid ? grid->FaceAt(X, st) : nullptr) return face;
  }
  return nullptr;
}

// FindTextureSpaceFace over the pixels of a width x height image, row by row: pixel (x, y)
// is the texture point (x * (1/width), y * (1/height)), the reciprocals and products in
// single precision, as the callers sample. It finds the same faces with the remembered
// face kept here, each grid's row found once per row and each grid's column of every x
// once. Borrows the grids, which must outlive it and stay unchanged; holds width x grids
// column numbers (4 bytes each).
class CRasterFaceSearch
{
public:
  CRasterFaceSearch(const ON_SimpleArray<CMesh*>& grids, int width, int height);

  // Starts row y (0 <= y < height): the remembered face is forgotten.
  void StartRow(int y);
  // The face under pixel x (0 <= x < width) of the row, trying first the face found last
  // on this row; null when none contains the point (the remembered face is then kept).
  // st as FaceAt.
  const CFace* Find(int x, ON_2fVector& st);

private:
  std::vector<const CMesh*> m_grids; // the non-null grids, in order
  float m_du;                        // 1 / width
  float m_dv;                        // 1 / height
  std::vector<int> m_columns;        // [x * grids + g]: ColumnAt(u of x)
  std::vector<CGridRow> m_rows;      // [g]: RowAt(v of the row)
  std::vector<int> m_tree_rows;      // [g]: RowIndexAt(v of the row) for a grid's tree, else -1
  float m_v = 0;
  const CFace* m_last = nullptr; // regular, having contained a point
  ON_2fVector m_last_row;        // m_last's RowTerms(m_v)
};

inline const CFace* CMesh::FaceAt(const ON_2fPoint& X, ON_2fVector& st) const
{
  if (m_tree)
  {
    const int j = RowIndexAt(X.y);
    const int i = j >= 0 ? ColumnAt(X.x) : -1;
    return i >= 0 ? m_tree->FaceAt(m_faces.get(), i, j, X, st) : nullptr;
  }
  const CGridRow row = RowAt(X.y);
  const int i = ColumnAt(X.x);
  return row.m_first && i >= 0 ? FaceInCell(RowCell(row, i), X, st) : nullptr;
}

inline int CMesh::RowIndexAt(float v) const
{
  int j = 0;
  if (v < m_min.y || v > m_max.y || !CellIndex((v - m_min.y) * m_cells_per_v, m_cells, j)) return -1;
  return j;
}

inline CGridRow CMesh::RowAt(float v) const
{
  int j = 0;
  if (!m_block_first || v < m_min.y || v > m_max.y || !CellIndex((v - m_min.y) * m_cells_per_v, m_cells, j))
    return {};
  return Row(j);
}

inline CGridRow CMesh::Row(int j) const
{
  const int block_row = j / kGridBlock;
  const CRowLists& lists = m_rows[static_cast<std::size_t>(block_row)];
  const std::uint32_t* block_first =
      m_block_first.get() + static_cast<std::size_t>(Blocks() + 1) * static_cast<std::size_t>(block_row);
  const auto row_bit = static_cast<CBlockMask>(CBlockMask(1) << (kGridBlock * (j % kGridBlock)));
  if (lists.m_bNarrow) return {block_first, m_faces.get() + lists.m_base, m_narrow.get(), nullptr, row_bit};
  return {block_first, m_faces.get(), nullptr, m_wide.get(), row_bit};
}

inline int CMesh::ColumnAt(float u) const
{
  int i = 0;
  if (u < m_min.x || u > m_max.x || !CellIndex((u - m_min.x) * m_cells_per_u, m_cells, i)) return -1;
  return i;
}

template <class Entry>
inline const CFace* CMesh::FaceInList(const CCellFaces& cell, const Entry* entries, const ON_2fPoint& X,
                                      ON_2fVector& st)
{
  for (const Entry* at = entries + cell.m_begin; at != entries + cell.m_end; ++at)
    if ((at->m_mask & cell.m_bit) && cell.m_faces[at->m_face].Contains(X, st))
      return cell.m_faces + at->m_face;
  return nullptr;
}

inline const CFace* CMesh::FaceInCell(const CCellFaces& cell, const ON_2fPoint& X, ON_2fVector& st)
{
  if (cell.m_narrow) return FaceInList(cell, cell.m_narrow, X, st);
  if (cell.m_wide) return FaceInList(cell, cell.m_wide, X, st);
  return nullptr;
}

inline const CFace* CRasterFaceSearch::Find(int x, ON_2fVector& st)
{
  const float u = static_cast<float>(x) * m_du;
  if (m_last && m_last->ContainsOnRow(u, m_last_row, st)) return m_last;
  const ON_2fPoint X(u, m_v);
  const int* columns = m_columns.data() + static_cast<std::size_t>(x) * m_grids.size();
  for (std::size_t g = 0; g < m_grids.size(); g++)
  {
    const CFace* face = nullptr;
    if (columns[g] < 0)
      continue;
    else if (m_rows[g].m_first)
      face = CMesh::FaceInCell(CMesh::RowCell(m_rows[g], columns[g]), X, st);
    else if (m_tree_rows[g] >= 0)
      face = m_grids[g]->Tree()->FaceAt(m_grids[g]->Face(0), columns[g], m_tree_rows[g], X, st);
    if (face)
    {
      m_last = face;
      m_last_row = face->RowTerms(m_v);
      return face;
    }
  }
  return nullptr;
}
