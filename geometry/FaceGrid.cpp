#include "geometry/FaceGrid.h"

#include "geometry/UdimTiles.h"
#include "host/opennurbs/ON_TextureMapping.h"
#include "host/rhino/RhinoPoolThreads.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <numeric>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// The range of cells [first, last] that the offsets lo..hi (in cells) touch: floor of lo
// raised to 0, ceil of hi lowered to cells - 1. Empty (first > last) when the range lies
// wholly outside or an offset is not a number. Clamped in double before the conversion
// so that far-away coordinates cannot overflow an int.
struct CCellRange
{
  int first;
  int last;
};

CCellRange CellRange(double lo, double hi, int cells)
{
  if (!(lo <= cells) || !(hi > -1)) return {cells, -1};
  return {lo < 0 ? 0 : static_cast<int>(std::floor(lo)),
          hi > cells - 1 ? cells - 1 : static_cast<int>(std::ceil(hi))};
}
} // namespace

namespace
{
// Source faces per task while the faces are made and sorted into bands.
constexpr int kChunk = 16384;

// Calls body(begin, end) for the chunks of [0, count) on the current arena's threads.
template <class Body> void ForEachChunk(int count, const Body& body)
{
  const int chunks = (count + kChunk - 1) / kChunk;
  tbb::parallel_for(tbb::blocked_range<int>(0, chunks, 1),
                    [&](const tbb::blocked_range<int>& r)
                    {
                      for (int c = r.begin(); c < r.end(); c++)
                        body(c, c * kChunk, std::min(count, (c + 1) * kChunk));
                    });
}

// The triangles of AddMesh: each face's first three corners, with the mesh's face normal.
struct CPlainTriangles
{
  const ON_Mesh& m_mesh;
  const ON_2fPoint* m_tc;
  int m_corners_end; // vertex indices below this have a vertex and a texture coordinate
  bool m_bNormals;

  int Corners(int f, int vi[2][3]) const
  {
    const ON_MeshFace& mf = m_mesh.m_F[f];
    for (int k = 0; k < 3; k++)
      if (mf.vi[k] < 0 || mf.vi[k] >= m_corners_end) return 0;
    vi[0][0] = mf.vi[0], vi[0][1] = mf.vi[1], vi[0][2] = mf.vi[2];
    return 1;
  }
  ON_3fVector Normal(int f, const int*) const { return m_bNormals ? m_mesh.m_FN[f] : ON_3fVector(0, 0, 0); }
};

// The triangles of a texture-space copy: quads split into (a, b, c) and (a, c, d), each
// triangle with the normal that ComputeFaceNormals gives it.
struct CSplitTriangles
{
  const ON_Mesh& m_mesh;
  const ON_2fPoint* m_tc;
  int m_corners_end;

  int Corners(int f, int vi[2][3]) const
  {
    const ON_MeshFace& mf = m_mesh.m_F[f];
    const int split[2][3] = {{mf.vi[0], mf.vi[1], mf.vi[2]}, {mf.vi[0], mf.vi[2], mf.vi[3]}};
    int count = 0;
    for (int t = 0; t < (mf.IsQuad() ? 2 : 1); t++)
    {
      bool bInside = true;
      for (int k = 0; k < 3; k++)
        bInside = bInside && split[t][k] >= 0 && split[t][k] < m_corners_end;
      if (!bInside) continue;
      for (int k = 0; k < 3; k++)
        vi[count][k] = split[t][k];
      count++;
    }
    return count;
  }
  ON_3fVector Normal(int, const int* vi) const
  {
    return m_mesh.FaceNormal(ON_MeshFace{{vi[0], vi[1], vi[2], vi[2]}});
  }
};

// The rows of a grid of `m_rows` rows split into `bands` bands: band b holds rows
// [First(b), First(b + 1)).
struct CRowBands
{
  int m_rows;
  int m_bands;
  int First(int b) const { return static_cast<int>(static_cast<std::int64_t>(b) * m_rows / m_bands); }
};
} // namespace

void CMesh::CFreeFaces::operator()(CFace* faces) const
{
  ::operator delete(faces);
}

