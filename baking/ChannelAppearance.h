#pragma once
// What an object's channel shows at a surface point: the texture sources of one row of the
// channel table (baking/BakeChannel.h), in the order they colour a pixel: the RDK texture,
// or else the material's textures of the channel's type each through its own mapping
// channel; then the decals (channels with decals). Asked by the colour bakers over their
// face grids, and by anything else with pixel queries of its own (a ray's hit), without a
// baker.

#include "host/opennurbs/ON_SimpleArray.h"

#include <memory>

class CBakeDrawing;
class CRhinoObject;
class ON_Mesh;
struct CBakeChannel;

// Whether the object's channel has a source: an RDK texture, a material texture of the
// channel's type, or (channels with decals) a decal.
bool HasChannelSource(const CBakeChannel& channel, const CRhinoObject& object);

// Whether the object's diffuse appearance is its material's diffuse colour alone: the
// diffuse channel with no source. Such a bake is that colour where faces cover the image
// (it was black before, every source starting from black), and its cache key says so.
bool ShowsDiffuseColourAlone(const CBakeChannel& channel, const CRhinoObject& object);

// A drawing with a grid per non-null mesh of `meshes` (borrowed for the call; empty for
// sources alone) and the channel's sources for `object` (borrowed; it must outlive the
// drawing), their mappings resolved through the active document, the grids over `udim_tile`'s
// square (0: the meshes' packed region; geometry/FaceGrid.h). Never null.
std::unique_ptr<CBakeDrawing> NewChannelAppearance(const CBakeChannel& channel, const CRhinoObject& object,
                                                   const ON_SimpleArray<const ON_Mesh*>& meshes,
                                                   int udim_tile = 0);
