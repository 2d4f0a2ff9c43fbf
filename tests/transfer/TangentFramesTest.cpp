#include "transfer/TangentFrames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Two triangles side by side in the xy plane, normals +z: the left one with the texture
// laid on as it is, the right one with its own island, mirrored in u or not.
ON_Mesh TwoIslands(bool bMirrored)
{
  ON_Mesh mesh;
  for (const ON_3fPoint& p : {ON_3fPoint(0, 0, 0), ON_3fPoint(1, 0, 0), ON_3fPoint(0, 1, 0),
                              ON_3fPoint(2, 0, 0), ON_3fPoint(3, 0, 0), ON_3fPoint(2, 1, 0)})
  {
    mesh.AddVertex(p);
    mesh.m_N.Append(ON_3fVector(0, 0, 1));
  }
  const float m = bMirrored ? -1.0f : 1.0f;
  for (const ON_2fPoint& t :
       {ON_2fPoint(0, 0), ON_2fPoint(0.4f, 0), ON_2fPoint(0, 0.4f), ON_2fPoint(0.9f, 0.5f),
        ON_2fPoint(0.9f + 0.4f * m, 0.5f), ON_2fPoint(0.9f, 0.9f)})
    mesh.m_T.Append(t);
  mesh.AddTriangle(0, 1, 2);
  mesh.AddTriangle(3, 4, 5);
  return mesh;
}
} // namespace

TEST(TangentFrames, AMirroredIslandFlipsTheBitangentSignAndKeepsTheTangentAlongU)
{
  for (const bool bMirrored : {false, true})
  {
    const ON_Mesh mesh = TwoIslands(bMirrored);
    const std::vector<CTangent> tangents = MikkTangents(mesh, SmoothVertexNormals(mesh));
    ASSERT_EQ(tangents.size(), 6u);
    for (int k = 0; k < 6; k++)
    {
      const bool bRight = k >= 3;
      const float w = bRight && bMirrored ? -1.0f : 1.0f;
      SCOPED_TRACE(testing::Message() << "mirrored " << bMirrored << " corner " << k);
      EXPECT_EQ(tangents[k].m_w, w);
      // +u runs along -x on the mirrored island.
      EXPECT_NEAR(tangents[k].m_direction.x, bRight && bMirrored ? -1.0f : 1.0f, 1e-6f);
      EXPECT_NEAR(tangents[k].m_direction.y, 0.0f, 1e-6f);
      // The frame's bitangent runs along +v on both islands.
      const CTangentFrame frame(ON_3dVector(0, 0, 1), ON_3dVector(tangents[k].m_direction), tangents[k].m_w);
      EXPECT_NEAR(frame.m_b.y, 1.0, 1e-12);
    }
  }
}

TEST(TangentFrames, CornersOfOneVertexShareATangentInThePlaneOfItsNormal)
{
  // A roof of two faces meeting along x = 0.5, u along x on both: the shared vertices get
  // one tangent, perpendicular to their (angle-weighted, computed) normal.
  ON_Mesh mesh;
  for (const ON_3fPoint& p :
       {ON_3fPoint(0, 0, 0), ON_3fPoint(0.5f, 0, 0.5f), ON_3fPoint(0.5f, 1, 0.5f), ON_3fPoint(1, 0, 0)})
    mesh.AddVertex(p);
  for (const ON_2fPoint& t : {ON_2fPoint(0, 0), ON_2fPoint(0.5f, 0), ON_2fPoint(0.5f, 1), ON_2fPoint(1, 0)})
    mesh.m_T.Append(t);
  mesh.AddTriangle(0, 1, 2);
  mesh.AddTriangle(1, 3, 2);
  const std::vector<ON_3fVector> normals = SmoothVertexNormals(mesh);
  EXPECT_NEAR(normals[1].x, 0.0f, 1e-6f); // the ridge: the two slopes' normals averaged
  EXPECT_NEAR(normals[1].z, 1.0f, 1e-6f);
  const std::vector<CTangent> tangents = MikkTangents(mesh, normals);
  ASSERT_EQ(tangents.size(), 6u);
  // Vertex 1 is corner 1 of face 0 and corner 0 of face 1.
  EXPECT_EQ(tangents[1].m_direction, tangents[3].m_direction);
  EXPECT_NEAR(tangents[1].m_direction.x, 1.0f, 1e-6f);
  for (int f = 0; f < 2; f++)
    for (int k = 0; k < 3; k++)
      EXPECT_NEAR(ON_3dVector(tangents[3 * f + k].m_direction) * ON_3dVector(normals[mesh.m_F[f].vi[k]]), 0.0,
                  1e-6);
}

TEST(TangentFrames, ATextureTriangleWithoutAreaBorrowsItsVertexTangentAndBadInputGivesNone)
{
  ON_Mesh mesh = TwoIslands(false);
  mesh.m_T[5] = mesh.m_T[3]; // the right island collapses to a segment
  mesh.AddTriangle(0, 1, 2);
  const std::vector<CTangent> tangents = MikkTangents(mesh, SmoothVertexNormals(mesh));
  ASSERT_EQ(tangents.size(), 9u);
  for (int k = 3; k < 6; k++)
  {
    EXPECT_NEAR(tangents[k].m_direction.Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(tangents[k].m_direction.z, 0.0f, 1e-6f);
    EXPECT_EQ(tangents[k].m_w, 1.0f);
  }
  mesh.m_T.Empty();
  EXPECT_TRUE(MikkTangents(mesh, SmoothVertexNormals(mesh)).empty());
}
