// A centre-sampled normal map and bitmap bake of a UV sphere against values worked out here
// from the sphere's mesh alone: for each pixel centre, the face under it (a point-in-triangle
// test in double precision over every face) and the texel under it. The sizes are chosen so
// that no pixel centre lies on a face edge or a texel boundary: 15 quads around (odd), 8
// rows (even) and a 40 x 40 image keep every centre off the grid lines and the pole rows'
// diagonals; a 10 x 6 bitmap keeps them off its texel edges.

#include "baking/TextureBaker.h"
#include "geometry/NormalMapGenerator.h"
#include "tests/baking/BakeScene.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>

namespace
{
constexpr int kSide = 40;
constexpr int kTexelsU = 10, kTexelsV = 6;

struct CTriangle
{
  ON_2dPoint m_tc[3];
  ON_3dVector m_normal; // unit
};

// The sphere's faces as triangles (quads split along their first diagonal), with texture
// points from the surface parameters over the surface domain.
std::vector<CTriangle> Triangles(const ON_Mesh& mesh)
{
  const auto tc = [&](int vi)
  {
    const ON_2dPoint& s = mesh.m_S[vi];
    return ON_2dPoint(mesh.m_srf_domain[0].NormalizedParameterAt(s.x),
                      mesh.m_srf_domain[1].NormalizedParameterAt(s.y));
  };
  std::vector<CTriangle> triangles;
  const auto add = [&](int a, int b, int c)
  {
    const ON_3fPoint &p0 = mesh.m_V[a], &p1 = mesh.m_V[b], &p2 = mesh.m_V[c];
    const ON_3dVector e1(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z), e2(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z);
    ON_3dVector n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
    n = n * (1.0 / n.Length());
    triangles.push_back({{tc(a), tc(b), tc(c)}, n});
  };
  for (const ON_MeshFace& f : mesh.m_F)
  {
    add(f.vi[0], f.vi[1], f.vi[2]);
    if (f.IsQuad()) add(f.vi[0], f.vi[2], f.vi[3]);
  }
  return triangles;
}

std::optional<ON_3dVector> NormalUnder(const std::vector<CTriangle>& triangles, double u, double v)
{
  for (const CTriangle& t : triangles)
  {
    const double ax = t.m_tc[1].x - t.m_tc[0].x, ay = t.m_tc[1].y - t.m_tc[0].y;
    const double bx = t.m_tc[2].x - t.m_tc[0].x, by = t.m_tc[2].y - t.m_tc[0].y;
    const double px = u - t.m_tc[0].x, py = v - t.m_tc[0].y;
    const double det = ax * by - ay * bx;
    if (det == 0) continue;
    const double s = (px * by - py * bx) / det, r = (ax * py - ay * px) / det;
    if (s >= 0 && r >= 0 && s + r <= 1) return t.m_normal;
  }
  return std::nullopt;
}

int Byte(double c)
{
  return static_cast<int>(std::lround(255 * c));
}
} // namespace

TEST(CentreSampledSphere, NormalMapAndBitmapBakeShowTheFaceAndTexelUnderEachPixelCentre)
{
  CTestFolder folder;
  const auto texel = [](int x, int y) { return CRhRdkColor(x * 25 / 255.0f, y * 40 / 255.0f, 128 / 255.0f); };
  CSceneRecipe recipe;
  recipe.m_material.AddTexture(BitmapTexture(WriteImage(folder / "texels.png", kTexelsU, kTexelsV, texel)));
  CBakeScene scene(recipe, folder / "cache");
  CRhinoGeometrySource sphere;
  sphere.m_kind = CRhinoGeometrySource::kind::sphere;
  sphere.m_u_segments = 15;
  sphere.m_v_segments = 8;
  // The scene's object becomes the sphere, with the scene's attributes.
  std::unique_ptr<CRhinoObject> made = RhinoCreateBuiltInSurfaceObject(sphere);
  CRhinoObjectAttributes attributes = scene.m_object->Attributes();
  attributes.m_uuid = ON_UuidFromLiteral("5b4e2e00-0000-4000-8000-000000000001");
  made->SetAttributes(attributes);
  CRhinoObject* object = scene.m_doc.AddObject(std::move(made));

  ON_SimpleArray<const ON_Mesh*> meshes;
  ASSERT_EQ(object->GetMeshes(ON::default_mesh, meshes), 1);
  const std::vector<CTriangle> triangles = Triangles(*meshes[0]);

  CRhinoImageOptions options;
  options.m_bSampleAtCentre = true;
  CNormalMapGenerator generator(kSide, kSide, object);
  generator.m_options = options;
  const ON_wString normals_path((folder / "normals.png").c_str());
  ASSERT_TRUE(generator.Generate(normals_path));
  const CRhinoDib normals = ReadImage(normals_path);
  CDiffuseTextureBaker baker(kSide, kSide, false, object);
  baker.SetImageOptions(options);
  const CRhinoDib baked = ReadImage(baker.Bake());

  int covered = 0;
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide; x++)
    {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      const double u = (x + 0.5) / kSide, v = (y + 0.5) / kSide;
      const std::optional<ON_3dVector> n = NormalUnder(triangles, u, v);
      const std::array<int, 3> normal =
          n ? std::array<int, 3>{Byte(0.5 * n->x + 0.5), Byte(0.5 * n->y + 0.5), Byte(0.5 * n->z + 0.5)}
            : std::array<int, 3>{128, 128, 128};
      const unsigned char* p = normals.Row(y) + 3 * x;
      EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), normal);

      const CRhRdkColor want =
          n ? texel(static_cast<int>(u * kTexelsU), static_cast<int>(v * kTexelsV)) : CRhRdkColor(0, 0, 0);
      const unsigned char* q = baked.Row(y) + 3 * x;
      EXPECT_EQ((std::array<int, 3>{q[0], q[1], q[2]}),
                (std::array<int, 3>{Byte(want.FRed()), Byte(want.FGreen()), Byte(want.FBlue())}));
      covered += n ? 1 : 0;
    }
  // The pole rows' triangles leave half of their cells uncovered; the rest is covered.
  EXPECT_GT(covered, kSide * kSide * 3 / 4);
  EXPECT_LT(covered, kSide * kSide);
}
