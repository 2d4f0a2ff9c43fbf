// The fast face search (CRasterFaceSearch, FindTextureSpaceFace, the bakes' texel walk and
// the normal map's pixel loop built on them) against the search rule written out plainly: the row's
// remembered face first, then the grids in order, the first face of the point's cell that contains the point
// by the float arithmetic of the rule. Whole rasters of real meshes, compared pixel for pixel.

#include "geometry/FaceGrid.h"
#include "geometry/NormalMapGenerator.h"
#include "geometry/PixelSamples.h"
#include "geometry/TexelWalk.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoGeometrySource.h"
#include "host/rhino/RhinoBuiltInSurfaces.h"

#include "tests/support/BuiltInSurfaceMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
// Contains as the rule states it, leaving at the first failed test.
bool RuleContains(const CFace& face, const ON_2fPoint& X, ON_2fVector& st)
{
  // A zero here marks a face whose corners are collinear in texture space; it contains no point,
  // and st is left untouched.
  if (face.m_inv_det == 0.0f) return false;
  const float du = X.x - face.m_t0.x;
  const float dv = X.y - face.m_t0.y;
  // The inverse matrix turns the offset from corner 0 into the weights s and t of the two edges,
  // so the point is inside when both are at least 0 and their sum is at most 1.
  const float s = face.m_inv[0] * du + face.m_inv[1] * dv;
  // Written before the range test, so a face that fails can still leave values in st. After a
  // search without a hit st means nothing.
  st.x = s;
  if (s > 1.0f || s < 0.0f) return false;
  const float t = face.m_inv[2] * du + face.m_inv[3] * dv;
  st.y = t;
  if (t < 0.0f) return false;
  // The sum is taken in double because float would round it: with s = 1 and t = 1e-9 a float sum
  // is exactly 1 and would let the point in.
  return !(static_cast<double>(s) + static_cast<double>(t) > 1.0);
}

const CFace* RuleFaceAt(const CMesh& grid, const ON_2fPoint& X, ON_2fVector& st)
{
  // Both ends of the bounds belong to the grid, so a point exactly on its border is still looked
  // up.
  if (X.x < grid.m_min.x || X.x > grid.m_max.x || X.y < grid.m_min.y || X.y > grid.m_max.y) return nullptr;
  const double i = std::floor((X.x - grid.m_min.x) * grid.m_cells_per_u);
  const double j = std::floor((X.y - grid.m_min.y) * grid.m_cells_per_v);
  // The indices stay doubles until they are known to be in range, since converting an outlying one
  // to an integer is undefined. An index equal to m_cells finds nothing; it is not clamped to the
  // last cell.
  if (!(i >= 0 && i < grid.m_cells && j >= 0 && j < grid.m_cells)) return nullptr;
  // Cells are stored row by row, i running fastest. Where faces overlap, their order within the
  // cell decides which one wins.
  for (const CFace* face : grid.Cell(static_cast<std::size_t>(i + grid.m_cells * j)))
    if (RuleContains(*face, X, st)) return face;
  return nullptr;
}

const CFace* RuleFind(const ON_SimpleArray<CMesh*>& grids, const CFace* last, const ON_2fPoint& X,
                      ON_2fVector& st)
{
  // The remembered face wins even over a face of an earlier grid, so the result depends on the
  // pixels visited before. Callers must pass the last face found in the same row.
  if (last && RuleContains(*last, X, st)) return last;
  for (const CMesh* grid : grids)
    if (const CFace* face = grid ? RuleFaceAt(*grid, X, st) : nullptr) return face;
  return nullptr;
}