CMesh::CMesh(const ON_2dPoint& min, const ON_2dPoint& max, int cells, EFaceSearch search)
    : m_min(min), m_max(max), m_cells(cells > 0 && cells <= 65536 ? cells : 0),
      m_cells_per_u((1.0 / (max.x - min.x)) * static_cast<float>(m_cells)),
      m_cells_per_v((1.0 / (max.y - min.y)) * static_cast<float>(m_cells)), m_search(search)
{
}

CMesh::~CMesh() = default;

void CMesh::AddMesh(const ON_Mesh* mesh)
{
  if (!mesh) return;
  const int corners_end = std::min(mesh->m_V.Count(), mesh->m_T.Count());
  AddTriangles(mesh->FaceCount(), CPlainTriangles{*mesh, mesh->m_T.Array(), corners_end,
                                                  mesh->m_FN.Count() == mesh->FaceCount()});
}

void CMesh::AddMesh(const ON_Mesh& mesh, const ON_2fPointArray& tc)
{
  const int corners_end = std::min(mesh.m_V.Count(), tc.Count());
  AddTriangles(mesh.FaceCount(),
               CPlainTriangles{mesh, tc.Array(), corners_end, mesh.m_FN.Count() == mesh.FaceCount()});
}

void CMesh::AddTextureSpaceFaces(const ON_Mesh& mesh, const ON_2fPointArray& tc)
{
  AddTriangles(mesh.FaceCount(), CSplitTriangles{mesh, tc.Array(), std::min(mesh.m_V.Count(), tc.Count())});
}

template <class Triangles> void CMesh::AddTriangles(int source_faces, const Triangles& triangles)
{
  static_assert(std::is_trivially_copyable_v<CFace> && std::is_trivially_destructible_v<CFace>);
  if (source_faces <= 0 || m_bFailed) return;
  m_tried_faces = m_face_count + static_cast<std::int64_t>(source_faces);
  try
  {
    AddTrianglesOf(source_faces, triangles);
  }
  catch (const std::bad_alloc&)
  {
    ClearLists();
    m_tree.reset();
    m_tree_rects = {};
    m_bFailed = true;
  }
}

