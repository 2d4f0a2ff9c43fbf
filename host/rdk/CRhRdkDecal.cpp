/*
 * Places decal images on points and samples them. Color picks a row of a table by mapping number,
 * lets that row's function turn the point into image coordinates (s, t), and then reads the image
 * through a cache that tries the file once. The cylindrical and spherical functions share one
 * helper for the axis frame and one for the horizontal sweep. The rest derives repeatable ids,
 * writes listing text and walks a list of decals.
 */
#include "host/rdk/CRhRdkDecal.h"

#include "host/rdk/RdkFileStamp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

namespace
{
constexpr double kTwoPi = 2.0 * std::numbers::pi;

bool InUnit(double x)
{
  return x >= 0.0 && x <= 1.0;
} // false for NaN

// The decal's frame about its axis: unit axis `a`, unit `x` (VectorAcross made
// perpendicular to the axis) and y = a x x. False for a zero axis or an across vector
// parallel to it.
bool AxisFrame(const CRhRdkDecal& decal, ON_3dVector& a, ON_3dVector& x, ON_3dVector& y)
{
  a = decal.VectorUp();
  if (!a.Unitize()) return false;
  const ON_3dVector across = decal.VectorAcross();
  // Subtracting the part along the axis leaves the perpendicular part: across (1, 0, 1) with axis
  // (0, 0, 1) gives (1, 0, 0).
  x = across - a * (across * a);
  // The limit is relative to the across vector's length, so it does not depend on model units.
  // Written as a negated comparison, it also rejects a zero or NaN across vector.
  if (!(x.Length() > 1e-12 * across.Length()) || !x.Unitize()) return false;
  // Already of unit length, since a and x are perpendicular unit vectors.
  y = ON_CrossProduct(a, x);
  return true;
}

// s over the horizontal sweep for the angle of (dx, dy) in the frame; false outside it or
// for an empty sweep or one above 2 pi.
bool SweepFraction(const CRhRdkDecal& decal, double dx, double dy, double& s)
{
  const double width = decal.HorzSweepEnd() - decal.HorzSweepStart();
  if (!(width > 0.0 && width <= kTwoPi)) return false;
  // fmod keeps the sign of its first argument, so a negative result is moved up one turn. With a
  // sweep from 3pi/2 to 5pi/2, direction 0 gives -3pi/2, then pi/2, and s = 0.5.
  double angle = std::fmod(std::atan2(dy, dx) - decal.HorzSweepStart(), kTwoPi);
  if (angle < 0.0) angle += kTwoPi;
  s = angle / width;
  return InUnit(s);
}

bool PlanarST(const CRhRdkDecal& decal, const ON_3dPoint& point, double& s, double& t)
{
  const ON_3dVector& across = decal.m_vector_across;
  const ON_3dVector& up = decal.m_vector_up;
  const ON_3dVector normal = ON_CrossProduct(across, up);
  const double det = normal * normal; // the Gram determinant of across and up
  if (!(det > 0.0)) return false;
  const ON_3dVector d = point - decal.m_origin;
  // On the side the decal faces, within rounding of its plane (a point in front needs no
  // tolerance, and no lengths).
  const double height = d * normal;
  // The height carries the factor |normal|, so the tolerance does too. With unit perpendicular
  // edges and |d| = 1, a point up to 3e-9 behind the plane still counts.
  if (height < 0.0 && height < -1e-9 * (across.Length() + up.Length() + d.Length()) * normal.Length())
    return false;
  const double aa = across * across, au = across * up, uu = up * up;
  const double da = d * across, du = d * up;
  // Cramer's rule on the dot products with both edges, so the edges need not be perpendicular. For
  // across (2, 0, 0), up (0, 1, 0) and d (1, 0.5, 0): det = 4, s = (1 * 2 - 0) / 4 = 0.5 and t =
  // (4 * 0.5 - 0) / 4 = 0.5.
  s = (uu * da - au * du) / det;
  if (!InUnit(s)) return false;
  t = (aa * du - au * da) / det;
  return InUnit(t);
}

bool CylindricalST(const CRhRdkDecal& decal, const ON_3dPoint& point, double& s, double& t)
{
  ON_3dVector a, x, y;
  if (!AxisFrame(decal, a, x, y) || !(decal.Height() > 0.0) || !(decal.Radius() > 0.0)) return false;
  const ON_3dVector d = point - decal.Origin();
  const double along = d * a;
  const double dx = d * x, dy = d * y;
  const double distance = std::hypot(dx, dy);
  // A point on the axis has no angle, so it is rejected along with those beyond the radius.
  if (!(distance > 0.0 && distance <= decal.Radius())) return false;
  t = along / decal.Height();
  return InUnit(t) && SweepFraction(decal, dx, dy, s);
}

bool SphericalST(const CRhRdkDecal& decal, const ON_3dPoint& point, double& s, double& t)
{
  ON_3dVector a, x, y;
  if (!AxisFrame(decal, a, x, y) || !(decal.Radius() > 0.0)) return false;
  const double height = decal.VertSweepEnd() - decal.VertSweepStart();
  if (!(height > 0.0)) return false;
  const ON_3dVector d = point - decal.Origin();
  const double distance = d.Length();
  if (!(distance > 0.0 && distance <= decal.Radius())) return false;
  // Rounding can push the ratio slightly past 1 near a pole, where asin would return NaN; hence
  // the clamp.
  const double latitude = std::asin(std::fmax(-1.0, std::fmin(1.0, (d * a) / distance)));
  t = (latitude - decal.VertSweepStart()) / height;
  return InUnit(t) && SweepFraction(decal, d * x, d * y, s);
}

bool TextureST(const CRhRdkDecal& decal, const ON_3dPoint& uvw, double& s, double& t)
{
  double min_u, min_v, max_u, max_v;
  decal.Bounds(min_u, min_v, max_u, max_v);
  // Rules out empty, reversed and NaN bounds before they are used as divisors.
  if (!(max_u > min_u) || !(max_v > min_v)) return false;
  s = (uvw.x - min_u) / (max_u - min_u);
  if (!InUnit(s)) return false;
  t = (uvw.y - min_v) / (max_v - min_v);
  return InUnit(t);
}

// Where each mapping kind puts the image, and how listings name it, by kind. They run once
// per baked pixel: the settings are read from the record itself, not through the interface,
// and t is left out where s already misses.
struct CMappingRow
{
  const char* m_name;
  // May write s before returning false, so the caller should pass locals rather than its own
  // outputs.
  bool (*m_st)(const CRhRdkDecal&, const ON_3dPoint&, double&, double&);
};
// Indexed by the mapping enum, so the order must follow its numbers; the assertion in MappingRow
// checks only the count.
const CMappingRow kMappings[] = {
    {"planar", PlanarST},
    {"cylindrical", CylindricalST},
    {"spherical", SphericalST},
    {"texture-coordinates", TextureST},
};
const CMappingRow* MappingRow(int mapping)
{
  static_assert(std::size(kMappings) == IRhRdkDecal::MappingCount);
  return mapping >= 0 && mapping < IRhRdkDecal::MappingCount ? &kMappings[mapping] : nullptr;
}

std::string Vector(double x, double y, double z)
{
  char text[96];
  std::snprintf(text, sizeof text, "(%g, %g, %g)", x, y, z);
  return text;
}
} // namespace

