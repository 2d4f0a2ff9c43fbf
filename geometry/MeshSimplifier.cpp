/*
 * Turns a mesh into a triangle mesh of fewer faces by passing one interleaved float stream through
 * meshoptimizer. Positions, with texture coordinates if kept, are packed and welded, then the
 * index list shrinks by edge collapses and sometimes by clustering. Vertices that no index uses
 * any more are dropped, normals are rebuilt from the remaining triangles, and CMeshDistance
 * measures the deviation between input and output. Indices always refer to the latest vertex
 * buffer, so each vertex remap is paired with an index remap. The result is written only at the
 * end, so a failure leaves it untouched.
 */
#include "geometry/MeshSimplifier.h"

#include "geometry/MeshDistance.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// The texture coordinate of vertex i: its surface parameter in the packed region.
ON_2fPoint TextureCoordinate(const ON_Mesh& mesh, int i)
{
  // Each parameter is normalised over the surface domain, then placed in the packed rectangle:
  // with domain [0, 10] and packed range [0.5, 1], s.x = 2.5 becomes 0.25 and then 0.625.
  const ON_2dPoint& s = mesh.m_S[i];
  return {static_cast<float>(
              mesh.m_packed_tex_domain[0].ParameterAt(mesh.m_srf_domain[0].NormalizedParameterAt(s.x))),
          static_cast<float>(
              mesh.m_packed_tex_domain[1].ParameterAt(mesh.m_srf_domain[1].NormalizedParameterAt(s.y)))};
}
} // namespace

