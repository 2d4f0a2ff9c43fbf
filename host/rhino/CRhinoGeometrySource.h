#pragma once
// Where an object's geometry came from, kept with the object so that saving a document
// writes what was read: a mesh file, or a built-in surface with its parameters. Lengths
// are in model units, positions in world coordinates.

#include "host/opennurbs/ON_Point.h"

#include <string>

class CRhinoGeometrySource
{
public:
  enum class kind
  {
    none,      // made in code; written as nothing and not readable back
    mesh_file, // m_file
    plane,     // m_width (x) by m_height (y), lower-left corner at m_origin; domain [0,w] x [0,h]
    sphere,    // m_radius about m_origin; domain [0,2pi] x [-pi/2,pi/2]
    cylinder,  // m_radius, axis +z from m_origin up m_height, no caps; domain [0,2pi] x [0,h]
    torus,     // m_radius (to the tube's centre), m_minor_radius, axis +z; domain [0,2pi]^2
    box,       // m_width (x), m_depth (y), m_height (z) from the corner m_origin; six faces
  };

  kind m_kind = kind::none;
  std::string m_file; // mesh_file: absolute path (UTF-8); written relative to the document
  int m_part = -1;    // mesh_file: the one part of the file's scene (RhinoMeshScene.h); -1: all meshes
  ON_3dPoint m_origin;
  double m_radius = 1.0;
  double m_minor_radius = 0.25;
  double m_width = 1.0;
  double m_height = 1.0;
  double m_depth = 1.0;
  // Mesh density of built-in surfaces: quads along u and along v (a box: per face side).
  int m_u_segments = 32;
  int m_v_segments = 16;
};
