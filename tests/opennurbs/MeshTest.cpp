/*
 * Checks texture coordinates, quad splitting, face normals, topology and checksums on small meshes
 * whose results can be worked out by hand. The helpers build a flat grid, whose neighbouring quads
 * share vertices, and a cube, whose quads share none. Two results are kept inside the mesh:
 * texture coordinates, with a tag of the mapping they came from, and the topology, built on
 * request. Many tests therefore compute a result, change the mesh or the mapping, and ask again to
 * see whether the kept result is reused or replaced.
 */
#include "host/opennurbs/ON_Mesh.h"
#include "host/opennurbs/ON_TextureMapping.h"
#include "host/opennurbs/ON_Xform.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace
{
// A grid of nx by ny unit quads in the z = 0 plane, with surface parameters over
// [0, 2] x [10, 20].
ON_Mesh QuadGrid(int nx, int ny)
{
  // Vertices go in row by row, so vertex (i, j) has index j * (nx + 1) + i, and the tests'
  // expected indices rely on this. Both nx and ny must be at least 1, as the parameters are
  // divided by them.
  ON_Mesh mesh;
  for (int j = 0; j <= ny; j++)
    for (int i = 0; i <= nx; i++)
    {
      mesh.AddVertex(ON_3fPoint(static_cast<float>(i), static_cast<float>(j), 0));
      mesh.m_S.Append(ON_2dPoint(2.0 * i / nx, 10.0 + 10.0 * j / ny));
    }
  for (int j = 0; j < ny; j++)
    for (int i = 0; i < nx; i++)
    {
      // v is the corner with the lowest i and j, and the four corners run counterclockwise seen
      // from +z, which makes the face normal +z. In a grid of 2 by 1 the first quad is 0, 1, 4, 3.
      const int v = j * (nx + 1) + i;
      mesh.AddQuad(v, v + 1, v + nx + 2, v + nx + 1);
    }
  // Must be the range used for m_S above, because the surface parameter mapping takes each
  // parameter's position relative to this domain.
  mesh.m_srf_domain[0].Set(0, 2);
  mesh.m_srf_domain[1].Set(10, 20);
  return mesh;
}

// A unit cube of six separate quads, each with its own four corner vertices.
ON_Mesh SeparateQuadCube()
{
  // The corners of each quad are ordered so that its normal points out of the cube.
  static const int kFaces[6][4][3] = {
      {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},
  };
  ON_Mesh mesh;
  for (const auto& face : kFaces)
  {
    int v[4];
    for (int k = 0; k < 4; k++)
      v[k] = mesh.AddVertex(ON_3fPoint(static_cast<float>(face[k][0]), static_cast<float>(face[k][1]),
                                       static_cast<float>(face[k][2])));
    mesh.AddQuad(v[0], v[1], v[2], v[3]);
  }
  return mesh;
}

ON_TextureMapping SurfaceParameters()
{
  ON_TextureMapping m;
  m.SetSurfaceParameterMapping();
  return m;
}

// The key is the number of faces that meet at an edge, the value the number of such edges. In a
// flat grid, 1 stands for a border edge and 2 for an inner one.
std::map<int, int> EdgeCountsByFaceCount(const ON_MeshTopology& top)
{
  std::map<int, int> counts;
  for (const ON_MeshTopologyEdge& e : top.m_tope)
    counts[e.m_topf_count]++;
  return counts;
}
} // namespace

