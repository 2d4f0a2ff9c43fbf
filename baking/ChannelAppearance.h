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

// A drawing with a grid per non-null mesh of `meshes` (borrowed for the call; empty for
// sources alone) and the channel's sources for `object` (borrowed; it must outlive the
// drawing), their mappings resolved through the active document, the grids over `udim_tile`'s
// square (0: the meshes' packed region; geometry/FaceGrid.h). Never null.
std::unique_ptr<CBakeDrawing> NewChannelAppearance(const CBakeChannel& channel, const CRhinoObject& object,
                                                   const ON_SimpleArray<const ON_Mesh*>& meshes,
                                                   int udim_tile = 0);