const char* IRhRdkDecal::MappingName(int mapping)
{
  const CMappingRow* row = MappingRow(mapping);
  return row ? row->m_name : nullptr;
}

CRhRdkDecal::CRhRdkDecal() : m_id(ON_CreateUuid()) {}

ON_UUID CRhRdkDecal::DerivedId(const std::string& owner, const ON_UUID& renderer_id, std::size_t index)
{
  // This constant and the layout of the name below determine every derived id; changing either
  // changes the ids of decals stored without one. The index is part of the name, so moving a decal
  // within its list also changes its id.
  static const ON_UUID space =
      ON_UuidFromLiteral("97a256df-dee3-491c-b58a-9774f27f2440"); // derived decal ids
  return ON_UuidFromName(space, owner + "/" + ON_UuidToString(renderer_id) + "/" + std::to_string(index));
}

void CRhRdkDecal::Bounds(double& min_u, double& min_v, double& max_u, double& max_v) const
{
  min_u = m_min_u;
  min_v = m_min_v;
  max_u = m_max_u;
  max_v = m_max_v;
}

ON__UINT32 CRhRdkDecal::ImageCRC(ON__UINT32 current_remainder) const
{
  return RhRdkFileStampCRC(current_remainder, m_image_file);
}

const CRhRdkImageSampler* CRhRdkDecal::CImage::Get(const ON_wString& path) const
{
  if (!m_bTried)
  {
    // Set before loading, so a file that fails is not tried again for every point. A different
    // path passed later is not looked at either.
    m_bTried = true;
    m_sampler.Load(path);
  }
  return m_sampler.IsLoaded() ? &m_sampler : nullptr;
}

