#pragma once
// Names and numbers of the document format (docs/document-format.md) that its reader and
// writer share.

#include "host/opennurbs/ON_Texture.h"

// The "format" and the newest "version" of the files this host writes and reads.
inline constexpr const char* kRhinoDocumentFormatName = "velmora";
inline constexpr int kRhinoDocumentFormatVersion = 1;
// How a mapping reference names the host's own renderer (uuidRhinoRenderApp).
inline constexpr const char* kRhinoCurrentRendererName = "current";

// A bump texture's "normal_map" names; a texture without a normal map has no such key.
struct CRhinoNormalMapName
{
  const char* m_name;
  ON_Texture::NORMAL_MAP m_kind;
};
inline constexpr CRhinoNormalMapName kRhinoNormalMapNames[] = {
    {"tangent", ON_Texture::tangent_space_normal_map},
    {"tangent-directx", ON_Texture::tangent_space_normal_map_y_down}};
