#pragma once
// A texture of a material: an image file, what it is used for, the mapping channel it is
// reached through, and how it blends into the colour beneath it:
//   X' = b0*S.X + K.X + b1*T.X + b2*min(T.X, S.X) + b3*max(T.X, S.X)
// for red, green, blue and alpha, with S the colour beneath, T the texel, K the
// constant colour as fractions and b = m_blend_RGB. A new texture replaces (b1 = 1,
// K = transparent black).

#include "host/opennurbs/ON_Color.h"
#include "host/opennurbs/ON_Defs.h"
#include "host/opennurbs/ON_Uuid.h"
#include "host/opennurbs/ON_wString.h"

class ON_Texture
{
public:
  enum TYPE : int
  {
    no_texture_type = 0,
    bitmap_texture = 1,
    bump_texture = 2,
    transparency_texture = 3,
    occlusion_texture = 23, // ambient occlusion (grey: red is the light that reaches); exported, not baked
    emap_texture = 86,
  };
  // Blending mode as stored; the bakers blend with the coefficients whatever the mode.
  enum MODE : int
  {
    no_texture_mode = 0,
    modulate_texture = 1,
    decal_texture = 2,
    blend_texture = 3,
  };

  // Mapping channel ids with a fixed meaning; other values name a mapping channel of the
  // object's mapping reference (0 reads as the mesh's coordinates where the bakers say so).
  static constexpr int mesh_coordinates_channel = 1;    // the mesh's own texture coordinates
  static constexpr int surface_parameters_channel = -2; // the object's surface parameters

  // What a bump texture's image holds: grey heights, or a tangent-space normal map
  // (0.5 n + 0.5 in the surface's tangent frame, blue along the normal) whose green runs
  // along the bitangent (OpenGL, +Y) or against it (DirectX). Other types ignore it.
  enum NORMAL_MAP : int
  {
    no_normal_map = 0,
    tangent_space_normal_map = 1,        // OpenGL, +Y
    tangent_space_normal_map_y_down = 2, // DirectX, -Y
  };

  ON_UUID m_texture_id;
  int m_mapping_channel_id = mesh_coordinates_channel;
  // How the image is sampled: the texel under the point, or bilinearly between the four
  // nearest texel centres ((i + 1/2)/width, (j + 1/2)/height), the image repeating.
  enum FILTER : int
  {
    nearest_filter = 0,
    linear_filter = 1,
  };
  // The filters' names in documents, by FILTER.
  static constexpr const char* FilterNames[] = {"nearest", "bilinear"};

  ON_wString m_filename; // absolute path once the document is loaded
  bool m_bOn = true;
  TYPE m_type = bitmap_texture;
  MODE m_mode = modulate_texture;
  ON_Color m_blend_constant = ON_Color(0, 0, 0, 0);
  double m_blend_RGB[4] = {0.0, 1.0, 0.0, 0.0}; // b0..b3
  NORMAL_MAP m_normal_map = no_normal_map;
  FILTER m_filter = nearest_filter;

  bool IsTangentSpaceNormalMap() const { return m_type == bump_texture && m_normal_map != no_normal_map; }

  // CRC-32 of every field, continued from `current_remainder`; the normal map kind only when
  // set and the filter only when it is not nearest, so that the CRC of a texture without
  // them is as it always was.
  ON__UINT32 DataCRC(ON__UINT32 current_remainder) const;
};
