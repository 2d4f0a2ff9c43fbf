#pragma once
// The maps a transfer bake can write, one row each: the name the command and the program
// take, and whether it is a normal map (mid grey where nothing was hit; it goes into the
// target material's bump slot) or a colour map (black; the diffuse slot).

#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class ETransferMap
{
  normal_object,         // the source's normal at the hit, object coordinates, 0.5 n + 0.5
  normal_tangent,        // that normal in the target's tangent frame at the pixel
  appearance,            // the source's diffuse appearance at the hit
  ambient_occlusion,     // the fraction of cosine-weighted rays from the hit that escape
  height,                // signed distance from the target to the hit over the cage range
  curvature,             // the source's mean curvature at the hit (geometry/MeshCurvature.h), flat 0.5
  curvature_from_normal, // the divergence of the tangent-space normal map across texels, flat 0.5
  uv_layout,             // the target's texture-space edges as white lines over black; needs no source
  position,              // the hit point, in the box of the target and the sources (0 .. 1) or raw
  normal_world,          // the source's normal at the hit, world coordinates, 0.5 n + 0.5
  opacity,               // the share of the pixel's samples whose ray hit a source
  id,                    // a flat colour per source object, material, UV shell or mesh
  thickness,             // the mean distance of rays cast inward from the hit to the next surface
  bent_normal,           // the mean direction of the occlusion rays that escape, 0.5 n + 0.5
};

struct CTransferMapRow
{
  const char* m_name;
  ETransferMap m_map;
  bool m_bNormalMap;
};

std::span<const CTransferMapRow> TransferMaps();
// The row named `name`; null for a name that names no map.
const CTransferMapRow* FindTransferMap(std::string_view name);
const CTransferMapRow& TransferMapRow(ETransferMap map);
// Whether a target without sources makes `map` from itself (its own normals, points, coverage).
bool TransferMapWithoutSources(ETransferMap map);
// Whether `map` casts the options' ray count of secondary rays from each hit (occlusion,
// thickness, bent normals), so that its cost grows with them.
bool TransferMapCastsSecondaryRays(ETransferMap map);
// The names of those maps, "normal-object, normal-tangent, ...".
std::string TransferMapNamesWithoutSources();
// "normal-object, normal-tangent, appearance, ambient-occlusion, height, ...".
std::string TransferMapNames();
// A comma-separated list of map names, each named once ("normal-tangent,height"), into `maps`
// in its order; false with a one-line reason for the first name that names no map or repeats.
bool ReadTransferMapList(std::string_view text, std::vector<ETransferMap>& maps, std::string& reason);
