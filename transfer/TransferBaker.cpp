#include "transfer/TransferBaker.h"

#include "baking/BakeChannel.h"
#include "baking/BakeDrawing.h"
#include "baking/ChannelAppearance.h"
#include "geometry/BakeFinish.h"
#include "geometry/FaceGrid.h"
#include "geometry/FiniteFaces.h"
#include "geometry/MeshCurvature.h"
#include "geometry/RowBands.h"
#include "geometry/SampleEvaluators.h"
#include "geometry/TexelWalk.h"
#include "geometry/UdimTiles.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoFloatImage.h"
#include "host/rhino/CRhinoMaterialTable.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/RhinoSrgb.h"
#include "host/rhino/RhinoTangentFrames.h"
#include "transfer/NormalCurvature.h"
#include "transfer/TransferScene.h"
#include "transfer/UvLayout.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <optional>
#include <string>

// The id map's colours: for each mesh of the scene, a colour per shell, and each triangle's
// shell (empty: every triangle is shell 0).
struct CIdColours
{
  std::vector<std::vector<std::array<float, 3>>> m_colours;
  std::vector<std::vector<int>> m_shells;
};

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

// A bounding box of points, empty at first.
struct CBox
{
  void Add(const ON_3dPoint& p)
  {
    if (m_bEmpty) m_min = m_max = p;
    m_min = {std::min(m_min.x, p.x), std::min(m_min.y, p.y), std::min(m_min.z, p.z)};
    m_max = {std::max(m_max.x, p.x), std::max(m_max.y, p.y), std::max(m_max.z, p.z)};
    m_bEmpty = false;
  }
  double Diagonal() const { return m_bEmpty ? 0.0 : m_min.DistanceTo(m_max); }
  // Whether every point a face of `mesh` uses lies within `margin` of the box.
  bool Holds(const ON_Mesh& mesh, double margin) const
  {
    for (const ON_MeshFace& face : mesh.m_F)
      for (int k = 0; k < 3; k++)
      {
        const ON_3dPoint p = Widen(mesh.m_V[face.vi[k]]);
        if (!(p.x >= m_min.x - margin && p.x <= m_max.x + margin && p.y >= m_min.y - margin &&
              p.y <= m_max.y + margin && p.z >= m_min.z - margin && p.z <= m_max.z + margin))
          return false;
      }
    return true;
  }

  bool m_bEmpty = true;
  ON_3dPoint m_min, m_max;
};

// The box of the target copies' usable points (those of the faces left out are not).
CBox TargetBox(const std::vector<CTargetMesh>& meshes)
{
  CBox box;
  for (const CTargetMesh& mesh : meshes)
    for (int i = 0; i < mesh.m_copy.VertexCount(); i++)
      if (IsUsableVertex(mesh.m_copy, i, kTransferMaxCoordinate)) box.Add(Widen(mesh.m_copy.m_V[i]));
  return box;
}

double BoxDiagonal(const std::vector<CTargetMesh>& meshes)
{
  return TargetBox(meshes).Diagonal();
}

std::string ObjectName(const CRhinoObject& object)
{
  return ON_wString(object.Attributes().m_name).ToUtf8();
}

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

// The half-angle of the cone thickness rays are cast in around the inverted normal, and its
// sin^2, the share of the cosine-weighted hemisphere's (sin^2 theta) range it takes.
constexpr double kThicknessConeDegrees = 10.0;
const double kThicknessConeSpread = std::pow(std::sin(kThicknessConeDegrees * std::numbers::pi / 180.0), 2);

// The fixed fan of a sample's secondary rays around unit `m_n` (`m_a`, `m_b` complete its frame),
// turned by a hash of the pixel and the sample.
struct CRayFan
{
  CRayFan(const ON_3dVector& n, int x, int y, int k)
      : m_n(n), m_a(Perpendicular(n)), m_b(ON_CrossProduct(n, m_a))
  {
    // Each sample of a pixel turns the sequence its own way; the first as a plain pixel.
    const std::uint32_t salt = static_cast<std::uint32_t>(k) * 0x632BE5ABu;
    m_turn_u = PixelHash(x, y, 0x9E3779B9u ^ salt);
    m_turn_v = PixelHash(x, y, 0x7F4A7C15u ^ salt);
  }
  // Ray `ray` of `count`: cosine-weighted within the cone whose sin^2 of its half-angle is
  // `spread` (1: the hemisphere), or spread evenly over the hemisphere when `bUniform`.
  ON_3dVector Direction(int ray, int count, double spread, bool bUniform) const
  {
    // Both terms lie in [0, 1), so their sum's fraction is exact without fmod.
    const auto fraction = [](double value) { return value >= 1.0 ? value - 1.0 : value; };
    const double u = fraction((ray + 0.5) / count + m_turn_u);
    const double v = fraction(RadicalInverse(static_cast<std::uint32_t>(ray)) + m_turn_v);
    const double r2 = bUniform ? u * (2.0 - u) : u * spread;
    const double r = std::sqrt(r2), phi = 2.0 * std::numbers::pi * v;
    return m_a * (r * std::cos(phi)) + m_b * (r * std::sin(phi)) +
           m_n * (bUniform ? 1.0 - u : std::sqrt(1.0 - r2));
  }

  ON_3dVector m_n, m_a, m_b;
  double m_turn_u, m_turn_v;
};

// The skew `map` gives at `texture_point`: its nearest pixel's red, 0 .. 1.
double SkewAt(const CRhinoDib& map, const ON_2fPoint& texture_point)
{
  const int x = std::clamp(static_cast<int>(std::floor(texture_point.x * map.Width())), 0, map.Width() - 1);
  const int y = std::clamp(static_cast<int>(std::floor(texture_point.y * map.Height())), 0, map.Height() - 1);
  return map.Row(y)[CRhinoUiDib::BytesPerPixel * static_cast<std::size_t>(x)] / 255.0;
}

// A normal's component as a colour, 0.5 c + 0.5. A component within 1e-5 of zero (far below
// one level, the rounding noise of a normal compared with itself) is taken as zero, so that
// it lands on 128 and not on either side of the tie at 127.5.
float Encode(double component)
{
  return static_cast<float>(0.5 * (std::fabs(component) < 1e-5 ? 0.0 : component) + 0.5);
}

// Rays cast at once: the covered pixels of a row go to the scene in packets of this many.
// The packets do not depend on how the rows are shared between threads.
constexpr int kPacket = CTransferRays::kSize;

// One covered sample on its way through the loop: its pixel and where it lies on the target.
struct CSample
{
  int m_x;
  int m_k; // the sample's number within its pixel
  const CFace* m_grid_face;
  const CTargetMesh* m_mesh;
  int m_face;    // m_grid_face's number in m_mesh
  double m_w[3]; // corner weights
  ON_2fPoint m_texture_point;
  ON_3dVector m_normal; // unit
  double m_to_surface;  // distance along the ray from its start to the target point
};

// One map's sums over a row: per pixel the first hit sample's value and the sum of all (3
// each; colours summed in linear light, encoded normals decoded), how many samples hit, and
// the pixels with a hit so far.
struct CMapSums
{
  std::vector<float> m_firsts;
  std::vector<float> m_sums;
  std::vector<int> m_counts;
  std::vector<float> m_votes; // EMean::vote: each hit sample's value, SamplesPerPixel() slots a pixel
  long long m_hit = 0;
};

// What one thread of the pixel loop works with: its face search, its copy of each source
// object's texture sources (appearance only; null for a null source), the packet on its
// way, each map's sums and the pixels it counted.
struct alignas(64) CRowState // a cache line of its own: the face search is written per pixel
{
  CRowState(const CTexelWalk& walk, std::size_t maps) : m_walk(walk), m_maps(maps) {}

  CTexelWalk::CRow m_walk;
  std::vector<std::unique_ptr<CBakeDrawing>> m_appearances;
  long long m_covered = 0;
  std::array<CSample, kPacket> m_samples;
  std::array<ON_3dPoint, kPacket> m_points;      // the samples' points on the target
  std::array<ON_3dVector, kPacket> m_directions; // [ray]: its direction, for the occlusion
  CTransferRays m_rays;
  CTransferRays m_occlusion_rays;       // one hit's occlusion rays, a packet at a time
  std::array<bool, kPacket> m_occluded; // [occlusion ray]: whether it met something
  std::array<CTransferHit, kPacket> m_hits;
  std::array<int, kPacket> m_hit_rays;              // the rays that hit, in order
  std::array<ON_3dVector, kPacket> m_normals;       // [hit]: the source's normal there
  std::vector<CTangentFrame> m_frames;              // [hit]: the target's frame there
  std::array<ON_3dVector, kPacket> m_tangents;      // [hit]: the target's tangent there
  std::array<double, kPacket> m_signs;              // [hit]: its bitangent sign
  std::array<CTransferSurface, kPacket> m_surfaces; // [hit]
  std::array<CPixelQuery, kPacket> m_queries;
  std::array<CRhRdkColor, kPacket> m_colours;
  std::array<int, kPacket> m_members; // the rays of one source object's hits
  std::vector<CMapSums> m_maps;       // [map of the pass]
  std::size_t m_map = 0;              // the map being evaluated: Add adds to its sums
  CTransferRays m_secondary;          // a packet of one hit's secondary rays (thickness)
  std::array<CTransferHit, kPacket> m_secondary_hits;
};