// Two meshes of scattered small triangles that overlap each other and reach beyond their
// domains; every 7th triangle has collinear corners, every 11th is a sliver. The second
// mesh packs into [0.2, 1] x [0, 0.7].
std::vector<ON_Mesh> Scatter()
{
  std::mt19937 random(7);
  // With the offsets added, corners range from -0.18 to 1.18, so some triangles lie partly or
  // wholly outside the unit square.
  std::uniform_real_distribution<float> place(-0.1f, 1.1f), offset(-0.08f, 0.08f), coordinate(-1, 1);
  std::vector<ON_Mesh> meshes(2);
  for (std::size_t m = 0; m < meshes.size(); m++)
  {
    ON_Mesh& mesh = meshes[m];
    for (int f = 0; f < 600; f++)
    {
      const float u = place(random), v = place(random);
      ON_2dPoint corners[3];
      for (ON_2dPoint& c : corners)
        c = ON_2dPoint(u + offset(random), v + offset(random));
      // Putting the third corner midway between the other two leaves the triangle without area, up
      // to rounding.
      if (f % 7 == 0)
        corners[2] = ON_2dPoint((corners[0].x + corners[1].x) / 2, (corners[0].y + corners[1].y) / 2);
      // This comes second, so a triangle that is a multiple of both 7 and 11, such as 0 or 77,
      // ends up as the sliver.
      if (f % 11 == 0) corners[2] = ON_2dPoint(corners[1].x + 1e-7, corners[1].y);
      for (const ON_2dPoint& c : corners)
      {
        // The 3D points have nothing to do with the texture layout, so neighbouring faces get
        // unrelated normals and a wrongly chosen face shows in the normal map's colours.
        mesh.AddVertex(ON_3fPoint(coordinate(random), coordinate(random), coordinate(random)));
        mesh.m_S.Append(c);
      }
      mesh.AddTriangle(3 * f, 3 * f + 1, 3 * f + 2);
    }
    if (m == 1)
    {
      mesh.m_packed_tex_domain[0] = ON_Interval(0.2, 1);
      mesh.m_packed_tex_domain[1] = ON_Interval(0, 0.7);
    }
  }
  return meshes;
}

// One test case: the meshes whose grids are searched and the raster's size in pixels.
struct CRaster
{
  const char* m_name;
  std::vector<ON_Mesh> m_meshes;
  int m_width;
  int m_height;
};

std::vector<CRaster> Rasters()
{
  using kind = CRhinoGeometrySource::kind;
  // The steps 1/256 and 1/128 are exact in float, while 1/211 and 1/97 are rounded, so the odd
  // size also checks that the fast search rounds its pixel coordinates as the rule does.
  return {
      {"sphere", BuiltInSurfaceMeshes(kind::sphere, 64, 32), 256, 128},
      {"sphere, odd size", BuiltInSurfaceMeshes(kind::sphere, 64, 32), 211, 97},
      {"box, six grids", BuiltInSurfaceMeshes(kind::box, 5, 3), 90, 60},
      {"scattered, overlapping", Scatter(), 160, 120},
  };
}

// The grids of the meshes, with a null grid in the middle of the list.
class CGrids
{
public:
  // The list holds plain pointers to grids that m_owned keeps alive. Growing the vector moves the
  // owners, not the grids, so the earlier pointers stay valid.
  explicit CGrids(const std::vector<ON_Mesh>& meshes)
  {
    for (const ON_Mesh& mesh : meshes)
    {
      m_owned.push_back(NewTextureSpaceGrid(mesh));
      m_grids.Append(m_owned.back().get());
      // The count is 1 only after the first grid, so one null goes in: two meshes give grid, null,
      // grid. With a single mesh the null comes last.
      if (m_grids.Count() == 1) m_grids.Append(nullptr);
    }
  }
  const ON_SimpleArray<CMesh*>& Get() const { return m_grids; }

private:
  std::vector<std::unique_ptr<CMesh>> m_owned;
  ON_SimpleArray<CMesh*> m_grids; // borrowed from m_owned
};

