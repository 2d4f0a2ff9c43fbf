#include "transfer/TransferBaker.h"

#include "baking/BakeDrawing.h"
#include "baking/TextureBaker.h"
#include "geometry/EdgePadding.h"
#include "geometry/FaceGrid.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/RhinoTangentFrames.h"
#include "transfer/TransferScene.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace
{
// A target mesh as the pixel loop reads it: the texture-space copy the grid is made of,
// with its frames, and the cage's points for the same corners when there is a cage.
struct CTargetMesh
{
  ON_Mesh m_copy;
  std::vector<ON_3fVector> m_normals;
  std::vector<CTangent> m_tangents; // per corner
  ON_Mesh m_cage;                   // empty without a cage object
  std::unique_ptr<CMesh> m_grid;
};

// Keeps the faces of `mesh` whose first three indices lie inside `count` vertices.
void KeepFacesInside(ON_Mesh& mesh, int count)
{
  ON_SimpleArray<ON_MeshFace> faces;
  for (const ON_MeshFace& face : mesh.m_F)
    if (face.vi[0] >= 0 && face.vi[1] >= 0 && face.vi[2] >= 0 && face.vi[0] < count && face.vi[1] < count &&
        face.vi[2] < count)
      faces.Append(face);
  mesh.m_F = faces;
  mesh.m_FN.Empty();
  mesh.InvalidateCaches();
}

bool SameTopology(const ON_Mesh& a, const ON_Mesh& b)
{
  if (a.VertexCount() != b.VertexCount() || a.FaceCount() != b.FaceCount()) return false;
  for (int f = 0; f < a.FaceCount(); f++)
    for (int k = 0; k < 4; k++)
      if (a.m_F[f].vi[k] != b.m_F[f].vi[k]) return false;
  return true;
}

ON_3dPoint Widen(const ON_3fPoint& p)
{
  return {p.x, p.y, p.z};
}

double BoxDiagonal(const std::vector<CTargetMesh>& meshes)
{
  bool bEmpty = true;
  ON_3dPoint min, max;
  for (const CTargetMesh& mesh : meshes)
    for (const ON_3fPoint& p : mesh.m_copy.m_V)
    {
      if (bEmpty) min = max = Widen(p);
      min = {std::min(min.x, double(p.x)), std::min(min.y, double(p.y)), std::min(min.z, double(p.z))};
      max = {std::max(max.x, double(p.x)), std::max(max.y, double(p.y)), std::max(max.z, double(p.z))};
      bEmpty = false;
    }
  return bEmpty ? 0.0 : min.DistanceTo(max);
}

// One covered pixel on its way through the loop.
struct CSample
{
  int m_x;
  const CTargetMesh* m_mesh;
  int m_face;
  double m_w[3]; // corner weights
  ON_3dPoint m_point;
  ON_3dVector m_normal; // unit
  double m_to_surface;  // distance along the ray from its start to the target point
};

// Some unit vector perpendicular to unit `n`.
ON_3dVector Perpendicular(const ON_3dVector& n)
{
  ON_3dVector p = std::fabs(n.x) < 0.9 ? ON_CrossProduct(n, ON_3dVector(1, 0, 0))
                                       : ON_CrossProduct(n, ON_3dVector(0, 1, 0));
  p.Unitize();
  return p;
}

// The fixed sequence of the occlusion rays: the Hammersley points of `count`, turned by a
// hash of the pixel (the same for every run), so that neighbouring pixels do not share
// their pattern.
double RadicalInverse(std::uint32_t i)
{
  i = (i << 16) | (i >> 16);
  i = ((i & 0x55555555u) << 1) | ((i & 0xAAAAAAAAu) >> 1);
  i = ((i & 0x33333333u) << 2) | ((i & 0xCCCCCCCCu) >> 2);
  i = ((i & 0x0F0F0F0Fu) << 4) | ((i & 0xF0F0F0F0u) >> 4);
  i = ((i & 0x00FF00FFu) << 8) | ((i & 0xFF00FF00u) >> 8);
  return i * (1.0 / 4294967296.0);
}

double PixelHash(int x, int y, std::uint32_t salt)
{
  std::uint32_t h =
      static_cast<std::uint32_t>(x) * 0x8DA6B343u ^ static_cast<std::uint32_t>(y) * 0xD8163841u ^ salt;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h * (1.0 / 4294967296.0);
}

// A normal's component as a colour, 0.5 c + 0.5. A component within 1e-5 of zero (far below
// one level, the rounding noise of a normal compared with itself) is taken as zero, so that
// it lands on 128 and not on either side of the tie at 127.5.
float Encode(double component)
{
  return static_cast<float>(0.5 * (std::fabs(component) < 1e-5 ? 0.0 : component) + 0.5);
}

void Store(unsigned char* pixel, float red, float green, float blue)
{
  pixel[0] = CRhinoUiDib::ToByte(red);
  pixel[1] = CRhinoUiDib::ToByte(green);
  pixel[2] = CRhinoUiDib::ToByte(blue);
}
} // namespace