template <class Triangles> void CMesh::AddTrianglesOf(int source_faces, const Triangles& triangles)
{
  // Counted per chunk of source faces, then made side by side in face order.
  const int chunks = (source_faces + kChunk - 1) / kChunk;
  std::vector<int> chunk_first(static_cast<std::size_t>(chunks) + 1, 0);
  ForEachChunk(source_faces,
               [&](int c, int begin, int end)
               {
                 int count = 0, vi[2][3];
                 for (int f = begin; f < end; f++)
                   count += triangles.Corners(f, vi);
                 chunk_first[static_cast<std::size_t>(c) + 1] = count;
               });
  std::partial_sum(chunk_first.begin(), chunk_first.end(), chunk_first.begin());
  const int first = m_face_count;
  const int added = chunk_first.back();
  // Listed first and made afterwards, so that the cells' ranges are gone before the faces
  // take their room.
  const auto for_each_triangle = [&](const auto& visit)
  {
    ForEachChunk(source_faces,
                 [&](int c, int begin, int end)
                 {
                   int at = chunk_first[static_cast<std::size_t>(c)];
                   int vi[2][3];
                   for (int f = begin; f < end; f++)
                   {
                     const int count = triangles.Corners(f, vi);
                     for (int t = 0; t < count; t++, at++)
                     {
                       const ON_2fPoint tc[3] = {triangles.m_tc[vi[t][0]], triangles.m_tc[vi[t][1]],
                                                 triangles.m_tc[vi[t][2]]};
                       visit(f, vi[t], tc, at);
                     }
                   }
                 });
  };
  bool bTree = false;
  if (m_cells > 0)
  {
    std::unique_ptr<CCellRect[]> ranges(new CCellRect[static_cast<std::size_t>(added)]);
    for_each_triangle([&](int, const int*, const ON_2fPoint* tc, int at)
                      { ranges[static_cast<std::size_t>(at)] = CellRectOf(tc); });
    // The entries the lists would hold, counted before any is made.
    std::uint64_t entries = m_entries;
    for (int k = 0; k < added; k++)
      entries += ranges[static_cast<std::size_t>(k)].Blocks(kGridBlock);
    bTree = m_tree || m_search == EFaceSearch::tree ||
            (m_search == EFaceSearch::automatic &&
             entries > kTreeEntriesPerFace * static_cast<std::uint64_t>(first + added) + kTreeEntriesAllowed);
    if (!bTree && entries > UINT32_MAX) throw std::bad_alloc(); // beyond the lists' 32-bit offsets
    if (bTree)
    {
      // The tree is built once the faces are made; it needs every face's cells.
      if (m_block_first) m_tree_rects = ListedRects();
      ClearLists();
      m_tree_rects.resize(static_cast<std::size_t>(first), CCellRect{0, 0, 1, 0});
      m_tree_rects.insert(m_tree_rects.end(), ranges.get(), ranges.get() + added);
    }
    else if (!ListInBlocks(first, added, ranges.get()))
      m_bFailed = true;
  }
  std::unique_ptr<CFace, CFreeFaces> faces(
      static_cast<CFace*>(::operator new(sizeof(CFace) * (static_cast<std::size_t>(first) + added))));
  if (first > 0) std::memcpy(static_cast<void*>(faces.get()), m_faces.get(), sizeof(CFace) * first);
  const ON_3fPoint* vertices = triangles.m_mesh.m_V.Array();
  for_each_triangle(
      [&](int f, const int* vi, const ON_2fPoint* tc, int at)
      {
        const ON_3fPoint pt[3] = {vertices[vi[0]], vertices[vi[1]], vertices[vi[2]]};
        new (faces.get() + first + at) CFace(tc, pt, triangles.Normal(f, vi));
      });
  m_faces = std::move(faces);
  m_face_count = first + added;
  if (!bTree) return;
  m_tree = CFaceTree::Build(m_faces.get(), m_tree_rects.data(), m_face_count,
                            {m_min.x, m_min.y, m_cells_per_u, m_cells_per_v});
  if (!m_tree) throw std::bad_alloc();
}

std::vector<CCellRect> CMesh::ListedRects() const
{
  std::vector<CCellRect> rects(static_cast<std::size_t>(m_face_count), CCellRect{0, 0, 1, 0});
  for (int j = 0; j < m_cells; j++)
    for (int i = 0; i < m_cells; i++)
      for (const CFace* face : Cell(static_cast<std::size_t>(i) + static_cast<std::size_t>(m_cells) * j))
      {
        CCellRect& rect = rects[static_cast<std::size_t>(face - m_faces.get())];
        const auto ui = static_cast<std::uint16_t>(i), uj = static_cast<std::uint16_t>(j);
        rect = rect.IsEmpty() ? CCellRect{ui, ui, uj, uj}
                              : CCellRect{std::min(rect.m_i0, ui), std::max(rect.m_i1, ui),
                                          std::min(rect.m_j0, uj), std::max(rect.m_j1, uj)};
      }
  return rects;
}

void CMesh::ClearLists()
{
  m_block_first.reset();
  m_rows.clear();
  m_narrow.reset();
  m_wide.reset();
  m_entries = 0;
}

CCellRect CMesh::CellRectOf(const ON_2fPoint tc[3]) const
{
  ON_2dPoint bmin, bmax;
  CFace::GetTextureBBox(tc, bmin, bmax);
  const CCellRange iu =
      CellRange((bmin.x - m_min.x) * m_cells_per_u, (bmax.x - m_min.x) * m_cells_per_u, m_cells);
  const CCellRange jv =
      CellRange((bmin.y - m_min.y) * m_cells_per_v, (bmax.y - m_min.y) * m_cells_per_v, m_cells);
  if (iu.first > iu.last || jv.first > jv.last) return {0, 0, 1, 0};
  return {static_cast<std::uint16_t>(iu.first), static_cast<std::uint16_t>(iu.last),
          static_cast<std::uint16_t>(jv.first), static_cast<std::uint16_t>(jv.last)};
}