// What the maps beyond the rays' own hits read, the same for every row.
struct CMapInputs
{
  double m_box_min[3];                   // of the target and the sources
  double m_box_size[3];                  // its extent per axis
  const CIdColours* m_ids = nullptr;     // the id map's; null for the others
  bool m_bOwn = false;                   // no sources: the scene holds the target's meshes
  double m_max_distance = 0;             // the thickness rays' reach, model units
  const CRhinoDib* m_skew_map = nullptr; // null: the options' skew
};

} // namespace

// Where one map of a pass writes: its bitmap, its values before rounding (may be null) and
// a flag per pixel with a hit (the padding's). The images are borrowed.
struct CTransferMapImage
{
  ETransferMap m_map;
  CRhinoDib* m_bitmap;
  CRhinoFloatImage* m_unquantised;
  std::vector<unsigned char> m_hit_pixels;
  bool m_bFinish = true; // padded (and dithered) after the pass; off for a post pass's input
};

namespace
{
// The pixel loop of one pass: what every row reads (the target meshes, the scene, the
// cage and the maps' constants) and where the rows write (each its own row of every map's
// bitmap and hit flags). Every map's evaluator runs on the same walk and the same primary
// hits, each into its own sums. Row() may run for different rows on several threads at once.
class CTransferRows
{
public:
  // `occlusion_scene` is what the ambient-occlusion rays meet: `scene` or more. The images
  // (made W x H) are borrowed; their hit flags are written.
  CTransferRows(const std::vector<CTargetMesh>& targets, const CTransferScene& scene,
                const CTransferScene& occlusion_scene, const CTransferOptions& options, double front,
                double rear, double ao_distance, double epsilon, const CMapInputs& inputs,
                const CTexelWalk& walk, std::span<CTransferMapImage> images)
      : m_targets(targets), m_scene(scene), m_occlusion_scene(occlusion_scene), m_options(options),
        m_inputs(inputs), m_samples_per_pixel(walk.SamplesPerPixel()), m_bOwn(inputs.m_bOwn), m_front(front),
        m_rear(rear), m_ao_distance(ao_distance), m_max_distance(inputs.m_max_distance), m_epsilon(epsilon),
        m_rays(std::clamp(options.m_rays, 1, kMaxOcclusionRays)), m_width(images.front().m_bitmap->Width()),
        m_walk(walk), m_images(images)
  {
    for (const CTargetMesh& target : m_targets)
      m_firsts.push_back(target.m_grid->FaceCount() > 0 ? target.m_grid->Face(0) : nullptr);
    for (const CTransferMapImage& image : images)
    {
      const CMapEvaluator& evaluator = EvaluatorOf(image.m_map);
      m_passes.push_back({&evaluator, &EvaluatorRow(RowOf(evaluator.m_evaluator, options))});
    }
  }

  // Draws row y: its covered samples cast, each pixel of each map the mean of its samples
  // that hit, the others the map's uncovered colour.
  void Row(CRowState& state, int y) const;

  // curvature: each scene mesh's vertex curvatures (MeanCurvatures of its copy) and the
  // length the grey levels are relative to; borrowed for the rows' life.
  void SetCurvatures(const std::vector<std::vector<float>>* curvatures, double size)
  {
    m_curvatures = curvatures;
    m_curvature_size = size;
  }

private:
  // What a map shows where its rays hit, one row per map kind: its row of the bakes' evaluator
  // table (geometry/SampleEvaluators.h: how its samples are averaged, its uncovered value),
  // and the member that adds the value of each of the packet's `hits` rays that hit
  // (m_hit_rays, of row y) to its pixel's sums (Add, into the sums of state.m_map).
  struct CMapEvaluator
  {
    ETransferMap m_map;
    EEvaluator m_evaluator;
    void (CTransferRows::*m_evaluate)(CRowState& state, int y, int hits) const;
  };
  // A map of the pass: its evaluator and its row of the bakes' table.
  struct CMapPass
  {
    const CMapEvaluator* m_evaluator;
    const CEvaluatorRow* m_row;
  };
  static const CMapEvaluator map_evaluators[];
  // The row of `map`; the first row (object normals) for a map without one.
  static const CMapEvaluator& EvaluatorOf(ETransferMap map);
  // The bakes' evaluator row of `evaluator` under the options (bent normals in object space
  // have that space's uncovered value).
  static EEvaluator RowOf(EEvaluator evaluator, const CTransferOptions& options)
  {
    return evaluator == EEvaluator::bent_normal_tangent && options.m_bBentObject
               ? EEvaluator::bent_normal_object
               : evaluator;
  }
  void ObjectNormals(CRowState& state, int y, int hits) const;
  void TangentNormals(CRowState& state, int y, int hits) const;
  void Heights(CRowState& state, int y, int hits) const;
  void Occlusions(CRowState& state, int y, int hits) const;
  void Appearances(CRowState& state, int y, int hits) const;
  void Curvatures(CRowState& state, int y, int hits) const;
  void Positions(CRowState& state, int y, int hits) const;
  void Opacities(CRowState& state, int y, int hits) const;
  void Ids(CRowState& state, int y, int hits) const;
  void Thicknesses(CRowState& state, int y, int hits) const;
  void BentNormals(CRowState& state, int y, int hits) const;

  // The target mesh whose face grid holds `face`, and the face's number in it; `last`
  // (the mesh of the previous pixel) is tried first.
  const CTargetMesh* MeshOf(const CFace* face, const CTargetMesh* last, int& number) const;
  // Finds the target points and normals of the packet's `count` samples, and their rays.
  void Aim(CRowState& state, int count) const;
  // Casts the packet's `count` rays (of row y) and adds the values of those that hit to each
  // map's sums.
  void Shade(CRowState& state, int y, int count) const;
  // Adds a hit sample's value to its pixel's sums of the map being evaluated (state.m_map).
  void Add(CRowState& state, int x, double a, double b, double c) const;
  // Writes row y of every map from its sums: bytes, the unquantised values and the hit flags.
  void Finish(CRowState& state, int y) const;
  // Finish for one map: its sums, its row of the bakes' table and its image.
  void FinishMap(CMapSums& sums, const CEvaluatorRow& evaluator, CTransferMapImage& image, int y) const;
  // The target's tangent (not unit) and bitangent sign (not +-1) interpolated at the
  // sample's point, as CTangentFrame takes them.
  void TargetTangentAt(const CSample& sample, ON_3dVector& tangent, double& w) const;
  // The share of the occlusion rays of a hit at `surface` (its ray along `direction`) that
  // escape, for sample k of pixel (x, y).
  double Occlusion(CRowState& state, const CTransferSurface& surface, const ON_3dVector& direction, int x,
                   int y, int k) const;
  // The mean distance of the thickness rays from a hit, over their reach (0 .. 1).
  double Thickness(CRowState& state, const CTransferSurface& surface, const ON_3dVector& direction, int x,
                   int y, int k) const;
  // The unit mean direction of the occlusion rays from a hit that escape (the outward normal
  // when none does), world coordinates.
  ON_3dVector BentNormal(CRowState& state, const CTransferSurface& surface, const ON_3dVector& direction,
                         int x, int y, int k) const;
  // Each source object colours the packet's `hits` (m_hit_rays, m_surfaces) on it, through
  // the same sources as its bake.
  void StoreAppearances(CRowState& state, int hits) const;

