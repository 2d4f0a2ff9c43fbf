#pragma once
// A render material: colours, finish values and the list of textures.

#include "host/opennurbs/ON_ClassArray.h"
#include "host/opennurbs/ON_Color.h"
#include "host/opennurbs/ON_Texture.h"
#include "host/opennurbs/ON_Uuid.h"
#include "host/opennurbs/ON_wString.h"

class ON_Material
{
public:
  virtual ~ON_Material() = default;

  ON_UUID m_material_id;
  int m_material_index = -1; // index in the document's material table, -1 when in none
  ON_wString m_material_name;
  ON_Color m_ambient = ON_Color(0, 0, 0);
  ON_Color m_diffuse = ON_Color(128, 128, 128);
  ON_Color m_emission = ON_Color(0, 0, 0);
  ON_Color m_specular = ON_Color(255, 255, 255);
  double m_reflectivity = 0.0;
  double m_shine = 0.0;        // 0 to 255
  double m_transparency = 0.0; // 0 opaque to 1 clear
  ON_ClassArray<ON_Texture> m_textures;

  // Appends a copy of `texture`; returns its index.
  int AddTexture(const ON_Texture& texture);
  // Removes every texture of `type` whose file name is `filename`; a null or empty
  // `filename` removes every texture of that type whatever its file. Returns how many.
  int DeleteTexture(const wchar_t* filename, ON_Texture::TYPE type);
  // CRC-32 of the settings and the whole texture list, continued from `current_remainder`.
  ON__UINT32 DataCRC(ON__UINT32 current_remainder) const;
};