bool CRhRdkDecal::Color(const ON_3dPoint& point, const ON_3dVector&, CRhRdkColor& colour,
                        ON_2dPoint& uv) const
{
  const CMappingRow* row = MappingRow(m_mapping);
  double s = 0.0, t = 0.0;
  // Coverage is decided first, so the image file is not read until a covered point is asked for.
  if (!row || !row->m_st(*this, point, s, t)) return false;
  // Mirroring follows the coverage test, and uv reports the mirrored value: s = 0.25 is sampled
  // and returned as 0.75.
  if (m_bMirrored) s = 1.0 - s;
  const CRhRdkImageSampler* image = m_image.Get(m_image_file);
  if (!image || !image->Sample(s, t, m_filter, CRhRdkImageSampler::clamp, colour)) return false;
  uv = ON_2dPoint(s, t);
  return true;
}

std::string CRhRdkDecal::Description() const
{
  const char* name = MappingName(m_mapping);
  // MappingName returns null for an unknown number, which must not reach the std::string
  // constructor. Such a decal also matches no case below and lists only the common settings.
  std::string text = std::string(name ? name : "unknown") + " decal " + ON_UuidToString(m_id) + " \"" +
                     m_image_file.ToUtf8() + "\"";
  char numbers[160];
  switch (m_mapping)
  {
  case planar:
    text += ": origin " + Vector(m_origin.x, m_origin.y, m_origin.z) + ", across " +
            Vector(m_vector_across.x, m_vector_across.y, m_vector_across.z) + ", up " +
            Vector(m_vector_up.x, m_vector_up.y, m_vector_up.z);
    break;
  case cylindrical:
  case spherical:
    std::snprintf(numbers, sizeof numbers, ", height %g, radius %g, sweep %g..%g, %g..%g", m_height, m_radius,
                  m_horz_sweep_start, m_horz_sweep_end, m_vert_sweep_start, m_vert_sweep_end);
    text += ": origin " + Vector(m_origin.x, m_origin.y, m_origin.z) + ", axis " +
            Vector(m_vector_up.x, m_vector_up.y, m_vector_up.z) + numbers;
    break;
  case texture_coordinates:
    std::snprintf(numbers, sizeof numbers, ": bounds u %g..%g, v %g..%g", m_min_u, m_max_u, m_min_v, m_max_v);
    text += numbers;
    break;
  }
  // The buffer can be reused because its earlier contents have already been copied into text.
  std::snprintf(numbers, sizeof numbers, ", transparency %g%s%s", m_transparency,
                m_filter == CRhRdkImageSampler::bilinear ? ", bilinear" : "",
                m_bMirrored ? ", mirrored" : "");
  return text + numbers;
}

CRhRdkDecalIterator::CRhRdkDecalIterator(std::vector<CRhRdkDecal> decals) : m_decals(std::move(decals)) {}

CRhRdkDecalIterator::~CRhRdkDecalIterator() = default;

void CRhRdkDecalIterator::Reset()
{
  m_next = 0;
}

const IRhRdkDecal* CRhRdkDecalIterator::Next()
{
  // At the end m_next stays put, so further calls keep returning null until Reset. The vector is
  // not changed after construction, so decals handed out earlier stay valid while the iterator
  // lives.
  return m_next < m_decals.size() ? &m_decals[m_next++] : nullptr;
}