  const std::vector<CTargetMesh>& m_targets;
  std::vector<const CFace*> m_firsts; // [mesh]: its grid's first face, null for none
  const CTransferScene& m_scene;
  const CTransferScene& m_occlusion_scene;
  const CTransferOptions& m_options;
  const CMapInputs& m_inputs;
  int m_samples_per_pixel;
  bool m_bOwn; // the scene is the target's own meshes, hit where each ray starts
  double m_front;
  double m_rear;
  double m_ao_distance;
  double m_max_distance; // of the thickness rays
  double m_epsilon;      // occlusion rays start this far off the surface
  int m_rays;            // occlusion rays per sample
  int m_width;
  const CTexelWalk& m_walk; // over the targets' grids
  std::span<CTransferMapImage> m_images;
  std::vector<CMapPass> m_passes;                                // [map of the pass], as m_images
  const std::vector<std::vector<float>>* m_curvatures = nullptr; // curvature alone
  double m_curvature_size = 0;
};

const CTargetMesh* CTransferRows::MeshOf(const CFace* face, const CTargetMesh* last, int& number) const
{
  const auto holds = [&](std::size_t m)
  {
    const CFace* first = m_firsts[m];
    return first && face >= first && face < first + m_targets[m].m_grid->FaceCount();
  };
  std::size_t m = last ? static_cast<std::size_t>(last - m_targets.data()) : 0;
  if (!last || !holds(m))
    for (m = 0; m < m_targets.size() && !holds(m); m++)
    {
    }
  assert(m < m_targets.size());
  number = static_cast<int>(face - m_firsts[m]);
  return &m_targets[m];
}

void CTransferRows::Row(CRowState& state, int y) const
{
  for (CMapSums& sums : state.m_maps)
  {
    sums.m_firsts.resize(3 * static_cast<std::size_t>(m_width));
    sums.m_sums.assign(3 * static_cast<std::size_t>(m_width), 0.0f);
    sums.m_counts.assign(static_cast<std::size_t>(m_width), 0);
  }
  for (std::size_t m = 0; m < m_passes.size(); m++)
    if (m_passes[m].m_row->m_mean == EMean::vote)
      state.m_maps[m].m_votes.resize(3 * static_cast<std::size_t>(m_width) *
                                     static_cast<std::size_t>(m_samples_per_pixel));
  const CTargetMesh* last = nullptr;
  int count = 0;
  m_walk.WalkRow(
      state.m_walk, y, m_width,
      [&](int x, int k, const CFace& face, const ON_2fVector& st, const ON_2fPoint& texture_point)
      {
        CSample& sample = state.m_samples[count];
        sample.m_x = x;
        sample.m_k = k;
        sample.m_grid_face = &face;
        sample.m_mesh = last = MeshOf(&face, last, sample.m_face);
        sample.m_w[0] = 1.0 - double(st.x) - double(st.y);
        sample.m_w[1] = st.x;
        sample.m_w[2] = st.y;
        sample.m_texture_point = texture_point;
        if (++count == kPacket)
        {
          Aim(state, count);
          Shade(state, y, count);
          count = 0;
        }
      },
      [&](int, int covered)
      {
        if (covered > 0) state.m_covered++;
      });
  if (count > 0)
  {
    Aim(state, count);
    Shade(state, y, count);
  }
  Finish(state, y);
}

void CTransferRows::Add(CRowState& state, int x, double a, double b, double c) const
{
  CMapSums& sums = state.m_maps[state.m_map];
  const EMean mean = m_passes[state.m_map].m_row->m_mean;
  const std::size_t at = 3 * static_cast<std::size_t>(x);
  const float value[3] = {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)};
  if (mean == EMean::vote)
    std::copy_n(value, 3,
                sums.m_votes.data() +
                    3 * (static_cast<std::size_t>(x) * static_cast<std::size_t>(m_samples_per_pixel) +
                         static_cast<std::size_t>(sums.m_counts[x])));
  if (sums.m_counts[x]++ == 0) std::copy_n(value, 3, sums.m_firsts.data() + at);
  for (int i = 0; i < 3; i++)
    sums.m_sums[at + i] += mean == EMean::colour   ? SrgbToLinearFast(value[i])
                           : mean == EMean::normal ? 2.0f * value[i] - 1.0f
                                                   : value[i];
}

void CTransferRows::Finish(CRowState& state, int y) const
{
  for (std::size_t m = 0; m < m_images.size(); m++)
    FinishMap(state.m_maps[m], *m_passes[m].m_row, m_images[m], y);
}

void CTransferRows::FinishMap(CMapSums& sums, const CEvaluatorRow& evaluator, CTransferMapImage& image,
                              int y) const
{
  // The flat normal of the map's space where nothing was hit; black for data and colours.
  const float* uncovered = evaluator.m_uncovered;
  const EMean mean = evaluator.m_mean;
  unsigned char* row = image.m_bitmap->Row(y);
  unsigned char* hit_flags =
      image.m_hit_pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
  for (int x = 0; x < m_width; x++)
  {
    const int n = sums.m_counts[x];
    // One sample is its own mean, exactly.
    const float* sum = (n == 1 ? sums.m_firsts.data() : sums.m_sums.data()) + 3 * static_cast<std::size_t>(x);
    float value[3] = {uncovered[0], uncovered[1], uncovered[2]};
    if (n > 0)
    {
      hit_flags[x] = 1;
      sums.m_hit++;
      if (mean == EMean::share)
        for (int c = 0; c < 3; c++)
          value[c] = sum[c] / static_cast<float>(m_samples_per_pixel);
      else if (n > 1 && mean == EMean::vote)
      {
        // The value most samples hold; the first of those that tie.
        const float* votes = sums.m_votes.data() +
                             3 * static_cast<std::size_t>(x) * static_cast<std::size_t>(m_samples_per_pixel);
        int best = 0, best_count = 0;
        for (int i = 0; i < n; i++)
        {
          int same = 0;
          for (int j = 0; j < n; j++)
            same += std::equal(votes + 3 * i, votes + 3 * i + 3, votes + 3 * j) ? 1 : 0;
          if (same > best_count) best = i, best_count = same;
        }
        std::copy_n(votes + 3 * best, 3, value);
      }
      else if (n > 1 && mean == EMean::normal)
      {
        // The mean vector renormalised, then encoded.
        ON_3dVector vector(sum[0], sum[1], sum[2]);
        if (!vector.Unitize()) vector = ON_3dVector(0, 0, 1);
        value[0] = Encode(vector.x), value[1] = Encode(vector.y), value[2] = Encode(vector.z);
      }
      else
        for (int c = 0; c < 3; c++)
          value[c] = n == 1                  ? sum[c]
                     : mean == EMean::colour ? LinearToSrgb(sum[c] / static_cast<float>(n))
                                             : sum[c] / static_cast<float>(n);
    }
    QuantisePixel(value, row + CRhinoUiDib::BytesPerPixel * static_cast<std::size_t>(x));
    if (image.m_unquantised) std::copy_n(value, 3, image.m_unquantised->Pixel(x, y));
  }
}

void CTransferRows::Aim(CRowState& state, int count) const
{
  // In steps over the packet, as Shade.
  for (int i = 0; i < count; i++)
  {
    CSample& sample = state.m_samples[i];
    const int* vi = sample.m_mesh->m_copy.m_F[sample.m_face].vi;
    ON_3dPoint& point = state.m_points[i];
    point = ON_3dPoint(0, 0, 0);
    sample.m_normal = ON_3dVector(0, 0, 0);
    for (int k = 0; k < 3; k++)
    {
      point = point + (Widen(sample.m_mesh->m_copy.m_V[vi[k]]) - ON_3dPoint(0, 0, 0)) * sample.m_w[k];
      sample.m_normal = sample.m_normal + ON_3dVector(sample.m_mesh->m_normals[vi[k]]) * sample.m_w[k];
    }
  }
  for (int i = 0; i < count; i++)
  {
    CSample& sample = state.m_samples[i];
    if (!sample.m_normal.Unitize()) sample.m_normal = ON_3dVector(sample.m_grid_face->Normal());
  }
  state.m_rays.Clear();
  // The rays: from the offset surface, or from the cage object's point, back through the
  // target point and `rear` beyond it.
  for (int i = 0; i < count; i++)
  {
    CSample& sample = state.m_samples[i];
    const ON_3dPoint& point = state.m_points[i];
    ON_3dVector out = sample.m_normal;
    const double skew =
        m_inputs.m_skew_map ? SkewAt(*m_inputs.m_skew_map, sample.m_texture_point) : m_options.m_skew;
    if (skew > 0.0)
    {
      // Skewed towards the face's flat normal, through the same target point.
      const int* vi = sample.m_mesh->m_copy.m_F[sample.m_face].vi;
      const ON_3dPoint p0 = Widen(sample.m_mesh->m_copy.m_V[vi[0]]);
      ON_3dVector flat = ON_CrossProduct(Widen(sample.m_mesh->m_copy.m_V[vi[1]]) - p0,
                                         Widen(sample.m_mesh->m_copy.m_V[vi[2]]) - p0);
      // The flat normal on the smooth normal's side (a face's corner order may disagree).
      if (flat.Unitize() && flat * sample.m_normal < 0.0) flat = -flat;
      out = out * (1.0 - skew) + flat * skew;
      if (!out.Unitize()) out = sample.m_normal;
    }
    ON_3dPoint origin = point + out * m_front;
    ON_3dVector direction = -out;
    sample.m_to_surface = m_front;
    if (sample.m_mesh->m_cage.VertexCount() > 0)
    {
      const int* ci = sample.m_mesh->m_cage.m_F[sample.m_face].vi;
      ON_3dPoint cage(0, 0, 0);
      for (int k = 0; k < 3; k++)
        cage = cage + (Widen(sample.m_mesh->m_cage.m_V[ci[k]]) - ON_3dPoint(0, 0, 0)) * sample.m_w[k];
      ON_3dVector inward = point - cage;
      const double length = inward.Length();
      if (inward.Unitize())
      {
        origin = cage;
        direction = inward;
        sample.m_to_surface = length;
      }
      else
      {
        origin = point;
        sample.m_to_surface = 0.0;
      }
    }
    state.m_directions[i] = direction;
    state.m_rays.Add(origin, direction, sample.m_to_surface + m_rear);
  }
}

