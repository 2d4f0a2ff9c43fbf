#pragma once
// A texture mapping of the document: how a surface point and normal become a texture
// coordinate. The point is first taken into the mapping's own space by m_Pxyz (normals by
// m_Nxyz); there
//   plane:    (x, y, z) as they stand: the unit square of the mapping space's xy plane
//             is texture space [0, 1]^2;
//   cylinder: axis z through the origin; u = angle about z / 2pi in [0, 1), v = z,
//             w = distance from the axis; with m_bCapped, points whose normal is closer
//             to the axis than to the side take the plane mapping of x and y instead;
//   sphere:   centre at the origin; u = longitude / 2pi in [0, 1), v = (latitude +
//             pi/2) / pi, w = distance from the centre;
// and the result is finally transformed by m_uvw. The surface-parameter type is applied
// by ON_Mesh::SetTextureCoordinates from the mesh's surface parameters; Evaluate does not
// handle it.

#include "host/opennurbs/ON_Defs.h"
#include "host/opennurbs/ON_Point.h"
#include "host/opennurbs/ON_Uuid.h"
#include "host/opennurbs/ON_Xform.h"
#include "host/opennurbs/ON_wString.h"

class ON_TextureMapping
{
public:
  enum TYPE : int
  {
    no_mapping = 0,
    srfp_mapping = 1,
    plane_mapping = 2,
    cylinder_mapping = 3,
    sphere_mapping = 4,
  };

  ON_UUID m_mapping_id;
  ON_wString m_mapping_name;
  TYPE m_type = no_mapping;
  bool m_bCapped = false; // cylinder caps; the boolean that directly follows the type
  ON_Xform m_Pxyz;        // world point -> mapping space
  ON_Xform m_Nxyz;        // world normal -> mapping space
  ON_Xform m_uvw;         // mapping-space result -> texture coordinate

  // Surface parameters, identity transforms; keeps the id and name. True.
  bool SetSurfaceParameterMapping();
  // The frame's origin goes to (0, 0, 0) and origin + dx, + dy, + dz to the unit axes.
  // False (unchanged) when the three vectors are not independent.
  bool SetPlaneMapping(const ON_3dPoint& origin, const ON_3dVector& dx, const ON_3dVector& dy,
                       const ON_3dVector& dz);
  // Axis from `base` along `axis` (its length is one unit of v), radius `radius`.
  bool SetCylinderMapping(const ON_3dPoint& base, const ON_3dVector& axis, double radius, bool bCapped);
  bool SetSphereMapping(const ON_3dPoint& center, double radius);

  // The texture coordinate of world point P with world normal N into *T. Returns 1 on
  // success, 0 for the surface-parameter and unknown types or a null T.
  int Evaluate(const ON_3dPoint& P, const ON_3dVector& N, ON_3dPoint* T) const;
  // CRC-32 of the whole record, continued from `current_remainder`.
  ON__UINT32 DataCRC(ON__UINT32 current_remainder) const;
};
