#pragma once
// The camera of a view: a perspective projection of world points (model units) into a
// picture of Width() x Height() pixels. Screen x runs right from the left edge, screen y
// up from the bottom row (the row order of CRhinoDib), both in pixels with pixel (i, j)
// covering [i, i+1) x [j, j+1). Camera coordinates: x right, y up, z the distance in
// front of the eye along the viewing direction.

#include "host/opennurbs/ON_Point.h"

class CRhinoNamedView;

class CRhinoViewport
{
public:
  // A 640 x 480 view from (0, -10, 0) towards the origin, z up, 40 degrees.
  CRhinoViewport();

  // Picture size in pixels; false (unchanged) unless both are positive.
  bool SetScreenSize(int width, int height);
  int Width() const { return m_width; }
  int Height() const { return m_height; }

  // `lens_angle` is the full angle of view, in degrees, across the picture's smaller side.
  // False (unchanged) when the eye is on the target, `up` is zero or parallel to the
  // viewing direction, the angle is outside (0, 180) or a value is not finite.
  bool SetCamera(const ON_3dPoint& location, const ON_3dPoint& target, const ON_3dVector& up,
                 double lens_angle);
  bool SetCamera(const CRhinoNamedView& view);
  // Looks at the box's centre from above, front and left (the default perspective
  // direction), from far enough that the box's bounding sphere fills the picture's
  // smaller side with a small margin; keeps the lens angle. False (unchanged) for a box
  // that is not finite or has min above max.
  bool ZoomExtents(const ON_3dPoint& box_min, const ON_3dPoint& box_max);

  const ON_3dPoint& CameraLocation() const { return m_location; }
  const ON_3dPoint& CameraTarget() const { return m_target; }
  double LensAngle() const { return m_lens_angle; }
  // The picture's up direction in world coordinates, unit length and square to the view.
  const ON_3dVector& CameraUp() const { return m_y; }

  ON_3dPoint WorldToCamera(const ON_3dPoint& p) const
  {
    const ON_3dVector d = p - m_location;
    return {d * m_x, d * m_y, d * m_z};
  }
  ON_3dVector WorldToCamera(const ON_3dVector& v) const { return {v * m_x, v * m_y, v * m_z}; }
  // Camera point with z > 0 to screen pixels; the z stays the depth.
  ON_3dPoint CameraToScreen(const ON_3dPoint& c) const
  {
    return {0.5 * m_width + m_focal * c.x / c.z, 0.5 * m_height + m_focal * c.y / c.z, c.z};
  }
  // Points closer to the eye than this are clipped away (camera z).
  double NearDistance() const { return m_near; }

private:
  void UpdateProjection();

  int m_width = 640;
  int m_height = 480;
  ON_3dPoint m_location;
  ON_3dPoint m_target;
  ON_3dVector m_x, m_y, m_z; // camera frame in world coordinates: right, up, forward
  double m_lens_angle = 40.0;
  double m_focal = 1.0; // pixels per unit of x / z
  double m_near = 1e-3;
};