bool SimplifyMesh(const ON_Mesh& mesh, const CSimplifyOptions& options, CSimplifiedMesh& result,
                  std::string& error)
{
  // The ratio is tested only when no face count is given; the negated form also rejects NaN.
  if (options.m_faces < 0 || (options.m_faces == 0 && !(options.m_ratio > 0.0 && options.m_ratio <= 1.0)))
  {
    error = "cannot simplify: expected a face count of 1 or more, or a ratio above 0 up to 1";
    return false;
  }
  // The vertex stream: position, and the texture coordinate when kept.
  const bool bUv = options.m_bTextureCoordinates && mesh.HasSurfaceParameters();
  // Counted in floats, while meshoptimizer takes bytes, hence the sizeof(float) factor in the
  // calls below. Positions must come first, because the simplifier reads the first three floats of
  // each vertex.
  const int stride = bUv ? 5 : 3;
  const int count = mesh.VertexCount();
  std::vector<float> stream(static_cast<std::size_t>(count) * stride);
  for (int i = 0; i < count; i++)
  {
    float* v = &stream[static_cast<std::size_t>(i) * stride];
    v[0] = mesh.m_V[i].x, v[1] = mesh.m_V[i].y, v[2] = mesh.m_V[i].z;
    if (bUv)
    {
      const ON_2fPoint t = TextureCoordinate(mesh, i);
      v[3] = t.x, v[4] = t.y;
    }
  }
  std::vector<unsigned int> indices;
  // A vertex that is not a finite point (or whose texture coordinate is not) makes no face.
  const auto inside = [&](int i)
  {
    if (i < 0 || i >= count) return false;
    const float* v = &stream[static_cast<std::size_t>(i) * stride];
    return std::all_of(v, v + stride, [](float c) { return std::isfinite(c); });
  };
  for (const ON_MeshFace& f : mesh.m_F)
  {
    // A triangle repeats its third corner as the fourth, so testing all four suits both kinds of
    // face.
    if (!inside(f.vi[0]) || !inside(f.vi[1]) || !inside(f.vi[2]) || !inside(f.vi[3])) continue;
    indices.insert(indices.end(), {unsigned(f.vi[0]), unsigned(f.vi[1]), unsigned(f.vi[2])});
    if (f.IsQuad()) indices.insert(indices.end(), {unsigned(f.vi[0]), unsigned(f.vi[2]), unsigned(f.vi[3])});
  }
  if (indices.empty())
  {
    error = "cannot simplify a mesh without faces";
    return false;
  }
  // Weld: vertices equal in the whole stream become one.
  std::vector<unsigned int> remap(count);
  // Only vertices that the indices mention are counted, so those of skipped faces disappear here
  // too.
  const std::size_t welded = meshopt_generateVertexRemap(remap.data(), indices.data(), indices.size(),
                                                         stream.data(), count, sizeof(float) * stride);
  std::vector<float> vertices(welded * stride);
  meshopt_remapVertexBuffer(vertices.data(), stream.data(), count, sizeof(float) * stride, remap.data());
  meshopt_remapIndexBuffer(indices.data(), indices.data(), indices.size(), remap.data());

  const std::size_t triangles = indices.size() / 3;
  // Of 1000 triangles, a ratio of 0.25 gives 250 and 0.0001 rounds to 0, then is raised to 1; a
  // requested count of 5000 is capped at 1000.
  const std::size_t target =
      options.m_faces > 0
          ? std::min<std::size_t>(options.m_faces, triangles)
          : std::max<std::size_t>(1, static_cast<std::size_t>(std::llround(options.m_ratio * triangles)));
  const float scale = meshopt_simplifyScale(vertices.data(), welded, sizeof(float) * stride);
  // The simplifier takes errors relative to the mesh's extent: a bound of 0.5 units at scale 10
  // becomes 0.05. A zero scale, with all points coinciding, would divide by zero, so no bound is
  // used.
  const float target_error = options.m_max_error < 0 || !(scale > 0)
                                 ? std::numeric_limits<float>::max()
                                 : static_cast<float>(options.m_max_error / scale);
  // The simplifier needs room for the full input index count, whatever the target; the returned
  // count then trims the list.
  std::vector<unsigned int> low(indices.size());
  float relative_error = 0;
  low.resize(meshopt_simplify(low.data(), indices.data(), indices.size(), vertices.data(), welded,
                              sizeof(float) * stride, target * 3, target_error,
                              options.m_bLockBorders ? meshopt_SimplifyLockBorder : 0, &relative_error));
  // Parts too small to collapse further: the rest by clustering, which ignores topology and
  // so neither keeps borders nor texture coordinates.
  bool bClustered = false;
  // For a target of 100 triangles the limit is 300 + 15 = 315 indices, so clustering starts above
  // 105 triangles, and only while some of the error allowance is left.
  if (low.size() > target * 3 + target * 3 / 20 && !options.m_bLockBorders && !bUv &&
      relative_error < target_error)
  {
    std::vector<unsigned int> clustered(low.size());
    float clustered_error = 0;
    clustered.resize(meshopt_simplifySloppy(clustered.data(), low.data(), low.size(), vertices.data(), welded,
                                            sizeof(float) * stride, target * 3, target_error,
                                            &clustered_error));
    // An empty or no smaller result is discarded and the collapsed mesh stands.
    if (!clustered.empty() && clustered.size() < low.size())
    {
      low = std::move(clustered);
      relative_error = std::max(relative_error, clustered_error);
      bClustered = true;
    }
  }
  // Keep only the vertices the result uses.
  std::vector<unsigned int> used(welded);
  const std::size_t kept = meshopt_optimizeVertexFetchRemap(used.data(), low.data(), low.size(), welded);
  std::vector<float> low_vertices(kept * stride);
  meshopt_remapVertexBuffer(low_vertices.data(), vertices.data(), welded, sizeof(float) * stride,
                            used.data());
  meshopt_remapIndexBuffer(low.data(), low.data(), low.size(), used.data());

  ON_Mesh out;
  for (std::size_t i = 0; i < kept; i++)
  {
    const float* v = &low_vertices[i * stride];
    out.m_V.Append(ON_3fPoint(v[0], v[1], v[2]));
    if (bUv)
    {
      out.m_S.Append(ON_2dPoint(v[3], v[4]));
      out.m_T.Append(ON_2fPoint(v[3], v[4]));
    }
  }
  for (std::size_t t = 0; t + 2 < low.size(); t += 3)
    out.AddTriangle(static_cast<int>(low[t]), static_cast<int>(low[t + 1]), static_cast<int>(low[t + 2]));
  // Area-weighted normals, summed over every vertex at one position so that a UV seam does
  // not show as a crease.
  std::vector<unsigned int> by_position(kept);
  {
    // Positions alone are compared here, so vertices split by a UV seam get the same by_position
    // entry, which indexes their common sum.
    std::vector<float> positions(kept * 3);
    for (std::size_t i = 0; i < kept; i++)
      std::copy_n(&low_vertices[i * stride], 3, &positions[i * 3]);
    meshopt_generateVertexRemap(by_position.data(), nullptr, kept, positions.data(), kept, sizeof(float) * 3);
  }
  std::vector<ON_3dVector> sums(kept, ON_3dVector(0, 0, 0));
  for (const ON_MeshFace& f : out.m_F)
  {
    const ON_3fVector e1 = out.m_V[f.vi[1]] - out.m_V[f.vi[0]], e2 = out.m_V[f.vi[2]] - out.m_V[f.vi[0]];
    // Left unnormalised, since its length is twice the triangle's area and gives the weighting:
    // legs of 2 and 2 contribute length 4, legs of 1 and 1 only 1.
    const ON_3dVector n = ON_CrossProduct(ON_3dVector(e1.x, e1.y, e1.z), ON_3dVector(e2.x, e2.y, e2.z));
    for (int k = 0; k < 3; k++)
      sums[by_position[f.vi[k]]] = sums[by_position[f.vi[k]]] + n;
  }
  for (std::size_t i = 0; i < kept; i++)
  {
    // Works on a copy, as other vertices at this position still read the same sum.
    ON_3dVector n = sums[by_position[i]];
    n.Unitize();
    out.m_N.Append(ON_3fVector(static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)));
  }

  result.m_source_faces = static_cast<int>(triangles);
  result.m_faces = out.FaceCount();
  result.m_bTextureCoordinates = bUv;
  result.m_bClustered = bClustered;
  result.m_estimated_error = relative_error * scale;
  // Measured both ways, because one direction alone misses cases: a lost part shows only from the
  // input's points, a face bridging a gap only from the result's. This must precede the move of
  // out.
  result.m_error =
      std::max(CMeshDistance(out).LargestDistanceOf(mesh), CMeshDistance(mesh).LargestDistanceOf(out));
  result.m_mesh = std::move(out);
  return true;
}