void CTransferRows::Shade(CRowState& state, int y, int count) const
{
  assert(state.m_rays.m_count == count);
  if (m_bOwn)
    // The target is its own source: each ray hits where it starts from the surface.
    for (int i = 0; i < count; i++)
    {
      const CSample& sample = state.m_samples[i];
      CTransferHit& hit = state.m_hits[i];
      hit.m_bHit = true;
      hit.m_t = sample.m_to_surface;
      hit.m_mesh = static_cast<int>(sample.m_mesh - m_targets.data());
      hit.m_triangle = sample.m_face;
      hit.m_u = static_cast<float>(sample.m_w[1]);
      hit.m_v = static_cast<float>(sample.m_w[2]);
    }
  else
    m_scene.Intersect(state.m_rays, 0.0, state.m_hits.data(), m_options.m_bIgnoreBackfaces);
  int hits = 0;
  for (int i = 0; i < count; i++)
    if (state.m_hits[i].m_bHit) state.m_hit_rays[hits++] = i;
  for (state.m_map = 0; state.m_map < m_passes.size(); state.m_map++)
    (this->*m_passes[state.m_map].m_evaluator->m_evaluate)(state, y, hits);
}

const CTransferRows::CMapEvaluator CTransferRows::map_evaluators[] = {
    {ETransferMap::normal_object, EEvaluator::object_normal, &CTransferRows::ObjectNormals},
    {ETransferMap::normal_tangent, EEvaluator::tangent_normal, &CTransferRows::TangentNormals},
    {ETransferMap::appearance, EEvaluator::transfer_appearance, &CTransferRows::Appearances},
    {ETransferMap::ambient_occlusion, EEvaluator::occlusion, &CTransferRows::Occlusions},
    {ETransferMap::height, EEvaluator::height, &CTransferRows::Heights},
    {ETransferMap::curvature, EEvaluator::curvature, &CTransferRows::Curvatures},
    {ETransferMap::position, EEvaluator::position, &CTransferRows::Positions},
    {ETransferMap::normal_world, EEvaluator::object_normal, &CTransferRows::ObjectNormals},
    {ETransferMap::opacity, EEvaluator::opacity, &CTransferRows::Opacities},
    {ETransferMap::id, EEvaluator::id, &CTransferRows::Ids},
    {ETransferMap::thickness, EEvaluator::thickness, &CTransferRows::Thicknesses},
    {ETransferMap::bent_normal, EEvaluator::bent_normal_tangent, &CTransferRows::BentNormals},
};

const CTransferRows::CMapEvaluator& CTransferRows::EvaluatorOf(ETransferMap map)
{
  for (const CMapEvaluator& row : map_evaluators)
    if (row.m_map == map) return row;
  assert(!"a map kind without an evaluator row");
  return map_evaluators[0];
}

void CTransferRows::ObjectNormals(CRowState& state, int, int hits) const
{
  m_scene.NormalsAt(state.m_hits.data(), state.m_hit_rays.data(), hits, state.m_normals.data());
  for (int j = 0; j < hits; j++)
  {
    const ON_3dVector& n = state.m_normals[j];
    Add(state, state.m_samples[state.m_hit_rays[j]].m_x, Encode(n.x), Encode(n.y), Encode(n.z));
  }
}

void CTransferRows::TangentNormals(CRowState& state, int, int hits) const
{
  // In steps over all the hits, so that their chains of square roots and divisions overlap.
  m_scene.NormalsAt(state.m_hits.data(), state.m_hit_rays.data(), hits, state.m_normals.data());
  for (int j = 0; j < hits; j++)
    TargetTangentAt(state.m_samples[state.m_hit_rays[j]], state.m_tangents[j], state.m_signs[j]);
  state.m_frames.clear();
  for (int j = 0; j < hits; j++)
    state.m_frames.emplace_back(state.m_samples[state.m_hit_rays[j]].m_normal, state.m_tangents[j],
                                state.m_signs[j]);
  for (int j = 0; j < hits; j++)
    state.m_normals[j] = state.m_frames[j].ToTangentSpace(state.m_normals[j]);
  for (int j = 0; j < hits; j++)
  {
    ON_3dVector& n = state.m_normals[j];
    if (!n.Unitize()) n = ON_3dVector(0, 0, 1);
    Add(state, state.m_samples[state.m_hit_rays[j]].m_x, Encode(n.x),
        Encode(m_options.m_bGreenDown ? -n.y : n.y), Encode(n.z));
  }
}

void CTransferRows::Heights(CRowState& state, int, int hits) const
{
  for (int j = 0; j < hits; j++)
  {
    const CSample& sample = state.m_samples[state.m_hit_rays[j]];
    const double range = sample.m_to_surface + m_rear;
    const double value =
        range > 0.0 ? (sample.m_to_surface - state.m_hits[state.m_hit_rays[j]].m_t + m_rear) / range : 0.5;
    Add(state, sample.m_x, static_cast<float>(value), static_cast<float>(value), static_cast<float>(value));
  }
}

void CTransferRows::Occlusions(CRowState& state, int y, int hits) const
{
  for (int j = 0; j < hits; j++)
  {
    const int i = state.m_hit_rays[j];
    const double value = Occlusion(state, m_scene.SurfaceAt(state.m_hits[i]), state.m_directions[i],
                                   state.m_samples[i].m_x, y, state.m_samples[i].m_k);
    Add(state, state.m_samples[i].m_x, value, value, value);
  }
}

void CTransferRows::Appearances(CRowState& state, int, int hits) const
{
  for (int j = 0; j < hits; j++)
    state.m_surfaces[j] = m_scene.SurfaceAt(state.m_hits[state.m_hit_rays[j]]);
  StoreAppearances(state, hits);
}

void CTransferRows::Curvatures(CRowState& state, int, int hits) const
{
  assert(m_curvatures);
  for (int j = 0; j < hits; j++)
  {
    const CTransferHit& hit = state.m_hits[state.m_hit_rays[j]];
    const std::vector<float>& values = (*m_curvatures)[static_cast<std::size_t>(hit.m_mesh)];
    const int* vi = m_scene.MeshCopy(hit.m_mesh).m_F[hit.m_triangle].vi;
    const double curvature =
        (1.0 - double(hit.m_u) - double(hit.m_v)) * values[static_cast<std::size_t>(vi[0])] +
        double(hit.m_u) * values[static_cast<std::size_t>(vi[1])] +
        double(hit.m_v) * values[static_cast<std::size_t>(vi[2])];
    const float grey = CurvatureGrey(curvature, m_curvature_size, m_options.m_curvature_scale);
    Add(state, state.m_samples[state.m_hit_rays[j]].m_x, grey, grey, grey);
  }
}

void CTransferRows::Positions(CRowState& state, int, int hits) const
{
  for (int j = 0; j < hits; j++)
  {
    const ON_3dPoint p = m_scene.SurfaceAt(state.m_hits[state.m_hit_rays[j]]).m_point;
    double value[3] = {p.x, p.y, p.z};
    if (!m_options.m_bPositionRaw)
      // Clamped: a hit on the box's face may lie a rounding error outside it.
      for (int c = 0; c < 3; c++)
        value[c] = m_inputs.m_box_size[c] > 0.0
                       ? std::clamp((value[c] - m_inputs.m_box_min[c]) / m_inputs.m_box_size[c], 0.0, 1.0)
                       : 0.5;
    Add(state, state.m_samples[state.m_hit_rays[j]].m_x, value[0], value[1], value[2]);
  }
}

void CTransferRows::Opacities(CRowState& state, int, int hits) const
{
  for (int j = 0; j < hits; j++)
    Add(state, state.m_samples[state.m_hit_rays[j]].m_x, 1.0, 1.0, 1.0);
}