CCellFaces CMesh::Cell(std::size_t k) const
{
  if (!m_block_first) return {};
  const std::size_t cells = static_cast<std::size_t>(m_cells);
  return RowCell(Row(static_cast<int>(k / cells)), static_cast<int>(k % cells));
}

int CCellFaces::Count() const
{
  int count = 0;
  for (std::uint32_t k = Listed(m_begin); k < m_end; k = Listed(k + 1))
    count++;
  return count;
}

bool CCellFaces::Lists(const CFace* face) const
{
  for (const CFace* listed : *this)
    if (listed == face) return true;
  return false;
}

namespace
{
// The mask of a block's cells li0..li1 x lj0..lj1 (local to the block, inclusive).
CBlockMask BlockMask(int li0, int li1, int lj0, int lj1)
{
  const auto row = static_cast<CBlockMask>(((CBlockMask(1) << (li1 - li0 + 1)) - 1) << li0);
  CBlockMask mask = 0;
  for (int lj = lj0; lj <= lj1; lj++)
    mask = static_cast<CBlockMask>(mask | (row << (kGridBlock * lj)));
  return mask;
}
} // namespace

bool CMesh::ListInBlocks(int first, int added, const CCellRect* ranges)
{
  try
  {
    const int blocks = Blocks();
    const std::size_t row_size = static_cast<std::size_t>(blocks) + 1;
    const int threads = RhinoPoolThreads();
    const CRowBands bands{blocks, threads == 1 ? 1 : std::min(blocks, 4 * threads)};
    std::vector<int> band_of_row(static_cast<std::size_t>(blocks));
    for (int b = 0; b < bands.m_bands; b++)
      for (int r = bands.First(b); r < bands.First(b + 1); r++)
        band_of_row[static_cast<std::size_t>(r)] = b;

    // The new faces of each band's block rows, in face order: counted per chunk and band,
    // then placed band after band, chunk after chunk.
    const int chunks = (added + kChunk - 1) / kChunk;
    const std::size_t nb = static_cast<std::size_t>(bands.m_bands);
    std::vector<std::size_t> at(static_cast<std::size_t>(chunks) * nb, 0);
    // Calls visit(the chunk's slot of band b, face) for each band b that a new face meets.
    const auto for_each_band_met = [&](const auto& visit)
    {
      ForEachChunk(added,
                   [&](int c, int begin, int end)
                   {
                     std::size_t* slots = at.data() + static_cast<std::size_t>(c) * nb;
                     for (int f = begin; f < end; f++)
                       if (ranges[f].m_j0 <= ranges[f].m_j1)
                         for (int b = band_of_row[ranges[f].m_j0 / kGridBlock];
                              b <= band_of_row[ranges[f].m_j1 / kGridBlock]; b++)
                           visit(slots[b], static_cast<std::uint32_t>(first + f));
                   });
    };
    for_each_band_met([](std::size_t& count, std::uint32_t) { count++; });
    std::vector<std::size_t> band_faces_first(nb + 1, 0);
    std::size_t running = 0;
    for (std::size_t b = 0; b < nb; b++)
    {
      band_faces_first[b] = running;
      for (std::size_t c = 0; c < static_cast<std::size_t>(chunks); c++)
      {
        const std::size_t count = at[c * nb + b];
        at[c * nb + b] = running;
        running += count;
      }
    }
    band_faces_first[nb] = running;
    std::unique_ptr<std::uint32_t[]> band_faces(new std::uint32_t[running]);
    for_each_band_met([&](std::size_t& cursor, std::uint32_t f) { band_faces[cursor++] = f; });

    // Per band: each block's count (the entries held, then the new faces) at its offset's
    // place + 1, each block row's lowest and highest face, and the band's narrow and wide
    // totals.
    std::unique_ptr<std::uint32_t[]> block_first(
        new std::uint32_t[row_size * static_cast<std::size_t>(blocks)]);
    std::vector<CRowLists> rows(static_cast<std::size_t>(blocks));
    std::vector<std::size_t> narrow_first(nb + 1, 0), wide_first(nb + 1, 0);
    const bool bHeld = static_cast<bool>(m_block_first);
    const auto for_each_band = [&](const auto& body)
    {
      tbb::parallel_for(tbb::blocked_range<int>(0, bands.m_bands, 1),
                        [&](const tbb::blocked_range<int>& r)
                        {
                          for (int b = r.begin(); b < r.end(); b++)
                            body(b, bands.First(b), bands.First(b + 1));
                        });
    };
    // Calls visit(block row r, block c, face, mask) for the entries held in the band's
    // block rows, then for the band's new faces, each block's in face order.
    const auto for_each_entry = [&](int b, int r0, int r1, const auto& visit)
    {
      for (int r = r0; bHeld && r < r1; r++)
      {
        const CGridRow row = Row(r * kGridBlock);
        for (int c = 0; c < blocks; c++)
        {
          const CCellFaces block = RowCell(row, c * kGridBlock);
          for (std::uint32_t k = block.m_begin; k < block.m_end; k++)
            visit(r, c, static_cast<std::uint32_t>(block.Face(k) - m_faces.get()), block.Mask(k));
        }
      }
      for (std::size_t n = band_faces_first[b]; n < band_faces_first[b + 1]; n++)
      {
        const std::uint32_t f = band_faces[n];
        const CCellRect& range = ranges[f - first];
        for (int r = std::max<int>(range.m_j0 / kGridBlock, r0);
             r <= std::min<int>(range.m_j1 / kGridBlock, r1 - 1); r++)
        {
          const int lj0 = std::max(range.m_j0 - r * kGridBlock, 0);
          const int lj1 = std::min(range.m_j1 - r * kGridBlock, kGridBlock - 1);
          for (int c = range.m_i0 / kGridBlock; c <= range.m_i1 / kGridBlock; c++)
          {
            const int li0 = std::max(range.m_i0 - c * kGridBlock, 0);
            const int li1 = std::min(range.m_i1 - c * kGridBlock, kGridBlock - 1);
            visit(r, c, f, BlockMask(li0, li1, lj0, lj1));
          }
        }
      }
    };
    std::vector<std::uint32_t> lowest(static_cast<std::size_t>(blocks)),
        highest(static_cast<std::size_t>(blocks));
    for_each_band(
        [&](int b, int r0, int r1)
        {
          for (int r = r0; r < r1; r++)
          {
            std::fill_n(block_first.get() + row_size * r, row_size, 0);
            lowest[static_cast<std::size_t>(r)] = UINT32_MAX;
            highest[static_cast<std::size_t>(r)] = 0;
          }
          for_each_entry(b, r0, r1,
                         [&](int r, int c, std::uint32_t f, CBlockMask)
                         {
                           block_first[row_size * r + c + 1]++;
                           lowest[static_cast<std::size_t>(r)] =
                               std::min(lowest[static_cast<std::size_t>(r)], f);
                           highest[static_cast<std::size_t>(r)] =
                               std::max(highest[static_cast<std::size_t>(r)], f);
                         });
          std::size_t narrow = 0, wide = 0;
          for (int r = r0; r < r1; r++)
          {
            CRowLists& row = rows[static_cast<std::size_t>(r)];
            const std::uint32_t* counts = block_first.get() + row_size * r;
            const std::size_t total = std::accumulate(counts + 1, counts + row_size, std::size_t(0));
            row.m_bNarrow =
                total == 0 ||
                highest[static_cast<std::size_t>(r)] - lowest[static_cast<std::size_t>(r)] <= UINT16_MAX;
            row.m_base = total == 0 ? 0 : lowest[static_cast<std::size_t>(r)];
            (row.m_bNarrow ? narrow : wide) += total;
          }
          narrow_first[static_cast<std::size_t>(b) + 1] = narrow;
          wide_first[static_cast<std::size_t>(b) + 1] = wide;
        });
    std::partial_sum(narrow_first.begin(), narrow_first.end(), narrow_first.begin());
    std::partial_sum(wide_first.begin(), wide_first.end(), wide_first.begin());
    const std::size_t narrow_count = narrow_first.back();
    if (narrow_count > UINT32_MAX || wide_first.back() > UINT32_MAX) return false;
    std::unique_ptr<CNarrowEntry[]> narrow(new CNarrowEntry[narrow_count]);
    std::unique_ptr<CWideEntry[]> wide(new CWideEntry[wide_first.back()]);

    // Per band: the counts become offsets, each block's at its place + 1, where it serves
    // as the cursor that the block's entries are placed at; it ends as the block's end,
    // which is the next block's offset.
    for_each_band(
        [&](int b, int r0, int r1)
        {
          std::size_t next_narrow = narrow_first[static_cast<std::size_t>(b)];
          std::size_t next_wide = wide_first[static_cast<std::size_t>(b)];
          for (int r = r0; r < r1; r++)
          {
            std::size_t& next = rows[static_cast<std::size_t>(r)].m_bNarrow ? next_narrow : next_wide;
            std::uint32_t* offsets = block_first.get() + row_size * r;
            offsets[0] = static_cast<std::uint32_t>(next);
            for (std::size_t c = 1; c < row_size; c++)
            {
              const std::uint32_t count = offsets[c];
              offsets[c] = static_cast<std::uint32_t>(next);
              next += count;
            }
          }
          for_each_entry(b, r0, r1,
                         [&](int r, int c, std::uint32_t f, CBlockMask mask)
                         {
                           const CRowLists& row = rows[static_cast<std::size_t>(r)];
                           std::uint32_t& cursor = block_first[row_size * r + c + 1];
                           if (row.m_bNarrow)
                             narrow[cursor++] = {static_cast<std::uint16_t>(f - row.m_base), mask};
                           else
                             wide[cursor++] = {f, mask};
                         });
        });
    m_block_first = std::move(block_first);
    m_rows = std::move(rows);
    m_narrow = std::move(narrow);
    m_wide = std::move(wide);
    m_entries = narrow_count + wide_first.back();
    return true;
  }
  catch (const std::bad_alloc&)
  {
    ClearLists();
    return false;
  }
}

