#pragma once
// A named view of a document: a perspective camera for the display pipeline. World
// coordinates, model units.

#include "host/opennurbs/ON_Point.h"
#include "host/opennurbs/ON_wString.h"

class CRhinoNamedView
{
public:
  ON_wString m_name;
  ON_3dPoint m_location = ON_3dPoint(0, -10, 0); // the camera's eye point
  ON_3dPoint m_target;                           // the point looked at
  ON_3dVector m_up = ON_3dVector(0, 0, 1);       // need not be perpendicular to the view
  // Full angle of view across the picture's smaller side, in degrees (0 to 180 exclusive).
  double m_lens_angle = 40.0;
};