CTransferBaker::CTransferBaker(int width, int height, const CRhinoObject* target,
                               std::vector<const CRhinoObject*> sources, const CRhinoObject* cage,
                               CTransferOptions options)
    : m_width(width), m_height(height), m_target(target), m_sources(std::move(sources)), m_cage(cage),
      m_options(std::move(options))
{
}

CTransferResult CTransferBaker::Bake(CRhinoDib& bitmap) const
{
  const auto start = std::chrono::steady_clock::now();
  CTransferResult result;
  const auto fail = [&result](std::string error)
  {
    result.m_error = std::move(error);
    return result;
  };
  if (m_width < 1 || m_height < 1) return fail("the image size must be at least 1 x 1 pixels");

  // The target: texture-space copies with their frames and grids.
  ON_SimpleArray<const ON_Mesh*> target_meshes, cage_meshes;
  if (!m_target || m_target->GetMeshes(ON::default_mesh, target_meshes) == 0)
    return fail("the target has no mesh");
  if (m_cage && (m_cage->GetMeshes(ON::default_mesh, cage_meshes) != target_meshes.Count()))
    return fail("the cage object does not have the target's topology");
  std::vector<CTargetMesh> targets(static_cast<std::size_t>(target_meshes.Count()));
  for (int i = 0; i < target_meshes.Count(); i++)
  {
    const ON_Mesh* mesh = target_meshes[i];
    if (!mesh || !mesh->HasSurfaceParameters()) return fail("the target has no texture coordinates");
    CTargetMesh& target = targets[i];
    target.m_copy = TextureSpaceCopy(*mesh);
    KeepFacesInside(target.m_copy, target.m_copy.VertexCount());
    if (m_cage)
    {
      if (!cage_meshes[i] || !SameTopology(*mesh, *cage_meshes[i]))
        return fail("the cage object does not have the target's topology");
      target.m_cage = *cage_meshes[i];
      target.m_cage.ConvertQuadsToTriangles();
      KeepFacesInside(target.m_cage, target.m_cage.VertexCount());
    }
    target.m_normals = SmoothVertexNormals(target.m_copy);
    target.m_tangents = MikkTangents(target.m_copy, target.m_normals);
    if (target.m_tangents.empty()) return fail("the target has no texture coordinates");
    target.m_grid = NewGridOfTextureSpaceCopy(target.m_copy);
    assert(target.m_grid->FaceCount() == target.m_copy.FaceCount());
  }

  // The sources: one scene of their render meshes, and for the appearance the texture
  // sources a diffuse bake of each would use.
  const auto scene_start = std::chrono::steady_clock::now();
  CTransferScene scene(m_options.m_device_config.c_str());
  int source_meshes = 0;
  for (std::size_t s = 0; s < m_sources.size(); s++)
  {
    ON_SimpleArray<const ON_Mesh*> meshes;
    if (m_sources[s]) m_sources[s]->GetMeshes(ON::render_mesh, meshes);
    for (const ON_Mesh* mesh : meshes)
      if (mesh && mesh->FaceCount() > 0)
      {
        scene.AddMesh(*mesh, static_cast<int>(s));
        source_meshes++;
      }
  }
  if (source_meshes == 0) return fail("the sources have no render mesh");
  std::string error;
  if (!scene.Commit(error)) return fail(error);
  result.m_scene_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - scene_start).count();
  std::vector<std::unique_ptr<CBakeDrawing>> appearances;
  if (m_options.m_map == ETransferMap::appearance)
    for (const CRhinoObject* source : m_sources)
      appearances.push_back(source ? CDiffuseTextureBaker(1, 1, false, source).PrepareSources() : nullptr);

  if (!bitmap.CreateDib(m_width, m_height, 24, false))
    return fail("cannot make a " + std::to_string(m_width) + " x " + std::to_string(m_height) + " image");
  const bool bNormalMap = TransferMapRow(m_options.m_map).m_bNormalMap;
  for (int y = 0; y < m_height; y++)
    std::fill_n(bitmap.Row(y), CRhinoUiDib::BytesPerPixel * static_cast<std::size_t>(m_width),
                bNormalMap ? CRhinoUiDib::ToByte(0.5f) : 0);

  const double diagonal = BoxDiagonal(targets);
  const double front = CageDistance(m_options.m_front, diagonal);
  const double rear = CageDistance(m_options.m_rear, diagonal);
  const double ao_distance = m_options.m_ao_distance < 0.0 ? diagonal : m_options.m_ao_distance;
  const double epsilon = std::max(1e-5 * std::max(scene.Diagonal(), diagonal), 1e-9);
  const int samples = std::clamp(m_options.m_samples, 1, 4096);

  ON_SimpleArray<CMesh*> grids;
  for (CTargetMesh& target : targets)
    grids.Append(target.m_grid.get());
  CRasterFaceSearch search(grids, m_width, m_height);

  std::vector<unsigned char> hit_pixels(
      static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0);
  constexpr int kPacket = 16;
  std::array<CSample, kPacket> batch;
  std::array<ON_3dPoint, kPacket> origins;
  std::array<ON_3dVector, kPacket> directions;
  std::array<double, kPacket> fars;
  std::array<CTransferHit, kPacket> hits;
  std::array<CPixelQuery, kPacket> queries;
  std::array<CRhRdkColor, kPacket> colours;
  std::array<int, kPacket> members;

  // Colours the pixels of the batch from their hits.
  const auto shade = [&](unsigned char* row, int y, int count)
  {
    scene.Intersect(origins.data(), directions.data(), 0.0, fars.data(), hits.data(), count);
    std::array<CTransferSurface, kPacket> surfaces;
    for (int i = 0; i < count; i++)
      if (hits[i].m_bHit)
      {
        surfaces[i] = scene.SurfaceAt(hits[i]);
        result.m_hit++;
      }
    for (int i = 0; i < count; i++)
    {
      if (!hits[i].m_bHit) continue;
      const CSample& sample = batch[i];
      hit_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + sample.m_x] = 1;
      const CTransferSurface& surface = surfaces[i];
      unsigned char* pixel = row + CRhinoUiDib::BytesPerPixel * static_cast<std::size_t>(sample.m_x);
      switch (m_options.m_map)
      {
      case ETransferMap::normal_object:
        Store(pixel, Encode(surface.m_normal.x), Encode(surface.m_normal.y), Encode(surface.m_normal.z));
        break;
      case ETransferMap::normal_tangent:
      {
        ON_3dVector tangent(0, 0, 0);
        double w = 0.0;
        for (int k = 0; k < 3; k++)
        {
          const CTangent& t = sample.m_mesh->m_tangents[3 * sample.m_face + k];
          tangent = tangent + ON_3dVector(t.m_direction) * sample.m_w[k];
          w += t.m_w * sample.m_w[k];
        }
        ON_3dVector n = CTangentFrame(sample.m_normal, tangent, w).ToTangentSpace(surface.m_normal);
        if (!n.Unitize()) n = ON_3dVector(0, 0, 1);
        Store(pixel, Encode(n.x), Encode(m_options.m_bGreenDown ? -n.y : n.y), Encode(n.z));
        break;
      }
      case ETransferMap::height:
      {
        const double range = sample.m_to_surface + rear;
        const double value = range > 0.0 ? (sample.m_to_surface - hits[i].m_t + rear) / range : 0.5;
        Store(pixel, static_cast<float>(value), static_cast<float>(value), static_cast<float>(value));
        break;
      }
      case ETransferMap::ambient_occlusion:
      {
        // The hemisphere on the side the ray came from.
        ON_3dVector n = surface.m_face_normal;
        if (n * directions[i] > 0.0) n = -n;
        const ON_3dVector a = Perpendicular(n), b = ON_CrossProduct(n, a);
        const ON_3dPoint from = surface.m_point + n * epsilon;
        const double turn_u = PixelHash(sample.m_x, y, 0x9E3779B9u),
                     turn_v = PixelHash(sample.m_x, y, 0x7F4A7C15u);
        int escaped = 0;
        for (int k = 0; k < samples; k++)
        {
          const double u = std::fmod((k + 0.5) / samples + turn_u, 1.0);
          const double v = std::fmod(RadicalInverse(static_cast<std::uint32_t>(k)) + turn_v, 1.0);
          const double r = std::sqrt(u), phi = 2.0 * std::numbers::pi * v;
          const ON_3dVector d = a * (r * std::cos(phi)) + b * (r * std::sin(phi)) + n * std::sqrt(1.0 - u);
          if (!scene.Occluded(from, d, 0.0, ao_distance)) escaped++;
        }
        const float value = static_cast<float>(escaped) / static_cast<float>(samples);
        Store(pixel, value, value, value);
        break;
      }
      case ETransferMap::appearance:
        break;
      }
    }
    if (m_options.m_map != ETransferMap::appearance) return;
    // Each source object colours its own hits, through the same sources as its bake.
    for (std::size_t s = 0; s < appearances.size(); s++)
    {
      if (!appearances[s]) continue;
      int n = 0;
      for (int i = 0; i < count; i++)
        if (hits[i].m_bHit && scene.Owner(hits[i].m_mesh) == static_cast<int>(s))
        {
          queries[n] = {surfaces[i].m_point, surfaces[i].m_face_normal, surfaces[i].m_uvw};
          colours[n] = CRhRdkColor(0, 0, 0, 1);
          members[n++] = i;
        }
      if (n == 0) continue;
      appearances[s]->ColourPixels(queries.data(), colours.data(), static_cast<std::size_t>(n));
      for (int j = 0; j < n; j++)
        Store(row + CRhinoUiDib::BytesPerPixel * static_cast<std::size_t>(batch[members[j]].m_x),
              colours[j].FRed(), colours[j].FGreen(), colours[j].FBlue());
    }
  };

  RhinoApp().StatusBarProgressMeterStart(0, m_height, L"Transferring");
  for (int y = 0; y < m_height; y++)
  {
    search.StartRow(y);
    unsigned char* row = bitmap.Row(y);
    int count = 0;
    for (int x = 0; x < m_width; x++)
    {
      ON_2fVector st;
      const CFace* face = search.Find(x, st);
      if (!face) continue;
      result.m_covered++;
      CSample& sample = batch[count];
      sample.m_x = x;
      sample.m_mesh = nullptr;
      for (const CTargetMesh& target : targets)
      {
        const CFace* first = target.m_grid->FaceCount() > 0 ? target.m_grid->Face(0) : nullptr;
        if (first && face >= first && face < first + target.m_grid->FaceCount())
        {
          sample.m_mesh = &target;
          sample.m_face = static_cast<int>(face - first);
          break;
        }
      }
      assert(sample.m_mesh);
      const ON_Mesh& mesh = sample.m_mesh->m_copy;
      const int* vi = mesh.m_F[sample.m_face].vi;
      sample.m_w[0] = 1.0 - double(st.x) - double(st.y);
      sample.m_w[1] = st.x;
      sample.m_w[2] = st.y;
      sample.m_point = ON_3dPoint(0, 0, 0);
      sample.m_normal = ON_3dVector(0, 0, 0);
      for (int k = 0; k < 3; k++)
      {
        sample.m_point = sample.m_point + (Widen(mesh.m_V[vi[k]]) - ON_3dPoint(0, 0, 0)) * sample.m_w[k];
        sample.m_normal = sample.m_normal + ON_3dVector(sample.m_mesh->m_normals[vi[k]]) * sample.m_w[k];
      }
      if (!sample.m_normal.Unitize()) sample.m_normal = ON_3dVector(face->Normal());
      // The ray: from the offset surface, or from the cage object's point, back through
      // the target point and `rear` beyond it.
      ON_3dPoint origin = sample.m_point + sample.m_normal * front;
      sample.m_to_surface = front;
      if (sample.m_mesh->m_cage.VertexCount() > 0)
      {
        const int* ci = sample.m_mesh->m_cage.m_F[sample.m_face].vi;
        ON_3dPoint cage(0, 0, 0);
        for (int k = 0; k < 3; k++)
          cage = cage + (Widen(sample.m_mesh->m_cage.m_V[ci[k]]) - ON_3dPoint(0, 0, 0)) * sample.m_w[k];
        ON_3dVector inward = sample.m_point - cage;
        const double length = inward.Length();
        if (inward.Unitize())
        {
          origin = cage;
          directions[count] = inward;
          sample.m_to_surface = length;
        }
        else
        {
          origin = sample.m_point;
          directions[count] = -sample.m_normal;
          sample.m_to_surface = 0.0;
        }
      }
      else
        directions[count] = -sample.m_normal;
      origins[count] = origin;
      fars[count] = sample.m_to_surface + rear;
      if (++count == kPacket)
      {
        shade(row, y, count);
        count = 0;
      }
    }
    if (count > 0) shade(row, y, count);
    RhinoApp().StatusBarProgressMeterPos(y + 1);
  }
  RhinoApp().StatusBarProgressMeterEnd();
  if (m_options.m_padding != 0) PadImage(bitmap, hit_pixels, m_options.m_padding);

  result.m_bDone = true;
  result.m_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}
