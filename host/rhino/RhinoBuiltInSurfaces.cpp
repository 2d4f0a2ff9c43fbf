/*
 * Builds meshes of simple shapes from a source's kind, sizes and segment counts. The table kKinds
 * says which size fields a kind uses; CheckSource reads them through it, and Patches turns a valid
 * source into one patch, or six for a box. GridMesh then samples each patch's evaluator on a grid
 * and joins the samples into faces. Creating an object takes the same path as meshing, while the
 * limit on the product of the segments is a separate call that neither makes.
 */
#include "host/rhino/RhinoBuiltInSurfaces.h"

#include "host/rhino/RhinoLimits.h"

#include "host/opennurbs/ON_TextureMapping.h"
#include "host/rhino/CRhinoObject.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace
{
using Kind = CRhinoGeometrySource::kind;
using Source = CRhinoGeometrySource;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kMaxSegments = RhinoLimits::MaxSurfaceSegments;

// Pointers to members let one loop in CheckSource read the sizes of any kind. They are checked in
// the order listed, so the first bad one gives the message.
constexpr CRhinoSurfaceParameter kPlaneSizes[] = {{"width", &Source::m_width}, {"height", &Source::m_height}};
constexpr CRhinoSurfaceParameter kSphereSizes[] = {{"radius", &Source::m_radius}};
constexpr CRhinoSurfaceParameter kCylinderSizes[] = {{"radius", &Source::m_radius},
                                                     {"height", &Source::m_height}};
constexpr CRhinoSurfaceParameter kTorusSizes[] = {{"radius", &Source::m_radius},
                                                  {"minor_radius", &Source::m_minor_radius}};
constexpr CRhinoSurfaceParameter kBoxSizes[] = {
    {"width", &Source::m_width}, {"depth", &Source::m_depth}, {"height", &Source::m_height}};

constexpr CRhinoBuiltInSurfaceKind kKinds[] = {
    {Kind::plane, "plane", kPlaneSizes},
    {Kind::sphere, "sphere", kSphereSizes},
    {Kind::cylinder, "cylinder", kCylinderSizes},
    {Kind::torus, "torus", kTorusSizes},
    {Kind::box, "box", kBoxSizes},
};

// A surface point and its unit normal at parameters (u, v).
struct SurfacePoint
{
  ON_3dPoint m_point;
  ON_3dVector m_normal;
};

// A parametric patch: its domain and its evaluator.
struct Patch
{
  ON_Interval m_u, m_v;
  // One signature serves the four evaluators, so that GridMesh need not know the surface; the
  // round ones ignore `e`.
  SurfacePoint (*m_evaluate)(const Source&, const ON_3dPoint& origin, const ON_3dVector e[2], double u,
                             double v);
  // The round surfaces use it too: as the centre of the sphere or torus, and of the cylinder's
  // circle at v = 0.
  ON_3dPoint m_origin;   // plane patches: the corner
  ON_3dVector m_e[2];    // plane patches: the unit edge directions
  bool m_bPoles = false; // each v end of the domain is a single point (a sphere's poles)
};

ON_3dVector Unit(const ON_3dVector& v)
{
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0 ? ON_3dVector(v.x / length, v.y / length, v.z / length) : v;
}

ON_3dVector Cross(const ON_3dVector& a, const ON_3dVector& b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

SurfacePoint PlanePoint(const Source&, const ON_3dPoint& origin, const ON_3dVector e[2], double u, double v)
{
  // The edges have unit length, so u and v are distances from the corner in model units.
  const ON_3dPoint p(origin.x + u * e[0].x + v * e[1].x, origin.y + u * e[0].y + v * e[1].y,
                     origin.z + u * e[0].z + v * e[1].z);
  return {p, Unit(Cross(e[0], e[1]))};
}

SurfacePoint SpherePoint(const Source& s, const ON_3dPoint& o, const ON_3dVector*, double u, double v)
{
  // u is the longitude and v the latitude: v = 0 is the equator, and v = pi/2 gives the top, (0,
  // 0, 1), whatever u is. The squares sum to 1, so no Unit call is needed.
  const ON_3dVector n(std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v));
  return {ON_3dPoint(o.x + s.m_radius * n.x, o.y + s.m_radius * n.y, o.z + s.m_radius * n.z), n};
}

SurfacePoint CylinderPoint(const Source& s, const ON_3dPoint& o, const ON_3dVector*, double u, double v)
{
  // The normal has no z part, and v is the height above the origin. Patches makes just this one
  // patch, so the cylinder is a tube without end caps.
  const ON_3dVector n(std::cos(u), std::sin(u), 0.0);
  return {ON_3dPoint(o.x + s.m_radius * n.x, o.y + s.m_radius * n.y, o.z + v), n};
}

SurfacePoint TorusPoint(const Source& s, const ON_3dPoint& o, const ON_3dVector*, double u, double v)
{
  const ON_3dVector n(std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v));
  // With radius 3 and minor_radius 1 the ring runs from 4 at v = 0 to 2 at v = pi. CheckSource
  // keeps minor_radius below radius, so it stays above 0.
  const double ring = s.m_radius + s.m_minor_radius * std::cos(v);
  return {ON_3dPoint(o.x + ring * std::cos(u), o.y + ring * std::sin(u), o.z + s.m_minor_radius * n.z), n};
}

