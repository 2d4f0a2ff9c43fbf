#include "host/rhino/CRhinoViewport.h"

#include "host/rhino/CRhinoNamedView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Towards the eye from the target in a default view: above, in front and to the right.
const ON_3dVector kDefaultViewBack(0.5, -1.0, 0.75);
// The framed sphere's radius takes this share of half the picture's smaller side.
constexpr double kFrameFill = 0.9;
// Near clipping distance as a share of the eye's distance from the target.
constexpr double kNearShare = 1e-3;

bool IsFinite(const ON_3dPoint& p)
{
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
bool IsFinite(const ON_3dVector& v)
{
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
double Radians(double degrees)
{
  return degrees * std::numbers::pi / 180.0;
}
} // namespace

CRhinoViewport::CRhinoViewport()
{
  SetCamera(ON_3dPoint(0, -10, 0), ON_3dPoint(0, 0, 0), ON_3dVector(0, 0, 1), 40.0);
}

bool CRhinoViewport::SetScreenSize(int width, int height)
{
  if (width <= 0 || height <= 0) return false;
  m_width = width;
  m_height = height;
  UpdateProjection();
  return true;
}

bool CRhinoViewport::SetCamera(const ON_3dPoint& location, const ON_3dPoint& target, const ON_3dVector& up,
                               double lens_angle)
{
  if (!IsFinite(location) || !IsFinite(target) || !IsFinite(up) || !std::isfinite(lens_angle)) return false;
  if (!(lens_angle > 0.0 && lens_angle < 180.0)) return false;
  ON_3dVector forward = target - location;
  if (!forward.Unitize()) return false;
  ON_3dVector right = ON_CrossProduct(forward, up);
  // A tolerance relative to the up vector's length catches an up nearly along the view.
  if (!(right.Length() > 1e-9 * up.Length()) || !right.Unitize()) return false;
  m_location = location;
  m_target = target;
  m_z = forward;
  m_x = right;
  m_y = ON_CrossProduct(right, forward);
  m_lens_angle = lens_angle;
  m_near = kNearShare * location.DistanceTo(target);
  UpdateProjection();
  return true;
}

bool CRhinoViewport::SetCamera(const CRhinoNamedView& view)
{
  return SetCamera(view.m_location, view.m_target, view.m_up, view.m_lens_angle);
}

bool CRhinoViewport::ZoomExtents(const ON_3dPoint& box_min, const ON_3dPoint& box_max)
{
  if (!IsFinite(box_min) || !IsFinite(box_max)) return false;
  if (box_min.x > box_max.x || box_min.y > box_max.y || box_min.z > box_max.z) return false;
  const ON_3dPoint centre((box_min.x + box_max.x) / 2, (box_min.y + box_max.y) / 2,
                          (box_min.z + box_max.z) / 2);
  // A point-sized box still gets a camera at a usable distance.
  const double radius = std::max(0.5 * box_min.DistanceTo(box_max), 1e-6);
  const double half_angle = Radians(m_lens_angle) / 2.0;
  const double distance = radius / (kFrameFill * std::sin(half_angle));
  ON_3dVector back = kDefaultViewBack;
  back.Unitize();
  return SetCamera(centre + back * distance, centre, ON_3dVector(0, 0, 1), m_lens_angle);
}

void CRhinoViewport::UpdateProjection()
{
  m_focal = 0.5 * std::min(m_width, m_height) / std::tan(Radians(m_lens_angle) / 2.0);
}