TEST(Mesh, SurfaceParametersLandInThePackedRegion)
{
  ON_Mesh mesh = QuadGrid(2, 2);
  mesh.m_packed_tex_domain[0].Set(0.5, 1.0);
  mesh.m_packed_tex_domain[1].Set(0.0, 0.5);
  ASSERT_TRUE(mesh.HasPackedTextureRegion());
  ASSERT_TRUE(mesh.SetTextureCoordinates(SurfaceParameters(), nullptr, true));
  ASSERT_TRUE(mesh.HasTextureCoordinates());
  // Vertex (i, j) has surface parameters (i, 10 + 5 j).
  const struct
  {
    int vertex;
    ON_2fPoint t;
  } cases[] = {
      {0, {0.5f, 0.0f}}, {1, {0.75f, 0.0f}}, {2, {1.0f, 0.0f}}, {4, {0.75f, 0.25f}}, {8, {1.0f, 0.5f}}};
  // Vertex 4 has parameters (1, 15), halfway through both domains. The packed region is 0.5 wide
  // in each direction, so u = 0.5 + 0.5 * 0.5 = 0.75 and v = 0 + 0.5 * 0.5 = 0.25.
  for (const auto& c : cases)
  {
    EXPECT_FLOAT_EQ(mesh.m_T[c.vertex].x, c.t.x) << c.vertex;
    EXPECT_FLOAT_EQ(mesh.m_T[c.vertex].y, c.t.y) << c.vertex;
  }
  ON_2fPoint min, max;
  ASSERT_TRUE(mesh.m_T.GetBBox(min, max));
  EXPECT_EQ(min, ON_2fPoint(0.5f, 0.0f));
  EXPECT_EQ(max, ON_2fPoint(1.0f, 0.5f));
}

TEST(Mesh, PackedRegionMustIncreaseWithinTheUnitSquare)
{
  const ON_Interval cases[][2] = {{{0, 1}, {0, 1}},
                                  {{0.5, 0.25}, {0, 1}},
                                  {{0, 1}, {0.5, 0.5}},
                                  {{-0.1, 0.5}, {0, 1}},
                                  {{0, 1}, {0.5, 1.5}}};
  // The full unit square still counts as a region. The others fail in turn because u decreases, v
  // has no length, u starts below 0 and v ends above 1.
  const bool expected[] = {true, false, false, false, false};
  for (std::size_t i = 0; i < std::size(cases); i++)
  {
    ON_Mesh mesh;
    mesh.m_packed_tex_domain[0] = cases[i][0];
    mesh.m_packed_tex_domain[1] = cases[i][1];
    EXPECT_EQ(mesh.HasPackedTextureRegion(), expected[i]) << i;
  }
}

TEST(Mesh, SurfaceParameterMappingNeedsOneParameterPerVertex)
{
  ON_Mesh mesh = QuadGrid(1, 1);
  // Leaves three parameters for four vertices. The point put into m_T next shows whether a refused
  // call touches the old coordinates.
  mesh.m_S.Remove(0);
  mesh.m_T.Append(ON_2fPoint(9, 9));
  EXPECT_FALSE(mesh.SetTextureCoordinates(SurfaceParameters()));
  EXPECT_EQ(mesh.m_T.Count(), 1); // unchanged
  // An empty mesh is refused too, although its counts of parameters and vertices agree at 0.
  EXPECT_FALSE(ON_Mesh().SetTextureCoordinates(SurfaceParameters()));
  ON_TextureMapping none;
  EXPECT_FALSE(QuadGrid(1, 1).SetTextureCoordinates(none));
}

TEST(Mesh, ProjectionMappingsUseTheMeshTransform)
{
  ON_Mesh mesh = QuadGrid(1, 1);
  ON_TextureMapping plane;
  plane.SetPlaneMapping(ON_3dPoint(), ON_3dVector(4, 0, 0), ON_3dVector(0, 4, 0), ON_3dVector(0, 0, 1));
  ASSERT_TRUE(mesh.SetTextureCoordinates(plane, nullptr, false));
  // Vertex 3 lies at (1, 1), a quarter of the way along axes of length 4. The shift by 2 below
  // moves it to x = 3, so u becomes 3 / 4 = 0.75 while v stays.
  EXPECT_EQ(mesh.m_T[3], ON_2fPoint(0.25f, 0.25f));
  const ON_Xform shift = ON_Xform::TranslationTransformation(ON_3dVector(2, 0, 0));
  ASSERT_TRUE(mesh.SetTextureCoordinates(plane, &shift, true)); // another transform: recomputed
  EXPECT_EQ(mesh.m_T[3], ON_2fPoint(0.75f, 0.25f));
}

