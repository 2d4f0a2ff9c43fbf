#include "host/opennurbs/ON_TextureMapping.h"

#include "host/opennurbs/ON_CRC32.h"

#include <cmath>
#include <numbers>

namespace
{
// The transform whose columns are the frame's axes and origin: it takes mapping space to
// the world. Its inverse is the mapping's point transform.
ON_Xform FrameToWorld(const ON_3dPoint& origin, const ON_3dVector& dx, const ON_3dVector& dy,
                      const ON_3dVector& dz)
{
  ON_Xform m;
  const ON_3dVector axes[3] = {dx, dy, dz};
  for (int c = 0; c < 3; c++)
  {
    m.m_xform[0][c] = axes[c].x;
    m.m_xform[1][c] = axes[c].y;
    m.m_xform[2][c] = axes[c].z;
  }
  m.m_xform[0][3] = origin.x;
  m.m_xform[1][3] = origin.y;
  m.m_xform[2][3] = origin.z;
  return m;
}

// An angle about the z axis as a fraction of a turn in [0, 1).
double TurnFraction(double y, double x)
{
  double u = std::atan2(y, x) / (2.0 * std::numbers::pi);
  if (u < 0.0) u += 1.0;
  return u >= 1.0 ? 0.0 : u;
}

// Two unit vectors that make a right-handed frame with `axis` (non-zero); an axis along
// +z gives the x and y axes.
void PerpendicularAxes(const ON_3dVector& axis, ON_3dVector& ex, ON_3dVector& ey)
{
  ON_3dVector ez = axis;
  ez.Unitize();
  ex = ON_CrossProduct(ON_3dVector(0, 1, 0), ez);
  if (!ex.Unitize())
  {
    ex = ON_CrossProduct(ez, ON_3dVector(1, 0, 0));
    ex.Unitize();
  }
  ey = ON_CrossProduct(ez, ex);
}

// A mapping type's evaluation of point p in mapping space. Only a projection that reads the
// normal takes world normal N into mapping space, so the others cost no normal transform.
using Projection = ON_3dPoint (*)(const ON_TextureMapping& mapping, const ON_3dPoint& p,
                                  const ON_3dVector& N);

ON_3dPoint CylinderProjection(const ON_TextureMapping& mapping, const ON_3dPoint& p, const ON_3dVector& N)
{
  if (mapping.m_bCapped)
  {
    const ON_3dVector n = mapping.m_Nxyz * N;
    if (std::fabs(n.z) > std::hypot(n.x, n.y)) return p;
  }
  return {TurnFraction(p.y, p.x), p.z, std::hypot(p.x, p.y)};
}

ON_3dPoint SphereProjection(const ON_TextureMapping&, const ON_3dPoint& p, const ON_3dVector&)
{
  const double latitude = std::atan2(p.z, std::hypot(p.x, p.y));
  return {TurnFraction(p.y, p.x), (latitude + 0.5 * std::numbers::pi) / std::numbers::pi,
          std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z)};
}

// The evaluation of each mapping type in mapping space, for the types that Evaluate
// handles. The plane's is the identity: no projection to call.
struct ProjectionRow
{
  ON_TextureMapping::TYPE type;
  Projection projection; // null: the point as it stands
};
constexpr ProjectionRow kProjections[] = {
    {ON_TextureMapping::plane_mapping, nullptr},
    {ON_TextureMapping::cylinder_mapping, CylinderProjection},
    {ON_TextureMapping::sphere_mapping, SphereProjection},
};

const ProjectionRow* ProjectionOf(ON_TextureMapping::TYPE type)
{
  for (const ProjectionRow& row : kProjections)
    if (row.type == type) return &row;
  return nullptr;
}

bool IsPositive(double v)
{
  return std::isfinite(v) && v > 0.0;
}
} // namespace

bool ON_TextureMapping::SetSurfaceParameterMapping()
{
  m_type = srfp_mapping;
  m_bCapped = false;
  m_Pxyz.Identity();
  m_Nxyz.Identity();
  m_uvw.Identity();
  return true;
}

bool ON_TextureMapping::SetPlaneMapping(const ON_3dPoint& origin, const ON_3dVector& dx,
                                        const ON_3dVector& dy, const ON_3dVector& dz)
{
  ON_Xform to_mapping = FrameToWorld(origin, dx, dy, dz);
  if (!to_mapping.Invert()) return false;
  ON_Xform normals;
  to_mapping.GetMappingXforms(m_Pxyz, normals);
  m_Nxyz = normals;
  m_type = plane_mapping;
  m_bCapped = false;
  m_uvw.Identity();
  return true;
}

bool ON_TextureMapping::SetCylinderMapping(const ON_3dPoint& base, const ON_3dVector& axis, double radius,
                                           bool bCapped)
{
  if (!IsPositive(radius) || !IsPositive(axis.Length())) return false;
  ON_3dVector ex, ey;
  PerpendicularAxes(axis, ex, ey);
  if (!SetPlaneMapping(base, ex * radius, ey * radius, axis)) return false;
  m_type = cylinder_mapping;
  m_bCapped = bCapped;
  return true;
}

bool ON_TextureMapping::SetSphereMapping(const ON_3dPoint& center, double radius)
{
  if (!IsPositive(radius)) return false;
  if (!SetPlaneMapping(center, ON_3dVector(radius, 0, 0), ON_3dVector(0, radius, 0),
                       ON_3dVector(0, 0, radius)))
    return false;
  m_type = sphere_mapping;
  return true;
}

int ON_TextureMapping::Evaluate(const ON_3dPoint& P, const ON_3dVector& N, ON_3dPoint* T) const
{
  const ProjectionRow* row = ProjectionOf(m_type);
  if (!row || !T) return 0;
  const ON_3dPoint p = m_Pxyz * P;
  *T = m_uvw * (row->projection ? row->projection(*this, p, N) : p);
  return 1;
}

ON__UINT32 ON_TextureMapping::DataCRC(ON__UINT32 current_remainder) const
{
  ON__UINT32 crc = ON_CRC32Of(current_remainder, m_mapping_id);
  crc = m_mapping_name.DataCRC(crc);
  crc = ON_CRC32Of(crc, m_type);
  crc = ON_CRC32Of(crc, m_bCapped);
  for (const ON_Xform* x : {&m_Pxyz, &m_Nxyz, &m_uvw})
    crc = ON_CRC32Of(crc, x->m_xform);
  return crc;
}
