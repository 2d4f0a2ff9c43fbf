#include "geometry/FaceGrid.h"

#include "host/opennurbs/ON_TextureMapping.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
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

CMesh::CMesh(const ON_2dPoint& min, const ON_2dPoint& max, int cells)
    : m_min(min), m_max(max), m_cells(cells > 0 ? cells : 0),
      m_cells_per_u((1.0 / (max.x - min.x)) * static_cast<float>(m_cells)),
      m_cells_per_v((1.0 / (max.y - min.y)) * static_cast<float>(m_cells))
{
  if (m_cells > 0 && !ListInCells()) m_cells = 0;
}

CMesh::~CMesh()
{
  m_blocks.clear();
  m_cell_first.clear();
  m_cell_faces.clear();
}

void CMesh::AddMesh(const ON_Mesh* mesh)
{
  if (!mesh) return;
  const int first = m_faces.Count();
  const int face_count = mesh->FaceCount();
  const int vertex_count = mesh->m_V.Count();
  const int tc_count = mesh->m_T.Count();
  const bool bNormals = mesh->m_FN.Count() == face_count;
  // Sized once, so that the faces never move.
  std::vector<CFace>& block = m_blocks.emplace_back();
  block.reserve(static_cast<std::size_t>(std::max(face_count, 0)));
  for (int f = 0; f < face_count; f++)
  {
    const ON_MeshFace& mf = mesh->m_F[f];
    ON_2fPoint tc[3];
    ON_3fPoint pt[3];
    bool bInside = true;
    for (int k = 0; k < 3 && bInside; k++)
    {
      const int n = mf.vi[k];
      bInside = n >= 0 && n < vertex_count && n < tc_count;
      if (!bInside) break;
      pt[k] = mesh->m_V[n];
      tc[k] = mesh->m_T[n];
    }
    if (bInside) block.emplace_back(tc, pt, bNormals ? mesh->m_FN[f] : ON_3fVector(0, 0, 0));
  }
  m_faces.Reserve(first + static_cast<int>(block.size()));
  for (const CFace& face : block)
    m_faces.Append(&face);
  if (m_cells > 0 && !ListInCells()) m_cells = 0;
}

template <class F> void CMesh::ForEachCell(const CFace* face, F&& visit) const
{
  ON_2dPoint bmin, bmax;
  face->GetTextureBBox(bmin, bmax);
  const CCellRange iu =
      CellRange((bmin.x - m_min.x) * m_cells_per_u, (bmax.x - m_min.x) * m_cells_per_u, m_cells);
  const CCellRange jv =
      CellRange((bmin.y - m_min.y) * m_cells_per_v, (bmax.y - m_min.y) * m_cells_per_v, m_cells);
  for (int j = jv.first; j <= jv.last; j++)
    for (int i = iu.first; i <= iu.last; i++)
      visit(i + static_cast<std::size_t>(m_cells) * j);
}

bool CMesh::ListInCells()
{
  try
  {
    // Counted per cell, turned into each cell's start, then each cell's faces placed in face
    // order: the starts move to the ends, which are the next cells' starts.
    const std::size_t cell_count = static_cast<std::size_t>(m_cells) * static_cast<std::size_t>(m_cells);
    std::vector<std::uint32_t> first(cell_count + 1, 0);
    for (const CFace* face : m_faces)
      ForEachCell(face, [&](std::size_t k) { first[k]++; });
    std::size_t total = 0;
    for (std::size_t k = 0; k <= cell_count; k++)
    {
      const std::size_t count = first[k];
      first[k] = static_cast<std::uint32_t>(total);
      total += count;
      if (total > UINT32_MAX) return false;
    }
    std::vector<const CFace*> faces(total);
    for (const CFace* face : m_faces)
      ForEachCell(face, [&](std::size_t k) { faces[first[k]++] = face; });
    for (std::size_t k = cell_count; k > 0; k--)
      first[k] = first[k - 1];
    first[0] = 0;
    m_cell_first = std::move(first);
    m_cell_faces = std::move(faces);
    return true;
  }
  catch (const std::bad_alloc&)
  {
    m_cell_first.clear();
    m_cell_faces.clear();
    return false;
  }
}

std::unique_ptr<CMesh> NewTextureSpaceGrid(const ON_Mesh& mesh)
{
  return NewGridOfTextureSpaceCopy(TextureSpaceCopy(mesh));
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

std::unique_ptr<CMesh> NewGridOfTextureSpaceCopy(const ON_Mesh& copy)
{
  // The region is the original's; the copy carries the same.
  const ON_2dPoint min(copy.m_packed_tex_domain[0].Min(), copy.m_packed_tex_domain[1].Min());
  const ON_2dPoint max(copy.m_packed_tex_domain[0].Max(), copy.m_packed_tex_domain[1].Max());
  const float root = std::sqrt(static_cast<float>(copy.FaceCount()));
  const int cells = static_cast<int>(std::ceil(3.0 * root));
  auto grid = std::make_unique<CMesh>(min, max, cells);
  grid->AddMesh(&copy);
  return grid;
}

CTextureSpaceGrids::CTextureSpaceGrids(const ON_SimpleArray<const ON_Mesh*>& meshes)
{
  for (const ON_Mesh* mesh : meshes)
  {
    if (!mesh) continue;
    m_grids.push_back(NewTextureSpaceGrid(*mesh));
    m_list.Append(m_grids.back().get());
  }
}

CRasterFaceSearch::CRasterFaceSearch(const ON_SimpleArray<CMesh*>& grids, int width, int height)
    : m_du(1.0f / static_cast<float>(width)), m_dv(1.0f / static_cast<float>(height))
{
  for (const CMesh* grid : grids)
    if (grid) m_grids.push_back(grid);
  m_rows.resize(m_grids.size());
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
    m_rows[g] = m_grids[g]->RowAt(m_v);
}