// A grid of nu x nv quads over the patch, u along the first index. Quads run
// counter-clockwise seen from the side the normals point to. On a patch with poles the
// first and last rows are triangles of the three corners that are apart in 3D (with more
// than one row), so that no face is degenerate; the vertices and their texture
// coordinates stay those of the grid.
ON_Mesh GridMesh(const Source& source, const Patch& patch, int nu, int nv)
{
  ON_Mesh mesh;
  for (int j = 0; j <= nv; j++)
    for (int i = 0; i <= nu; i++)
    {
      // Both ends of the range get vertices, so a closed surface has two at its seam, in the same
      // place but with u = 0 and u = 2 pi. The parameters therefore never jump back within a face.
      const double u = patch.m_u.ParameterAt(double(i) / nu);
      const double v = patch.m_v.ParameterAt(double(j) / nv);
      const SurfacePoint sp = patch.m_evaluate(source, patch.m_origin, patch.m_e, u, v);
      mesh.AddVertex(ON_3fPoint(float(sp.m_point.x), float(sp.m_point.y), float(sp.m_point.z)));
      mesh.m_N.Append(ON_3fVector(float(sp.m_normal.x), float(sp.m_normal.y), float(sp.m_normal.z)));
      mesh.m_S.Append(ON_2dPoint(u, v));
    }
  // Follows the order of the loop above, nu + 1 vertices per row: with nu = 4, index(1, 2) is 11.
  auto index = [nu](int i, int j) { return j * (nu + 1) + i; };
  for (int j = 0; j < nv; j++)
    for (int i = 0; i < nu; i++)
    {
      const int a = index(i, j), b = index(i + 1, j), c = index(i + 1, j + 1), d = index(i, j + 1);
      // In the first row a and b are the same point in 3D, in the last row c and d, so each
      // triangle leaves out one of the pair. A single row has a pole at both ends and keeps its
      // quads.
      if (patch.m_bPoles && nv > 1 && j == 0)
        mesh.AddTriangle(a, c, d);
      else if (patch.m_bPoles && nv > 1 && j == nv - 1)
        mesh.AddTriangle(a, b, c);
      else
        mesh.AddQuad(a, b, c, d);
    }
  mesh.m_srf_domain[0] = patch.m_u;
  mesh.m_srf_domain[1] = patch.m_v;
  mesh.m_packed_tex_domain[0] = ON_Interval(0, 1);
  mesh.m_packed_tex_domain[1] = ON_Interval(0, 1);
  return mesh;
}