TEST(Mesh, LazyCoordinatesAreKeptForTheSameMappingOnly)
{
  ON_Mesh mesh = QuadGrid(1, 1);
  const ON_TextureMapping srfp = SurfaceParameters();
  ASSERT_TRUE(mesh.SetTextureCoordinates(srfp, nullptr, true));
  // No mapping in this test yields this point for vertex 0, so finding it again means that m_T was
  // not recomputed.
  const ON_2fPoint mark(42, 42);

  // Same mapping: kept (the marker survives).
  mesh.m_T[0] = mark;
  EXPECT_TRUE(mesh.SetTextureCoordinates(srfp, nullptr, true));
  EXPECT_EQ(mesh.m_T[0], mark);
  // Not lazy: recomputed.
  EXPECT_TRUE(mesh.SetTextureCoordinates(srfp, nullptr, false));
  // Vertex 0 has parameters (0, 10), the start of both domains.
  EXPECT_EQ(mesh.m_T[0], ON_2fPoint(0, 0));

  using Change = void (*)(ON_Mesh&, ON_TextureMapping&);
  // Each change must make the lazy call recompute, even where the new coordinates of vertex 0 come
  // out as before. The stored tag has to cover the mapping's id and content as well as the state
  // of the mesh.
  const std::pair<const char*, Change> changes[] = {
      {"other mapping id", [](ON_Mesh&, ON_TextureMapping& m) { m.m_mapping_id = ON_CreateUuid(); }},
      {"mapping record changed", [](ON_Mesh&, ON_TextureMapping& m) { m.m_uvw.m_xform[0][3] = 0.5; }},
      {"vertex added",
       [](ON_Mesh& mesh_, ON_TextureMapping&)
       {
         // A parameter is added along with the vertex; with unequal counts the call would fail
         // instead of recomputing.
         mesh_.AddVertex(ON_3fPoint());
         mesh_.m_S.Append(ON_2dPoint());
       }},
      {"quads split", [](ON_Mesh& mesh_, ON_TextureMapping&) { mesh_.ConvertQuadsToTriangles(); }},
      {"face normals", [](ON_Mesh& mesh_, ON_TextureMapping&) { mesh_.ComputeFaceNormals(); }},
      {"invalidated", [](ON_Mesh& mesh_, ON_TextureMapping&) { mesh_.InvalidateCaches(); }},
  };
  for (const auto& [name, change] : changes)
  {
    ON_Mesh m = QuadGrid(1, 1);
    ON_TextureMapping mapping = srfp;
    ASSERT_TRUE(m.SetTextureCoordinates(mapping));
    m.m_T[0] = mark;
    change(m, mapping);
    EXPECT_TRUE(m.SetTextureCoordinates(mapping, nullptr, true)) << name;
    EXPECT_NE(m.m_T[0], mark) << name;
  }
}

TEST(Mesh, CopyKeepsCoordinatesAndTag)
{
  ON_Mesh mesh = QuadGrid(1, 1);
  ASSERT_TRUE(mesh.SetTextureCoordinates(SurfaceParameters()));
  mesh.m_T[0] = ON_2fPoint(42, 42);
  ON_Mesh copy(mesh);
  // The lazy call leaves the marker in place only if the tag was copied together with m_T.
  EXPECT_TRUE(copy.SetTextureCoordinates(SurfaceParameters(), nullptr, true));
  EXPECT_EQ(copy.m_T[0], ON_2fPoint(42, 42));
  EXPECT_EQ(copy.DataCRC(0), mesh.DataCRC(0));
}

TEST(Mesh, QuadsSplitAlongTheFirstDiagonalWithTheirNormals)
{
  ON_Mesh mesh = QuadGrid(2, 1);
  // A face that is already a triangle, placed after the quads, shows that the split carries it
  // over unchanged.
  mesh.AddTriangle(0, 1, 4);
  ASSERT_TRUE(mesh.ComputeFaceNormals());
  mesh.m_FN[1] = ON_3fVector(0, 1, 0); // tell the faces' normals apart
  ASSERT_EQ(mesh.QuadCount(), 2);
  ASSERT_TRUE(mesh.ConvertQuadsToTriangles());
  ASSERT_EQ(mesh.FaceCount(), 5);
  EXPECT_EQ(mesh.QuadCount(), 0);
  // A triangle repeats its last index. Quad 0, 1, 4, 3 is cut from its first to its third corner,
  // 0-4, giving 0, 1, 4 and 0, 4, 3, and both halves take the quad's place in the face order.
  const std::array<int, 4> expected[] = {
      {0, 1, 4, 4}, {0, 4, 3, 3}, {1, 2, 5, 5}, {1, 5, 4, 4}, {0, 1, 4, 4}};
  for (int f = 0; f < 5; f++)
    EXPECT_EQ(
        (std::array<int, 4>{mesh.m_F[f].vi[0], mesh.m_F[f].vi[1], mesh.m_F[f].vi[2], mesh.m_F[f].vi[3]}),
        expected[f])
        << f;
  ASSERT_TRUE(mesh.HasFaceNormals());
  const ON_3fVector up(0, 0, 1), marked(0, 1, 0);
  // Both halves inherit the normal of their quad, so the mark on old face 1 ends up on new faces 2
  // and 3.
  const ON_3fVector normals[] = {up, up, marked, marked, up};
  for (int f = 0; f < 5; f++)
    EXPECT_EQ(mesh.m_FN[f], normals[f]) << f;
  EXPECT_FALSE(ON_Mesh().ConvertQuadsToTriangles());
}