namespace
{
std::unique_ptr<CMesh> NewGridOver(const ON_Mesh& mesh, int faces, EFaceSearch search)
{
  // The region is the original's; a copy carries the same.
  const ON_2dPoint min(mesh.m_packed_tex_domain[0].Min(), mesh.m_packed_tex_domain[1].Min());
  const ON_2dPoint max(mesh.m_packed_tex_domain[0].Max(), mesh.m_packed_tex_domain[1].Max());
  const float root = std::sqrt(static_cast<float>(faces));
  const int cells = static_cast<int>(std::ceil(3.0 * root));
  return std::make_unique<CMesh>(min, max, cells, search);
}

// A tile's grid: over [0,1]^2, with the cells NewGridOver gives `faces` faces.
std::unique_ptr<CMesh> NewTileGrid(int faces, EFaceSearch search)
{
  const float root = std::sqrt(static_cast<float>(faces));
  return std::make_unique<CMesh>(ON_2dPoint(0, 0), ON_2dPoint(1, 1), static_cast<int>(std::ceil(3.0 * root)),
                                 search);
}

// `tc` less the tile's lower corner, so that the tile's square lies on [0,1]^2 (exact in
// single precision for points in the tile).
ON_2fPointArray TileCoordinates(const ON_2fPointArray& tc, int udim_tile)
{
  int u0 = 0, v0 = 0;
  UdimTileOrigin(udim_tile, u0, v0);
  ON_2fPointArray shifted;
  for (const ON_2fPoint& point : tc)
    shifted.Append(ON_2fPoint(point.x - static_cast<float>(u0), point.y - static_cast<float>(v0)));
  return shifted;
}
} // namespace