Patch PlanePatch(const ON_3dPoint& origin, const ON_3dVector& e0, double length0, const ON_3dVector& e1,
                 double length1)
{
  return {ON_Interval(0, length0), ON_Interval(0, length1), PlanePoint, origin, {e0, e1}};
}

// The six faces of a box: front (-y), right (+x), back (+y), left (-x), top (+z), bottom
// (-z), each as a corner and two unit edges whose cross product points outwards.
std::vector<Patch> BoxPatches(const Source& s)
{
  const ON_3dPoint& o = s.m_origin;
  const double w = s.m_width, d = s.m_depth, h = s.m_height;
  const ON_3dVector x(1, 0, 0), y(0, 1, 0), z(0, 0, 1), mx(-1, 0, 0), my(0, -1, 0);
  // The order decides the cell each face gets in RhinoMeshBuiltInSurface, and the order of the
  // edges decides the normal. For the back face, (-1, 0, 0) x (0, 0, 1) = (0, 1, 0), which points
  // outwards; swapping the two edges would turn the face inside out.
  return {
      PlanePatch(o, x, w, z, h),
      PlanePatch(ON_3dPoint(o.x + w, o.y, o.z), y, d, z, h),
      PlanePatch(ON_3dPoint(o.x + w, o.y + d, o.z), mx, w, z, h),
      PlanePatch(ON_3dPoint(o.x, o.y + d, o.z), my, d, z, h),
      PlanePatch(ON_3dPoint(o.x, o.y, o.z + h), x, w, y, d),
      PlanePatch(ON_3dPoint(o.x, o.y + d, o.z), x, w, my, d),
  };
}

std::vector<Patch> Patches(const Source& s)
{
  constexpr double kHalfPi = std::numbers::pi / 2.0;
  switch (s.m_kind)
  {
  case Kind::plane:
    return {PlanePatch(s.m_origin, ON_3dVector(1, 0, 0), s.m_width, ON_3dVector(0, 1, 0), s.m_height)};
  case Kind::sphere:
    return {{ON_Interval(0, kTwoPi), ON_Interval(-kHalfPi, kHalfPi), SpherePoint, s.m_origin, {}, true}};
  case Kind::cylinder:
    return {{ON_Interval(0, kTwoPi), ON_Interval(0, s.m_height), CylinderPoint, s.m_origin, {}}};
  case Kind::torus:
    return {{ON_Interval(0, kTwoPi), ON_Interval(0, kTwoPi), TorusPoint, s.m_origin, {}}};
  case Kind::box:
    return BoxPatches(s);
  // Gives no patches and so no meshes; RhinoMeshBuiltInSurface turns such kinds away before it
  // gets here.
  default:
    return {};
  }
}

// "1e+30", "2.5".
std::string Number(double value)
{
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string CheckSource(const Source& source, const CRhinoBuiltInSurfaceKind& row)
{
  for (const CRhinoSurfaceParameter& p : row.m_parameters)
  {
    const double value = source.*p.m_field;
    // NaN and infinity fail the first test, zero and negative sizes the second.
    if (!(std::isfinite(value) && value > 0)) return std::string(p.m_name) + " must be a positive number";
    if (value > RhinoLimits::MaxSurfaceExtent)
      return std::string(p.m_name) + " " + Number(value) + " is above the limit of " +
             Number(RhinoLimits::MaxSurfaceExtent);
  }
  // Equal radii are refused too: the ring would shrink to 0 at v = pi, putting that whole row of
  // vertices in one point.
  if (row.m_kind == Kind::torus && !(source.m_minor_radius < source.m_radius))
    return "minor_radius must be below radius";
  // The message spells out the bounds, so it has to change along with kMaxSegments.
  for (int n : {source.m_u_segments, source.m_v_segments})
    if (n < 1 || n > kMaxSegments) return "segments must lie between 1 and 1024";
  // Needed ahead of the range check below, where a comparison with NaN is false and would let it
  // pass.
  if (!(std::isfinite(source.m_origin.x) && std::isfinite(source.m_origin.y) &&
        std::isfinite(source.m_origin.z)))
    return "origin must be finite";
  for (double c : {source.m_origin.x, source.m_origin.y, source.m_origin.z})
    if (std::fabs(c) > RhinoLimits::MaxSurfaceExtent)
      return "origin coordinate " + Number(c) + " is beyond the limit of " +
             Number(RhinoLimits::MaxSurfaceExtent) + " either side of 0";
  return {};
}
} // namespace