void CTransferRows::Ids(CRowState& state, int, int hits) const
{
  assert(m_inputs.m_ids);
  for (int j = 0; j < hits; j++)
  {
    const CTransferHit& hit = state.m_hits[state.m_hit_rays[j]];
    const std::size_t mesh = static_cast<std::size_t>(hit.m_mesh);
    const std::vector<int>& shells = m_inputs.m_ids->m_shells[mesh];
    const std::array<float, 3>& colour =
        m_inputs.m_ids
            ->m_colours[mesh][shells.empty() ? 0 : static_cast<std::size_t>(shells[hit.m_triangle])];
    Add(state, state.m_samples[state.m_hit_rays[j]].m_x, colour[0], colour[1], colour[2]);
  }
}

void CTransferRows::Thicknesses(CRowState& state, int y, int hits) const
{
  for (int j = 0; j < hits; j++)
  {
    const int i = state.m_hit_rays[j];
    const double value = Thickness(state, m_scene.SurfaceAt(state.m_hits[i]), state.m_directions[i],
                                   state.m_samples[i].m_x, y, state.m_samples[i].m_k);
    Add(state, state.m_samples[i].m_x, value, value, value);
  }
}

void CTransferRows::BentNormals(CRowState& state, int y, int hits) const
{
  for (int j = 0; j < hits; j++)
  {
    const int i = state.m_hit_rays[j];
    const CSample& sample = state.m_samples[i];
    ON_3dVector n = BentNormal(state, m_scene.SurfaceAt(state.m_hits[i]), state.m_directions[i], sample.m_x,
                               y, sample.m_k);
    if (!m_options.m_bBentObject)
    {
      ON_3dVector tangent;
      double sign = 0.0;
      TargetTangentAt(sample, tangent, sign);
      n = CTangentFrame(sample.m_normal, tangent, sign).ToTangentSpace(n);
      if (!n.Unitize()) n = ON_3dVector(0, 0, 1);
      if (m_options.m_bGreenDown) n.y = -n.y;
    }
    Add(state, sample.m_x, Encode(n.x), Encode(n.y), Encode(n.z));
  }
}

void CTransferRows::TargetTangentAt(const CSample& sample, ON_3dVector& tangent, double& w) const
{
  tangent = ON_3dVector(0, 0, 0);
  w = 0.0;
  for (int k = 0; k < 3; k++)
  {
    const CTangent& t = sample.m_mesh->m_tangents[3 * sample.m_face + k];
    tangent = tangent + ON_3dVector(t.m_direction) * sample.m_w[k];
    w += t.m_w * sample.m_w[k];
  }
}

double CTransferRows::Occlusion(CRowState& state, const CTransferSurface& surface,
                                const ON_3dVector& direction, int x, int y, int k) const
{
  // The hemisphere on the side the ray came from.
  ON_3dVector n = surface.m_face_normal;
  if (n * direction > 0.0) n = -n;
  const CRayFan fan(n, x, y, k);
  const ON_3dPoint from = surface.m_point + n * m_epsilon;
  int escaped = 0;
  for (int first = 0; first < m_rays; first += CTransferRays::kSize)
  {
    const int count = std::min(CTransferRays::kSize, m_rays - first);
    state.m_occlusion_rays.Clear();
    for (int ray = first; ray < first + count; ray++)
      state.m_occlusion_rays.Add(from, fan.Direction(ray, m_rays, 1.0, m_options.m_bUniformAo),
                                 m_ao_distance);
    m_occlusion_scene.Occluded(state.m_occlusion_rays, 0.0, state.m_occluded.data());
    escaped +=
        static_cast<int>(std::count(state.m_occluded.begin(), state.m_occluded.begin() + count, false));
  }
  return static_cast<float>(escaped) / static_cast<float>(m_rays);
}

double CTransferRows::Thickness(CRowState& state, const CTransferSurface& surface,
                                const ON_3dVector& direction, int x, int y, int k) const
{
  // Inward: against the side the ray came from, starting just under the surface.
  ON_3dVector n = surface.m_face_normal;
  if (n * direction < 0.0) n = -n;
  const CRayFan fan(n, x, y, k);
  const ON_3dPoint from = surface.m_point + n * m_epsilon;
  double sum = 0.0;
  for (int first = 0; first < m_rays; first += kPacket)
  {
    const int count = std::min(kPacket, m_rays - first);
    state.m_secondary.Clear();
    for (int ray = first; ray < first + count; ray++)
      state.m_secondary.Add(from, fan.Direction(ray, m_rays, kThicknessConeSpread, false), m_max_distance);
    m_scene.Intersect(state.m_secondary, 0.0, state.m_secondary_hits.data());
    for (int i = 0; i < count; i++)
      sum += state.m_secondary_hits[i].m_bHit ? std::min(state.m_secondary_hits[i].m_t, m_max_distance)
                                              : m_max_distance;
  }
  return m_max_distance > 0.0 ? sum / (m_rays * m_max_distance) : 0.0;
}

ON_3dVector CTransferRows::BentNormal(CRowState& state, const CTransferSurface& surface,
                                      const ON_3dVector& direction, int x, int y, int k) const
{
  ON_3dVector n = surface.m_face_normal;
  if (n * direction > 0.0) n = -n;
  const CRayFan fan(n, x, y, k);
  const ON_3dPoint from = surface.m_point + n * m_epsilon;
  ON_3dVector sum(0, 0, 0);
  for (int first = 0; first < m_rays; first += CTransferRays::kSize)
  {
    const int count = std::min(CTransferRays::kSize, m_rays - first);
    state.m_occlusion_rays.Clear();
    ON_3dVector directions[CTransferRays::kSize];
    for (int ray = first; ray < first + count; ray++)
    {
      directions[ray - first] = fan.Direction(ray, m_rays, 1.0, m_options.m_bUniformAo);
      state.m_occlusion_rays.Add(from, directions[ray - first], m_ao_distance);
    }
    m_occlusion_scene.Occluded(state.m_occlusion_rays, 0.0, state.m_occluded.data());
    for (int i = 0; i < count; i++)
      if (!state.m_occluded[i]) sum = sum + directions[i];
  }
  return sum.Unitize() ? sum : n;
}

void CTransferRows::StoreAppearances(CRowState& state, int hits) const
{
  for (std::size_t s = 0; s < state.m_appearances.size(); s++)
  {
    if (!state.m_appearances[s]) continue;
    int n = 0;
    for (int j = 0; j < hits; j++)
      if (m_scene.Owner(state.m_hits[state.m_hit_rays[j]].m_mesh) == static_cast<int>(s))
      {
        const CTransferSurface& surface = state.m_surfaces[j];
        state.m_queries[n] = {surface.m_point, surface.m_face_normal, surface.m_uvw};
        state.m_colours[n] = CRhRdkColor(0, 0, 0, 1);
        state.m_members[n++] = state.m_hit_rays[j];
      }
    if (n == 0) continue;
    state.m_appearances[s]->ColourPixels(state.m_queries.data(), state.m_colours.data(),
                                         static_cast<std::size_t>(n));
    for (int k = 0; k < n; k++)
      Add(state, state.m_samples[state.m_members[k]].m_x, state.m_colours[k].FRed(),
          state.m_colours[k].FGreen(), state.m_colours[k].FBlue());
  }
}
// Adds the render meshes of `object` (may be null) to `scene` for `owner`; the faces it
// leaves out (not finite) are left out silently: a source's are warned of by its own scene.
// Whether `map` reads the sources (the uv-layout is the target's alone).
bool NeedsSources(ETransferMap map)
{
  return map != ETransferMap::uv_layout;
}

// The maps made without a ray evaluator of their own, and their rows of the bakes' table.
const struct
{
  ETransferMap m_map;
  EEvaluator m_evaluator;
} post_pass_maps[] = {
    {ETransferMap::curvature_from_normal, EEvaluator::normal_divergence},
    {ETransferMap::uv_layout, EEvaluator::uv_line},
};

// The row of `map` in post_pass_maps; null for a map its rays give.
const EEvaluator* PostPassEvaluator(ETransferMap map)
{
  for (const auto& row : post_pass_maps)
    if (row.m_map == map) return &row.m_evaluator;
  return nullptr;
}

void AddRenderMeshes(CTransferScene& scene, const CRhinoObject* object, int owner)
{
  ON_SimpleArray<const ON_Mesh*> meshes;
  if (object) object->GetMeshes(ON::render_mesh, meshes);
  for (const ON_Mesh* mesh : meshes)
    if (mesh && mesh->FaceCount() > 0) scene.AddMesh(*mesh, owner);
}

// "the front distance 5 is beyond 1000 times the size of the target and the sources (2)".
std::string BeyondReason(const std::string& what, double size)
{
  char text[160];
  std::snprintf(text, sizeof text, "%s beyond %g times the size of the target and the sources (%g)",
                what.c_str(), kMaxDistanceInSizes, size);
  return text;
}

