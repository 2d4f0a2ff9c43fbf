#pragma once
// Names and numbers of the document format (docs/document-format.md) that its reader and
// writer share.

#include "host/opennurbs/ON_Texture.h"

#include <string>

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

// A document's "units": the name and the metres in one model unit. Without "units", one unit
// is one metre.
struct CRhinoUnitName
{
  const char* m_name;
  double m_metres;
};
inline constexpr CRhinoUnitName kRhinoUnitNames[] = {
    {"mm", 0.001}, {"cm", 0.01}, {"m", 1.0}, {"in", 0.0254}, {"ft", 0.3048}};

// The metres in one unit named `name`; 1 for an empty or unknown name (the fallback: metres).
inline double RhinoMetresPerUnit(const std::string& name)
{
  for (const CRhinoUnitName& unit : kRhinoUnitNames)
    if (name == unit.m_name) return unit.m_metres;
  return 1.0;
}
