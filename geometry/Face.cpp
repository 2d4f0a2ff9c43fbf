/*
 * Inverts a triangle's texture-space edges once at construction, so that lookups only multiply and
 * add, and turns the resulting face parameters back into 3D points.
 */
#include "geometry/Face.h"

#include <cmath>

CFace::CFace(const ON_2fPoint tc[3], const ON_3fPoint pt[3], const ON_3fVector& normal)
    : m_t0(tc[0]), m_inv_det(0), m_inv{0, 0, 0, 0}, m_pt{pt[0], pt[1], pt[2]}, m_normal(normal)
{
  const ON_2fVector e1 = tc[1] - tc[0];
  const ON_2fVector e2 = tc[2] - tc[0];
  const float det = e2.y * e1.x - e1.y * e2.x;
  if (det == 0.0f) return;
  const float inv_det = 1.0f / det;
  // Corners (0, 0), (2, 0), (0, 4) give det 8 and inverse 0.5, 0, 0, 0.25, so (1, 1) has s = 0.5,
  // t = 0.25.
  const float inv[4] = {e2.y * inv_det, -e2.x * inv_det, -e1.y * inv_det, e1.x * inv_det};
  // A nearly flat triangle whose inverse overflows would accept every point through the
  // not-a-number rule of Contains; it is kept degenerate instead.
  for (const float entry : inv)
    if (!std::isfinite(entry)) return;
  // Set only once every entry is finite: Contains takes a zero here as the degenerate mark.
  m_inv_det = inv_det;
  for (int k = 0; k < 4; k++)
    m_inv[k] = inv[k];
}

void CFace::PointAt(const ON_2fVector& st, ON_3dPoint& point) const
{
  ON_3fPoint p = m_pt[0];
  p += (m_pt[1] - m_pt[0]) * st.x;
  p += (m_pt[2] - m_pt[0]) * st.y;
  point = ON_3dPoint(p);
}

void CFace::GetTextureBBox(const ON_2fPoint tc[3], ON_2dPoint& min, ON_2dPoint& max)
{
  // A not-a-number first corner stays in the box, since every comparison with it fails; in later
  // corners it is ignored.
  min = max = ON_2dPoint(tc[0].x, tc[0].y);
  for (int k = 1; k < 3; k++)
  {
    const ON_2fPoint& c = tc[k];
    if (c.x < min.x) min.x = c.x;
    if (c.y < min.y) min.y = c.y;
    if (c.x > max.x) max.x = c.x;
    if (c.y > max.y) max.y = c.y;
  }
}