TEST(Mesh, SplitDropsNormalsThatDidNotMatchTheFaces)
{
  ON_Mesh mesh = QuadGrid(2, 1);
  // Four is also the number of faces after the split, so if these normals were kept they would
  // pass for valid ones.
  for (int i = 0; i < 4; i++)
    mesh.m_FN.Append(ON_3fVector(0, 0, 1)); // stale: 4 normals for 2 faces
  ASSERT_TRUE(mesh.ConvertQuadsToTriangles());
  EXPECT_EQ(mesh.FaceCount(), 4);
  EXPECT_FALSE(mesh.HasFaceNormals());
}

TEST(Mesh, FaceNormalsAreUnitOrZero)
{
  ON_Mesh mesh;
  for (const ON_3fPoint& p :
       {ON_3fPoint(0, 0, 0), ON_3fPoint(0, 0, 3), ON_3fPoint(0, 3, 0), ON_3fPoint(0, 0, 6)})
    mesh.AddVertex(p);
  mesh.AddTriangle(0, 1, 2); // faces -x
  mesh.AddTriangle(0, 1, 3); // collinear
  ASSERT_TRUE(mesh.ComputeFaceNormals());
  // The edges from vertex 0 give (0, 0, 3) x (0, 3, 0) = (-9, 0, 0), which is divided by its
  // length 9.
  EXPECT_EQ(mesh.m_FN[0], ON_3fVector(-1, 0, 0));
  // Collinear corners have a zero cross product, which stays zero because there is no length to
  // divide by.
  EXPECT_EQ(mesh.m_FN[1], ON_3fVector(0, 0, 0));
  EXPECT_EQ(mesh.AddTriangle(0, 1, 4), -1); // no vertex 4
  // Appending to m_F directly goes around the index check that made AddTriangle return -1.
  mesh.m_F.Append(ON_MeshFace{{0, 1, 9, 9}});
  EXPECT_FALSE(mesh.ComputeFaceNormals());
  // The broken face makes the call return false, yet it gets a zero normal, so m_FN still has one
  // entry per face.
  EXPECT_EQ(mesh.m_FN.Count(), 3);
  EXPECT_EQ(mesh.m_FN[2], ON_3fVector(0, 0, 0));
}

TEST(Mesh, TopologyOfAQuadGrid)
{
  const ON_Mesh mesh = QuadGrid(2, 2);
  const ON_MeshTopology& top = mesh.Topology();
  EXPECT_EQ(top.m_topv.Count(), 9);
  // Three rows and three columns of two edges each make 12; 8 lie on the border and 4 inside.
  EXPECT_EQ(top.m_tope.Count(), 12);
  EXPECT_EQ(EdgeCountsByFaceCount(top), (std::map<int, int>{{1, 8}, {2, 4}}));
  EXPECT_EQ(&mesh.Topology(), &top); // built once
}