// The reason a ray distance named `name` cannot be cast, if any.
std::optional<std::string> DistanceReason(double value, const char* name, double size)
{
  char number[32];
  std::snprintf(number, sizeof number, "%g", value);
  if (std::isnan(value)) return std::string("the ") + name + " distance is not a number";
  if (value > kMaxDistanceInSizes * size)
    return BeyondReason(std::string("the ") + name + " distance " + number + " is", size);
  return std::nullopt;
}
} // namespace

// What every map of one baker shares: the target's texture-space copies, the sources' scene
// and the distances the rays run.
struct CTransferPrepared
{
  std::vector<CTargetMesh> m_targets;
  std::unique_ptr<CTransferScene> m_scene;
  std::unique_ptr<CTransferScene> m_occlusion_scene; // the sources and the occluders; null: none
  double m_diagonal = 0, m_front = 0, m_rear = 0, m_ao_distance = 0, m_max_distance = 0;
  double m_size = 0;                     // the diagonal of the box of the target and the sources
  ON_3dPoint m_box_min, m_box_max;       // that box
  std::unique_ptr<CRhinoDib> m_skew_map; // null: none
  double m_epsilon = 0;                  // how far a ray starts off a surface
  double m_scene_seconds = 0;
};

CTransferBaker::CTransferBaker(int width, int height, const CRhinoObject* target,
                               std::vector<const CRhinoObject*> sources, const CRhinoObject* cage,
                               CTransferOptions options)
    : m_width(width), m_height(height), m_target(target), m_sources(std::move(sources)), m_cage(cage),
      m_options(std::move(options))
{
}

// Reads the target, the cage and the sources into `prepared` and builds the scene; the
// reason when they cannot be baked from.
std::optional<std::string> CTransferBaker::Prepare(CTransferPrepared& prepared, bool bSources) const
{
  const auto fail = [](std::string error) { return std::optional<std::string>(std::move(error)); };
  if (m_width < 1 || m_height < 1) return fail("the image size must be at least 1 x 1 pixels");
  if (!m_options.m_image.IsValid()) return fail("the image options are out of their ranges");
  if (!(m_options.m_curvature_scale > 0.0) || !std::isfinite(m_options.m_curvature_scale))
    return fail("the curvature scale must be a number above 0");
  if (!(m_options.m_skew >= 0.0 && m_options.m_skew <= 1.0)) return fail("the skew must be from 0 to 1");
  if (!m_options.m_skew_map.empty())
  {
    prepared.m_skew_map = std::make_unique<CRhinoDib>();
    if (!prepared.m_skew_map->ReadFromFile(ON_wString(m_options.m_skew_map.c_str())))
      return fail("cannot use the skew map: " + prepared.m_skew_map->LastError());
  }

  // The target: texture-space copies without the faces whose points (on the target or
  // the cage) are not usable.
  ON_SimpleArray<const ON_Mesh*> target_meshes, cage_meshes;
  if (!m_target || m_target->GetMeshes(ON::default_mesh, target_meshes) == 0)
    return fail("the target has no mesh");
  if (m_cage && (m_cage->GetMeshes(ON::default_mesh, cage_meshes) != target_meshes.Count()))
    return fail("the cage object does not have the target's topology");
  std::vector<CTargetMesh>& targets = prepared.m_targets;
  targets.resize(static_cast<std::size_t>(target_meshes.Count()));
  long long target_left_out = 0, cage_left_out = 0;
  for (int i = 0; i < target_meshes.Count(); i++)
  {
    const ON_Mesh* mesh = target_meshes[i];
    if (!mesh || !mesh->HasSurfaceParameters()) return fail("the target has no texture coordinates");
    if (m_cage && (!cage_meshes[i] || !SameTopology(*mesh, *cage_meshes[i])))
      return fail("the cage object does not have the target's topology");
    // A face is kept where both its target and its cage points are usable.
    std::vector<bool> keep, cage_keep;
    long long left_out = FacesToKeep(*mesh, kTransferMaxCoordinate, keep);
    target_left_out += left_out;
    if (m_cage && FacesToKeep(*cage_meshes[i], kAnyFinitePoint, cage_keep) > 0)
      for (std::size_t f = 0; f < keep.size(); f++)
        if (keep[f] && !cage_keep[f])
        {
          keep[f] = false;
          cage_left_out++;
          left_out++;
        }
    CTargetMesh& target = targets[i];
    target.m_copy = left_out > 0 ? TextureSpaceCopy(MeshWithFaces(*mesh, keep)) : TextureSpaceCopy(*mesh);
    KeepFacesInside(target.m_copy, target.m_copy.VertexCount());
    if (m_cage)
    {
      target.m_cage = left_out > 0 ? MeshWithFaces(*cage_meshes[i], keep) : *cage_meshes[i];
      target.m_cage.ConvertQuadsToTriangles();
      KeepFacesInside(target.m_cage, target.m_cage.VertexCount());
    }
  }
  if (target_left_out > 0)
    RhinoApp().Warning(LeftOutFacesWarning(ObjectName(*m_target), target_left_out, kTransferMaxCoordinate));
  if (cage_left_out > 0) RhinoApp().Warning(LeftOutFacesWarning(ObjectName(*m_cage), cage_left_out));
  if (target_left_out + cage_left_out > 0 &&
      std::all_of(targets.begin(), targets.end(),
                  [](const CTargetMesh& t) { return t.m_copy.FaceCount() == 0; }))
    return fail("no face of the target is left once those with points that are not finite are left out");

  // The sources: one scene of their render meshes.
  auto scene_start = std::chrono::steady_clock::now();
  prepared.m_scene = std::make_unique<CTransferScene>(m_options.m_device_config.c_str());
  CTransferScene& scene = *prepared.m_scene;
  int source_meshes = 0;
  for (std::size_t s = 0; s < m_sources.size(); s++)
  {
    ON_SimpleArray<const ON_Mesh*> meshes;
    if (m_sources[s]) m_sources[s]->GetMeshes(ON::render_mesh, meshes);
    long long left_out = 0;
    for (const ON_Mesh* mesh : meshes)
      if (mesh && mesh->FaceCount() > 0)
      {
        left_out += scene.AddMesh(*mesh, static_cast<int>(s));
        source_meshes++;
      }
    if (left_out > 0)
      RhinoApp().Warning(LeftOutFacesWarning(ObjectName(*m_sources[s]), left_out, kTransferMaxCoordinate));
  }
  if (source_meshes == 0 && !m_sources.empty() && bSources) return fail("the sources have no render mesh");
  prepared.m_scene_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - scene_start).count();

  // Every distance a ray runs is held to the size of the target and the sources, so that
  // no ray reaches past what the ray caster takes.
  const double diagonal = BoxDiagonal(targets);
  prepared.m_diagonal = diagonal;
  prepared.m_ao_distance = m_options.m_ao_distance < 0.0 ? diagonal : m_options.m_ao_distance;
  prepared.m_max_distance = m_options.m_max_distance < 0.0 ? 0.5 * diagonal : m_options.m_max_distance;
  const double front = prepared.m_front = CageDistance(m_options.m_front, diagonal);
  const double rear = prepared.m_rear = CageDistance(m_options.m_rear, diagonal);
  CBox box = TargetBox(targets);
  ON_3dPoint scene_min, scene_max;
  if (scene.Bounds(scene_min, scene_max)) box.Add(scene_min), box.Add(scene_max);
  const double size = box.Diagonal();
  prepared.m_size = size;
  prepared.m_box_min = box.m_min;
  prepared.m_box_max = box.m_max;
  const double bound = kMaxDistanceInSizes * size;
  const auto beyond = [&](const std::string& what) { return fail(BeyondReason(what, size)); };
  // The occlusion distance is checked by each map that casts occlusion rays.
  for (const auto& [value, name] : {std::pair{front, "front"}, std::pair{rear, "rear"}})
    if (std::optional<std::string> reason = DistanceReason(value, name, size)) return reason;
  for (const CTargetMesh& target : targets)
    if (m_cage && !box.Holds(target.m_cage, bound))
      return beyond("the cage object " + ObjectName(*m_cage) + " reaches");

  // The target's frames and grids, and the scene's structure.
  for (CTargetMesh& target : targets)
  {
    target.m_normals = SmoothVertexNormals(target.m_copy);
    target.m_tangents = MikkTangents(target.m_copy, target.m_normals);
    if (target.m_tangents.empty()) return fail("the target has no texture coordinates");
    target.m_grid =
        NewGridOfTextureSpaceCopy(target.m_copy, EFaceSearch::automatic, m_options.m_image.m_tile);
    if (target.m_grid->Failed()) return fail(target.m_grid->Error());
    assert(target.m_grid->FaceCount() == target.m_copy.FaceCount());
    if (m_sources.empty())
    {
      // Its own source: the copy, triangle for triangle, with its smooth normals or none (flat).
      ON_Mesh own = target.m_copy;
      own.m_N.Empty();
      if (!m_options.m_bFlatOwnNormals)
        for (const ON_3fVector& n : target.m_normals)
          own.m_N.Append(n);
      scene.AddMesh(own, -1);
    }
  }
  scene_start = std::chrono::steady_clock::now();
  std::string error;
  if (m_options.m_bIgnoreBackfaces) scene.AllowBackfacePassing();
  if (!scene.Commit(error)) return fail(error);
  if (!m_occluders.empty())
  {
    // The occlusion rays' scene: the sources again, with the occluders.
    prepared.m_occlusion_scene = std::make_unique<CTransferScene>(m_options.m_device_config.c_str());
    for (const CRhinoObject* object : m_sources)
      AddRenderMeshes(*prepared.m_occlusion_scene, object, -1);
    for (const CRhinoObject* object : m_occluders)
      AddRenderMeshes(*prepared.m_occlusion_scene, object, -1);
    if (!prepared.m_occlusion_scene->Commit(error)) return fail(error);
  }
  prepared.m_scene_seconds +=
      std::chrono::duration<double>(std::chrono::steady_clock::now() - scene_start).count();
  prepared.m_epsilon = std::max(1e-5 * std::max(scene.Diagonal(), diagonal), 1e-9);
  return std::nullopt;
}