std::string RhinoCheckBuiltInSurfaceSegments(const CRhinoGeometrySource& source)
{
  // Widened before multiplying: 65536 x 65536 is 2^32, too large for a 32-bit int. The counts are
  // not checked one by one here; CheckSource does that.
  if (std::int64_t(source.m_u_segments) * source.m_v_segments <= RhinoLimits::MaxSurfaceSegmentProduct)
    return {};
  return "segments " + std::to_string(source.m_u_segments) + " x " + std::to_string(source.m_v_segments) +
         " are above the limit of " + std::to_string(RhinoLimits::MaxSurfaceSegmentProduct) + " per surface";
}

std::span<const CRhinoBuiltInSurfaceKind> RhinoBuiltInSurfaceKinds()
{
  return kKinds;
}

const CRhinoBuiltInSurfaceKind* RhinoFindBuiltInSurfaceKind(CRhinoGeometrySource::kind kind)
{
  for (const CRhinoBuiltInSurfaceKind& row : kKinds)
    if (row.m_kind == kind) return &row;
  return nullptr;
}

bool RhinoMeshBuiltInSurface(const CRhinoGeometrySource& source, std::vector<ON_Mesh>& meshes,
                             std::string& error)
{
  const CRhinoBuiltInSurfaceKind* row = RhinoFindBuiltInSurfaceKind(source.m_kind);
  if (!row)
  {
    error = "not a built-in surface";
    return false;
  }
  // The checks finish before the first mesh is appended, which is what keeps `meshes` unchanged on
  // failure. On success `error` is not touched.
  if (std::string reason = CheckSource(source, *row); !reason.empty())
  {
    error = reason;
    return false;
  }
  const std::vector<Patch> patches = Patches(source);
  const int columns = patches.size() > 1 ? 3 : 1;
  const int rows = patches.size() > 1 ? 2 : 1;
  ON_TextureMapping srfp;
  srfp.SetSurfaceParameterMapping();
  for (std::size_t k = 0; k < patches.size(); k++)
  {
    ON_Mesh mesh = GridMesh(source, patches[k], source.m_u_segments, source.m_v_segments);
    // A box packs its faces into a grid of cells, front face at the bottom left.
    const double col = double(int(k) % columns), row_index = double(int(k) / columns);
    // For k = 4, the top of a box, column 1 of row 1 gives [1/3, 2/3] by [1/2, 1]. A lone patch
    // has one column and one row and gets [0, 1] both ways.
    mesh.m_packed_tex_domain[0] = ON_Interval(col / columns, (col + 1) / columns);
    mesh.m_packed_tex_domain[1] = ON_Interval(row_index / rows, (row_index + 1) / rows);
    mesh.SetTextureCoordinates(srfp, nullptr, false);
    meshes.push_back(std::move(mesh));
  }
  return true;
}

std::unique_ptr<CRhinoObject> RhinoCreateBuiltInSurfaceObject(const CRhinoGeometrySource& source)
{
  std::vector<ON_Mesh> meshes;
  std::string error;
  // The reason is dropped here; a caller that wants to show it has to call RhinoMeshBuiltInSurface
  // itself.
  if (!RhinoMeshBuiltInSurface(source, meshes, error)) return nullptr;
  return CRhinoObject::CreateSurfaceObject(std::move(meshes), source);
}