const ON_2fPointArray& TextureSpaceCoordinates(const ON_Mesh& mesh, ON_2fPointArray& computed)
{
  // What TextureSpaceCopy would give the copy, without the copy: its quad split drops the
  // coordinates' tag (so a lazy mapping keeps them only without quads), and where the
  // mapping fails the copy keeps the mesh's own.
  ON_TextureMapping mapping;
  mapping.SetSurfaceParameterMapping();
  const bool bOwn = (mesh.QuadCount() == 0 && mesh.HasTextureCoordinatesOf(mapping, nullptr)) ||
                    !mesh.EvaluateTextureCoordinates(mapping, nullptr, computed);
  return bOwn ? mesh.m_T : computed;
}

std::unique_ptr<CMesh> NewTextureSpaceGrid(const ON_Mesh& mesh, EFaceSearch search, int udim_tile)
{
  ON_2fPointArray computed;
  const ON_2fPointArray& tc = TextureSpaceCoordinates(mesh, computed);
  if (!IsUdimTile(udim_tile))
  {
    auto grid = NewGridOver(mesh, mesh.FaceCount() + mesh.QuadCount(), search);
    grid->AddTextureSpaceFaces(mesh, tc);
    return grid;
  }
  auto grid = NewTileGrid(mesh.FaceCount() + mesh.QuadCount(), search);
  grid->AddTextureSpaceFaces(mesh, TileCoordinates(tc, udim_tile));
  return grid;
}