void CTransferBaker::IdColour(std::string_view name, float colour[3])
{
  std::uint32_t h = 0x811C9DC5u;
  for (const char c : name)
    h = (h ^ static_cast<unsigned char>(c)) * 0x01000193u;
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  for (int c = 0; c < 3; c++)
    colour[c] = static_cast<float>((h >> (8 * c)) & 0xFFu) / 255.0f;
}

void CTransferBaker::IdColoursOf(const CTransferScene& scene, CIdColours& ids) const
{
  std::vector<int> meshes_of(m_sources.size(), 0); // render meshes of each source so far
  for (int m = 0; m < scene.MeshCount(); m++)
  {
    const CRhinoObject& source = *m_sources[static_cast<std::size_t>(scene.Owner(m))];
    std::string name = ObjectName(source);
    if (name.empty()) name = ON_UuidToString(source.Attributes().m_uuid);
    const int mesh = meshes_of[static_cast<std::size_t>(scene.Owner(m))]++;
    // A shell's and a mesh's names are the object's with their numbers: "bolt/0", "bolt/0/2".
    if (m_options.m_id == ETransferId::material)
      name = ON_wString(source.ObjectMaterial().m_material_name).ToUtf8();
    else if (m_options.m_id != ETransferId::object)
      name += "/" + std::to_string(mesh);
    std::vector<int> shells;
    int count = 1;
    if (m_options.m_id == ETransferId::shell)
    {
      shells = scene.TriangleShells(m);
      count = shells.empty() ? 1 : *std::max_element(shells.begin(), shells.end()) + 1;
    }
    std::vector<std::array<float, 3>> colours(static_cast<std::size_t>(count));
    for (int k = 0; k < count; k++)
      IdColour(m_options.m_id == ETransferId::shell ? name + "/" + std::to_string(k) : name,
               colours[static_cast<std::size_t>(k)].data());
    ids.m_colours.push_back(std::move(colours));
    ids.m_shells.push_back(std::move(shells));
  }
}