TEST(Mesh, TopologyMergesCubeCornersAndTriangulationAddsDiagonals)
{
  ON_Mesh mesh = SeparateQuadCube();
  ASSERT_EQ(mesh.VertexCount(), 24);
  {
    // This reference is to the topology kept in the mesh and must not be used once the quads are
    // split, so it gets a block of its own.
    const ON_MeshTopology& top = mesh.Topology();
    ASSERT_EQ(top.m_topv.Count(), 8);
    EXPECT_EQ(top.m_tope.Count(), 12);
    EXPECT_EQ(EdgeCountsByFaceCount(top), (std::map<int, int>{{2, 12}}));
    for (const ON_MeshTopologyVertex& v : top.m_topv)
    {
      // Three quads meet at each cube corner, so the 24 vertices merge in threes, and m_vi lists
      // each group by rising index.
      ASSERT_EQ(v.m_v_count, 3);
      for (int k = 0; k < 3; k++)
      {
        EXPECT_EQ(mesh.m_V[v.m_vi[k]], mesh.m_V[v.m_vi[0]]);
        if (k > 0)
        {
          EXPECT_LT(v.m_vi[k - 1], v.m_vi[k]);
        }
      }
    }
    // Goes from a mesh vertex through m_topv_map to its merged vertex and back to that one's first
    // member, which must have the same position.
    for (int i = 0; i < 24; i++)
      EXPECT_EQ(mesh.m_V[top.m_topv[top.m_topv_map[i]].m_vi[0]], mesh.m_V[i]);
  }
  ASSERT_TRUE(mesh.ConvertQuadsToTriangles());
  // The 12 cube edges and one diagonal for each of the 6 quads make 18, and a diagonal is shared
  // by the two halves of its quad.
  EXPECT_EQ(EdgeCountsByFaceCount(mesh.Topology()), (std::map<int, int>{{2, 18}}));
}

TEST(Mesh, TopologyMergesNegativeZeroAndSkipsBrokenFaces)
{
  ON_Mesh mesh;
  mesh.AddVertex(ON_3fPoint(0, 0, 0));
  mesh.AddVertex(ON_3fPoint(1, 0, 0));
  mesh.AddVertex(ON_3fPoint(0, 1, 0));
  // Negative zero compares equal to zero but has different bits, so merging by raw bytes would
  // keep vertices 3 and 0 apart.
  mesh.AddVertex(ON_3fPoint(-0.0f, 0, 0));
  mesh.AddTriangle(0, 1, 2);
  mesh.AddTriangle(3, 2, 0); // collapses to one edge, 2-0
  mesh.m_F.Append(ON_MeshFace{{0, 1, 7, 7}});
  // m_F was edited directly, so anything kept from before is dropped by hand before the topology
  // is requested.
  mesh.InvalidateCaches();
  const ON_MeshTopology& top = mesh.Topology();
  EXPECT_EQ(top.m_topv.Count(), 3);
  EXPECT_EQ(top.m_topv_map[3], top.m_topv_map[0]);
  ASSERT_EQ(top.m_tope.Count(), 3);
  // Edges 0-1 and 1-2 belong to the first triangle alone. The collapsed triangle adds one face to
  // edge 2-0, although two of its sides fall there, and the face with vertex 7 adds none.
  EXPECT_EQ(EdgeCountsByFaceCount(top), (std::map<int, int>{{1, 2}, {2, 1}}));
}

TEST(Mesh, DataCRCChangesWithGeometryAndParameters)
{
  const ON_Mesh base = QuadGrid(1, 1);
  const ON__UINT32 crc = base.DataCRC(0);
  using Edit = void (*)(ON_Mesh&);
  // The edits cover positions, face indices, surface parameters, both kinds of domain and the
  // vertex count. The second one turns the quad into a triangle by repeating its third corner.
  const Edit edits[] = {
      [](ON_Mesh& m) { m.m_V[2].z = 0.5f; },
      [](ON_Mesh& m) { m.m_F[0].vi[3] = m.m_F[0].vi[2]; },
      [](ON_Mesh& m) { m.m_S[1].y += 1; },
      [](ON_Mesh& m) { m.m_srf_domain[0].Set(0, 3); },
      [](ON_Mesh& m) { m.m_packed_tex_domain[1].Set(0, 0.5); },
      [](ON_Mesh& m) { m.AddVertex(ON_3fPoint()); },
  };
  for (std::size_t i = 0; i < std::size(edits); i++)
  {
    ON_Mesh m = base;
    edits[i](m);
    EXPECT_NE(m.DataCRC(0), crc) << "edit " << i;
  }
  EXPECT_NE(base.DataCRC(1), crc); // the seed enters
}