ON_Mesh TextureSpaceCopy(const ON_Mesh& mesh)
{
  ON_Mesh copy(mesh);
  ON_TextureMapping mapping;
  mapping.SetSurfaceParameterMapping();
  copy.ConvertQuadsToTriangles();
  copy.SetTextureCoordinates(mapping, nullptr, true);
  copy.ComputeFaceNormals();
  return copy;
}

std::unique_ptr<CMesh> NewGridOfTextureSpaceCopy(const ON_Mesh& copy, EFaceSearch search, int udim_tile)
{
  if (!IsUdimTile(udim_tile))
  {
    auto grid = NewGridOver(copy, copy.FaceCount(), search);
    grid->AddMesh(&copy);
    return grid;
  }
  auto grid = NewTileGrid(copy.FaceCount(), search);
  grid->AddMesh(copy, TileCoordinates(copy.m_T, udim_tile));
  return grid;
}

std::string CMesh::Error() const
{
  if (!m_bFailed) return {};
  return "out of memory for the texture-space face search of a mesh (" + std::to_string(m_tried_faces) +
         " faces)";
}

std::string CTextureSpaceGrids::Error() const
{
  for (const auto& grid : m_grids)
    if (grid->Failed()) return grid->Error();
  return {};
}

CTextureSpaceGrids::CTextureSpaceGrids(const ON_SimpleArray<const ON_Mesh*>& meshes, int udim_tile)
{
  for (const ON_Mesh* mesh : meshes)
  {
    if (!mesh) continue;
    m_grids.push_back(NewTextureSpaceGrid(*mesh, EFaceSearch::automatic, udim_tile));
    m_list.Append(m_grids.back().get());
  }
}

CRasterFaceSearch::CRasterFaceSearch(const ON_SimpleArray<CMesh*>& grids, int width, int height)
    : m_du(1.0f / static_cast<float>(width)), m_dv(1.0f / static_cast<float>(height))
{
  for (const CMesh* grid : grids)
    if (grid) m_grids.push_back(grid);
  m_rows.resize(m_grids.size());
  m_tree_rows.assign(m_grids.size(), -1);
  m_columns.reserve(static_cast<std::size_t>(std::max(width, 0)) * m_grids.size());
  for (int x = 0; x < width; x++)
    for (const CMesh* grid : m_grids)
      m_columns.push_back(grid->ColumnAt(static_cast<float>(x) * m_du));
}

void CRasterFaceSearch::StartRow(int y)
{
  m_v = static_cast<float>(y) * m_dv;
  m_last = nullptr;
  for (std::size_t g = 0; g < m_grids.size(); g++)
  {
    m_rows[g] = m_grids[g]->RowAt(m_v);
    if (m_grids[g]->Tree()) m_tree_rows[g] = m_grids[g]->RowIndexAt(m_v);
  }
}