namespace
{
// Makes `image`'s bitmap (and values, when asked for) W x H for its map; the reason when the
// map cannot be cast from `prepared` (`bOwn`: the target is its own source) or the image cannot
// be made.
std::optional<std::string> MakeMapImage(const CTransferPrepared& prepared, CTransferMapImage& image,
                                        int width, int height, bool bOwn)
{
  if (bOwn && !TransferMapWithoutSources(image.m_map))
    return std::string("the map ") + TransferMapRow(image.m_map).m_name +
           " needs sources to cast rays at (without them: " + TransferMapNamesWithoutSources() + ")";
  if (image.m_map == ETransferMap::ambient_occlusion || image.m_map == ETransferMap::bent_normal)
    if (std::optional<std::string> reason =
            DistanceReason(prepared.m_ao_distance, "ambient-occlusion", prepared.m_size))
      return reason;
  if (image.m_map == ETransferMap::thickness)
    if (std::optional<std::string> reason =
            DistanceReason(prepared.m_max_distance, "thickness", prepared.m_size))
      return reason;
  if (!image.m_bitmap->CreateDib(width, height, 24, false) ||
      (image.m_unquantised && !image.m_unquantised->Create(width, height)))
    return "cannot make a " + std::to_string(width) + " x " + std::to_string(height) + " image";
  if (image.m_unquantised)
  {
    // Data kept exact: colours alone are sRGB-encoded, and heights need more than half floats.
    image.m_unquantised->m_bSrgb = image.m_map == ETransferMap::appearance;
    image.m_unquantised->m_bFullFloats = true;
  }
  return std::nullopt;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

CTransferResult CTransferBaker::Bake(CRhinoDib& bitmap, CRhinoFloatImage* unquantised) const
{
  const auto start = std::chrono::steady_clock::now();
  CTransferPrepared prepared;
  CTransferResult result;
  CTransferMapImage image{m_options.m_map, &bitmap, unquantised, {}};
  std::optional<std::string> error = Prepare(prepared, NeedsSources(m_options.m_map));
  if (!error) error = MakeMapImage(prepared, image, m_width, m_height, m_sources.empty());
  if (error)
  {
    result.m_error = std::move(*error);
    return result;
  }
  result = PostPassEvaluator(image.m_map)
               ? BakePostPass(prepared, image, m_width, m_height, m_options.m_image.m_tile)
               : BakePass(prepared, {&image, 1}, m_width, m_height, m_options.m_image.m_tile).front();
  result.m_scene_seconds = prepared.m_scene_seconds;
  result.m_seconds = SecondsSince(start);
  return result;
}

CTransferResult CTransferBaker::BakeMaps(std::span<const ETransferMap> maps, bool bUnquantised,
                                         const CMapDone& done) const
{
  const auto start = std::chrono::steady_clock::now();
  CTransferPrepared prepared;
  CTransferResult result;
  if (std::optional<std::string> error =
          Prepare(prepared, std::any_of(maps.begin(), maps.end(), NeedsSources)))
  {
    result.m_error = std::move(*error);
    return result;
  }
  BakePrepared(prepared, maps, m_width, m_height, m_options.m_image.m_tile, bUnquantised, SecondsSince(start),
               done, result);
  return result;
}

CTransferResult CTransferBaker::BakeTiles(std::span<const CTransferTile> tiles,
                                          std::span<const ETransferMap> maps, bool bUnquantised,
                                          const CTileMapDone& done) const
{
  auto start = std::chrono::steady_clock::now();
  CTransferPrepared prepared;
  CTransferResult result;
  if (std::optional<std::string> error =
          Prepare(prepared, std::any_of(maps.begin(), maps.end(), NeedsSources)))
  {
    result.m_error = std::move(*error);
    return result;
  }
  for (const CTransferTile& tile : tiles)
  {
    assert(IsUdimTile(tile.m_tile) && tile.m_width >= 1 && tile.m_height >= 1);
    // The target's grids over this tile's square; its frames and the scene stay.
    for (CTargetMesh& target : prepared.m_targets)
    {
      target.m_grid = NewGridOfTextureSpaceCopy(target.m_copy, EFaceSearch::automatic, tile.m_tile);
      if (target.m_grid->Failed())
      {
        result = CTransferResult();
        result.m_error = target.m_grid->Error();
        return result;
      }
    }
    const bool bGoOn = BakePrepared(
        prepared, maps, tile.m_width, tile.m_height, tile.m_tile, bUnquantised, SecondsSince(start),
        [&](ETransferMap map, const CTransferResult& map_result, CRhinoDib& bitmap, CRhinoFloatImage* values)
        { return done(tile.m_tile, map, map_result, bitmap, values); },
        result);
    if (!bGoOn) return result;
    // The scene's time is the first tile's alone.
    prepared.m_scene_seconds = 0.0;
    start = std::chrono::steady_clock::now();
  }
  return result;
}

bool CTransferBaker::BakePrepared(const CTransferPrepared& prepared, std::span<const ETransferMap> maps,
                                  int width, int height, int tile, bool bUnquantised, double prepare_seconds,
                                  const CMapDone& done, CTransferResult& result) const
{
  const auto start = std::chrono::steady_clock::now();
  // The maps before the first that cannot be cast (or whose image cannot be made) are
  // baked in one pass; that one is then handed on as failed.
  std::vector<CRhinoDib> bitmaps(maps.size());
  std::vector<CRhinoFloatImage> values(bUnquantised ? maps.size() : 0);
  std::vector<CTransferMapImage> images;
  std::optional<std::string> refusal;
  for (std::size_t m = 0; m < maps.size() && !refusal; m++)
  {
    images.push_back({maps[m], &bitmaps[m], bUnquantised ? &values[m] : nullptr, {}});
    if ((refusal = MakeMapImage(prepared, images.back(), width, height, m_sources.empty())))
      images.pop_back();
  }
  prepare_seconds += SecondsSince(start);
  // The maps the rays give in one pass; each post pass's map on its own.
  std::vector<CTransferMapImage> cast;
  for (const CTransferMapImage& image : images)
    if (!PostPassEvaluator(image.m_map)) cast.push_back(image);
  std::vector<CTransferResult> cast_results;
  if (!cast.empty()) cast_results = BakePass(prepared, cast, width, height, tile);
  std::vector<CTransferResult> results;
  for (std::size_t m = 0, c = 0; m < images.size(); m++)
    results.push_back(PostPassEvaluator(images[m].m_map)
                          ? BakePostPass(prepared, images[m], width, height, tile)
                          : cast_results[c++]);
  for (std::size_t m = 0; m < results.size(); m++)
  {
    result = results[m];
    // The first map's result holds the reading, the scene and the shared pass.
    if (m == 0)
    {
      result.m_scene_seconds = prepared.m_scene_seconds;
      result.m_seconds += prepare_seconds;
    }
    if (!done(maps[m], result, bitmaps[m], images[m].m_unquantised)) return false;
  }
  if (refusal)
  {
    const std::size_t m = images.size();
    result = CTransferResult();
    result.m_error = std::move(*refusal);
    done(maps[m], result, bitmaps[m], bUnquantised ? &values[m] : nullptr);
    return false;
  }
  return true;
}

std::vector<CTransferResult> CTransferBaker::BakePass(const CTransferPrepared& prepared,
                                                      std::span<CTransferMapImage> images, int width,
                                                      int height, int tile) const
{
  assert(!images.empty());
  const auto start = std::chrono::steady_clock::now();
  const std::vector<CTargetMesh>& targets = prepared.m_targets;
  CTransferOptions options = m_options;
  options.m_image.m_tile = tile;
  for (CTransferMapImage& image : images)
    image.m_hit_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  ON_SimpleArray<CMesh*> grids;
  for (const CTargetMesh& target : targets)
    grids.Append(target.m_grid.get());
  const CTexelWalk walk(grids, options.m_image, width, height);
  CMapInputs inputs;
  const ON_3dPoint& low = prepared.m_box_min;
  const ON_3dVector size = prepared.m_box_max - low;
  inputs.m_box_min[0] = low.x, inputs.m_box_min[1] = low.y, inputs.m_box_min[2] = low.z;
  inputs.m_box_size[0] = size.x, inputs.m_box_size[1] = size.y, inputs.m_box_size[2] = size.z;
  inputs.m_bOwn = m_sources.empty();
  inputs.m_max_distance = prepared.m_max_distance;
  inputs.m_skew_map = prepared.m_skew_map.get();
  CIdColours ids;
  if (std::any_of(images.begin(), images.end(),
                  [](const CTransferMapImage& image) { return image.m_map == ETransferMap::id; }))
  {
    IdColoursOf(*prepared.m_scene, ids);
    inputs.m_ids = &ids;
  }
  CTransferRows rows(targets, *prepared.m_scene,
                     prepared.m_occlusion_scene ? *prepared.m_occlusion_scene : *prepared.m_scene, options,
                     prepared.m_front, prepared.m_rear, prepared.m_ao_distance, prepared.m_epsilon, inputs,
                     walk, images);
  // Curvature: each source mesh's once, relative to the sources' size.
  std::vector<std::vector<float>> curvatures;
  if (std::any_of(images.begin(), images.end(),
                  [](const CTransferMapImage& image) { return image.m_map == ETransferMap::curvature; }))
  {
    for (int m = 0; m < prepared.m_scene->MeshCount(); m++)
      curvatures.push_back(MeanCurvatures(prepared.m_scene->MeshCopy(m)));
    rows.SetCurvatures(&curvatures, prepared.m_scene->Diagonal());
  }

  // One state per thread slot, each with the texture sources a diffuse bake of each source
  // would use (appearance), made here on the calling thread.
  std::vector<CRowState> states;
  for (int i = 0; i < RowBandStates(); i++)
    states.emplace_back(walk, images.size());
  if (std::any_of(images.begin(), images.end(),
                  [](const CTransferMapImage& image) { return image.m_map == ETransferMap::appearance; }))
    for (CRowState& state : states)
      for (const CRhinoObject* source : m_sources)
      {
        state.m_appearances.push_back(source ? NewChannelAppearance(DiffuseChannel, *source, {}) : nullptr);
        if (state.m_appearances.back()) state.m_appearances.back()->ColourPixels(nullptr, nullptr, 0);
      }

  // The rows' warnings (a source reading its image) go where the calling thread's go.
  IRhinoReportSink* const sink = CRhinoReportScope::Current();
  RhinoApp().StatusBarProgressMeterStart(0, height, L"Transferring");
  const bool bDone = ForEachRowBand(
      height, states,
      [&rows, sink](CRowState& state, int y)
      {
        const CRhinoReportScope scope(sink);
        rows.Row(state, y);
      },
      [](int done) { RhinoApp().StatusBarProgressMeterPos(done); });
  RhinoApp().StatusBarProgressMeterEnd();
  std::vector<CTransferResult> results(images.size());
  if (!bDone)
  {
    for (CTransferResult& result : results)
      result.m_error = CRhinoApp::kCancelledReason;
    return results;
  }
  for (const CRowState& state : states)
    for (std::size_t m = 0; m < images.size(); m++)
    {
      results[m].m_covered += state.m_covered;
      results[m].m_hit += state.m_maps[m].m_hit;
    }
  // Each map's padding is its own time; the pass is the first map's.
  results.front().m_seconds = SecondsSince(start);
  for (std::size_t m = 0; m < images.size(); m++)
  {
    const auto pad_start = std::chrono::steady_clock::now();
    if (images[m].m_bFinish)
      FinishBake(*images[m].m_bitmap, images[m].m_unquantised, &images[m].m_hit_pixels, m_options.m_image);
    results[m].m_seconds += SecondsSince(pad_start);
    results[m].m_bDone = true;
  }
  return results;
}

CTransferResult CTransferBaker::BakePostPass(const CTransferPrepared& prepared, CTransferMapImage& image,
                                             int width, int height, int tile) const
{
  const EEvaluator* evaluator = PostPassEvaluator(image.m_map);
  assert(evaluator);
  CTransferResult result;
  image.m_hit_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  // Every pixel first the map's uncovered value; the map then writes those it covers.
  const auto fill = [&]()
  {
    const float* uncovered = EvaluatorRow(*evaluator).m_uncovered;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
      {
        image.m_bitmap->SetPixel(x, y, uncovered[0], uncovered[1], uncovered[2], 1.0f);
        if (image.m_unquantised) std::copy_n(uncovered, 3, image.m_unquantised->Pixel(x, y));
      }
  };
  if (image.m_map == ETransferMap::uv_layout)
  {
    // Lines alone: no ray, and no padding (it would thicken them).
    fill();
    DrawUvLayout(UvLayoutSegments(m_target), m_options.m_line_width, *image.m_bitmap, image.m_unquantised,
                 image.m_hit_pixels);
    result.m_covered = result.m_hit = std::count(image.m_hit_pixels.begin(), image.m_hit_pixels.end(), 1);
    result.m_bDone = true;
    return result;
  }
  // curvature-from-normal: a pass over the run's own tangent-space normal map (green up), before
  // its padding.
  assert(image.m_map == ETransferMap::curvature_from_normal);
  CRhinoDib normal_bitmap;
  CRhinoFloatImage normals;
  if (!normal_bitmap.CreateDib(width, height, 24, false) || !normals.Create(width, height))
  {
    result.m_error = "cannot make a " + std::to_string(width) + " x " + std::to_string(height) + " image";
    return result;
  }
  CTransferMapImage normal_image{ETransferMap::normal_tangent, &normal_bitmap, &normals, {}, false};
  CTransferBaker green_up = *this;
  green_up.m_options.m_bGreenDown = false;
  result = green_up.BakePass(prepared, {&normal_image, 1}, width, height, tile).front();
  if (!result.m_bDone) return result;
  fill();
  CurvatureFromNormals(normals, normal_image.m_hit_pixels, m_options.m_curvature_scale, *image.m_bitmap,
                       image.m_unquantised);
  image.m_hit_pixels = std::move(normal_image.m_hit_pixels);
  FinishBake(*image.m_bitmap, image.m_unquantised, &image.m_hit_pixels, m_options.m_image);
  return result;
}