// Compares bytes, not values, so even 0 and -0 differ: the fast search must repeat the rule's
// arithmetic exactly, not just come close.
bool SameBits(const ON_2fVector& a, const ON_2fVector& b)
{
  return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

TEST(RasterFaceSearchTest, FindsTheFaceAndParametersOfTheRuleAtEveryPixel)
{
  for (const CRaster& raster : Rasters())
  {
    SCOPED_TRACE(raster.m_name);
    const CGrids grids(raster.m_meshes);
    CRasterFaceSearch search(grids.Get(), raster.m_width, raster.m_height);
    const float du = 1.0f / static_cast<float>(raster.m_width);
    const float dv = 1.0f / static_cast<float>(raster.m_height);
    int found = 0, mismatches = 0;
    for (int y = 0; y < raster.m_height; y++)
    {
      // Has to come before the row's first Find, as the search takes only x from then on. The two
      // other searches start the row afresh through their null last faces.
      search.StartRow(y);
      const CFace* rule_last = nullptr;
      const CFace* point_last = nullptr;
      for (int x = 0; x < raster.m_width; x++)
      {
        // Each coordinate is a product, not a running sum, so rounding errors do not build up
        // along the row.
        const ON_2fPoint X(static_cast<float>(x) * du, static_cast<float>(y) * dv);
        ON_2fVector rule_st, raster_st, point_st;
        const CFace* rule = RuleFind(grids.Get(), rule_last, X, rule_st);
        const CFace* raster_face = search.Find(x, raster_st);
        const CFace* point = FindTextureSpaceFace(grids.Get(), point_last, X, point_st);
        // The parameters are compared only where the rule finds a face, because a miss leaves them
        // without meaning.
        const bool bSame = raster_face == rule && point == rule &&
                           (!rule || (SameBits(raster_st, rule_st) && SameBits(point_st, rule_st)));
        // The counter rises for each mismatch, but only the first one is reported, which keeps a
        // broken search from flooding the log.
        if (!bSame && mismatches++ == 0) ADD_FAILURE() << "first difference at pixel " << x << ", " << y;
        // A pixel without a face leaves the remembered one in place, so it is tried again after a
        // gap.
        if (rule) found++, rule_last = rule;
        if (point) point_last = point;
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(found, 0); // the raster does meet faces
  }
}

TEST(RasterFaceSearchTest, TexelWalkHandsOnTheRulesSamplesInOrder)
{
  // m_samples counts along one side of the pixel, so 3 stands for 3 x 3 samples.
  struct CRule
  {
    const char* m_name;
    int m_samples;
    bool m_bCentre;
  };
  const CRule rules[] = {{"corner", 1, false},
                         {"centre", 1, true},
                         {"3 x 3 at the corner", 3, false},
                         {"2 x 2 at the centre", 2, true}};
  for (const CRaster& raster : Rasters())
    for (const CRule& rule : rules)
    {
      SCOPED_TRACE(testing::Message() << raster.m_name << ", " << rule.m_name);
      CRhinoImageOptions options;
      options.m_samples = rule.m_samples;
      options.m_bSampleAtCentre = rule.m_bCentre;
      const CGrids grids(raster.m_meshes);
      const CTexelWalk walk(grids.Get(), options, raster.m_width, raster.m_height);
      const CPixelSamples samples(options, raster.m_width, raster.m_height);
      // One row object serves the whole raster, so anything it carried over from one row to the
      // next would show up as a difference.
      CTexelWalk::CRow row(walk);
      // A row shorter than the raster is walked only as far as it goes.
      const int width = raster.m_width - 3;
      int found = 0, mismatches = 0;
      for (int y = 0; y < raster.m_height; y++)
      {
        // The rule's samples of the row, in order, and each pixel's count.
        struct CHit
        {
          int m_x, m_k;
          const CFace* m_face;
          ON_2fVector m_st;
          ON_2fPoint m_point;
        };
        std::vector<CHit> expected, walked;
        std::vector<int> expected_counts(static_cast<std::size_t>(width), 0), walked_counts;
        // The remembered face passes from sample to sample and from pixel to pixel, but not into
        // the next row.
        const CFace* last = nullptr;
        for (int x = 0; x < width; x++)
          for (int k = 0; k < samples.Count(); k++)
          {
            const ON_2fPoint X(samples.U(x, k), samples.V(y, k));
            ON_2fVector st;
            if (const CFace* face = RuleFind(grids.Get(), last, X, st))
            {
              expected.push_back({x, k, face, st, X});
              expected_counts[static_cast<std::size_t>(x)]++;
              last = face;
            }
          }
        // The first callback receives each covered sample, the second the number of covered
        // samples of each pixel, including a 0 for a pixel without any.
        walk.WalkRow(
            row, y, width,
            [&](int x, int k, const CFace& face, const ON_2fVector& st, const ON_2fPoint& X) {
              walked.push_back({x, k, &face, st, X});
            },
            [&](int x, int covered)
            {
              // The pixels must be reported one by one from 0 upwards: when two counts are stored,
              // the next call has to be for x = 2.
              if (x != static_cast<int>(walked_counts.size())) mismatches++;
              walked_counts.push_back(covered);
            });
        found += static_cast<int>(expected.size());
        bool bSame = walked.size() == expected.size() && walked_counts == expected_counts;
        // The loop runs only while bSame holds, so vectors of different lengths are never indexed
        // against each other.
        for (std::size_t i = 0; bSame && i < walked.size(); i++)
          bSame = walked[i].m_x == expected[i].m_x && walked[i].m_k == expected[i].m_k &&
                  walked[i].m_face == expected[i].m_face && SameBits(walked[i].m_st, expected[i].m_st) &&
                  walked[i].m_point.x == expected[i].m_point.x &&
                  walked[i].m_point.y == expected[i].m_point.y;
        if (!bSame && mismatches++ == 0) ADD_FAILURE() << "first difference in row " << y;
      }
      EXPECT_EQ(mismatches, 0);
      EXPECT_GT(found, 0);
    }
}

TEST(RasterFaceSearchTest, NormalMapPixelsAreTheRulesFaceColours)
{
  struct CImageSize
  {
    int m_width_change, m_height_change; // image size against the generator's
  };
  // The image may differ from the generator's size: pixels beyond either are left alone.
  const CImageSize sizes[] = {{0, 0}, {5, 3}, {-7, -4}};
  for (const CRaster& raster : Rasters())
    for (const CImageSize& size : sizes)
    {
      SCOPED_TRACE(testing::Message() << raster.m_name << ", image size change " << size.m_width_change
                                      << ", " << size.m_height_change);
      const CGrids grids(raster.m_meshes);
      const int width = raster.m_width + size.m_width_change;
      const int height = raster.m_height + size.m_height_change;
      // Both images start out alike, so pixels that neither loop writes have to stay equal too.
      CRhinoDib image(width, height, 24), expected(width, height, 24);
      // The grids are handed over directly, so the generator needs no object here.
      CNormalMapGenerator(raster.m_width, raster.m_height, nullptr).DrawNormals(image, grids.Get());

      // The rule's loop with SetPixel, as the generator's pixel loop is specified.
      const float iw = 1.0f / static_cast<float>(raster.m_width);
      const float ih = 1.0f / static_cast<float>(raster.m_height);
      // The loop covers the generator's size, not the image's: the 90 x 60 raster with the change
      // -7, -4 has an image of 83 x 56, and SetPixel is still called for column 89.
      for (int y = 0; y < raster.m_height; y++)
      {
        const CFace* last = nullptr;
        for (int x = 0; x < raster.m_width; x++)
        {
          ON_2fVector st;
          const ON_2fPoint X(static_cast<float>(x) * iw, static_cast<float>(y) * ih);
          // An uncovered pixel keeps this middle grey, the same colour that a zero normal would
          // give.
          float rgb[3] = {0.5f, 0.5f, 0.5f};
          if (const CFace* face = RuleFind(grids.Get(), last, X, st))
          {
            const ON_3dVector n = face->Normal();
            // Maps each component from [-1, 1] to [0, 1]: -1 becomes 0, 0 becomes 0.5 and 1
            // becomes 1.
            rgb[0] = static_cast<float>(0.5 * n.x + 0.5);
            rgb[1] = static_cast<float>(0.5 * n.y + 0.5);
            rgb[2] = static_cast<float>(0.5 * n.z + 0.5);
            last = face;
          }
          expected.SetPixel(x, y, rgb[0], rgb[1], rgb[2], -1.0f);
        }
      }
      // Counts rows, not pixels. Three bytes a pixel are compared, which leaves out any padding at
      // the end of a row.
      int differences = 0;
      for (int y = 0; y < height; y++)
        differences += std::memcmp(image.Row(y), expected.Row(y), 3 * static_cast<std::size_t>(width)) != 0;
      EXPECT_EQ(differences, 0) << "rows differ";
    }
}
