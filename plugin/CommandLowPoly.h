#pragma once
// The LowPoly command: from detailed objects to one game- or web-ready glTF asset. For each
// picked object (pre-selected ones are taken) it makes a simplified copy of its render meshes
// (geometry/MeshSimplifier.h), gives the copy a texture space (its own, kept when worth
// keeping, else unwrap/MeshUnwrapper.h), transfers every asked map from the original onto it
// (transfer/TransferBaker.h, one bake per map, the cage from the simplifier's measured error),
// adds it to the document as a mesh object "NAME-low" with a material showing the maps, and
// finally exports the copies to one glTF file (export/GltfExport.h) with the normal map as
// normalTexture and the ambient occlusion as occlusionTexture.
//
// Asks, in order: "Select objects to simplify", the options (Faces, Ratio, Error, Maps,
// Unwrap, Padding, LockBorders, Samples, Preview: a preview page of the glTF to write, empty for
// none), then the save-image prompt for the glTF file
// (.glb or .gltf) and the maps' size. Beside the glTF file it writes, for object label L,
// L's low mesh as STEM-L-low.obj (L: the object's name, its characters other than letters,
// digits, '-' and '_' made '_', "-N" added for a second object of that name) (so that a saved document can
// name it) and each map as STEM-L-MAP.png (no appearance map for an object that shows no texture: the copy
// keeps its diffuse colour). Reports per object the faces before and after, the error, the charts, the
// packing efficiency and stretch, and per map the pixels hit and those without a hit.

#include "host/rhino/CRhinoCommand.h"

class CCommandLowPoly : public CRhinoCommand
{
public:
  CCommandLowPoly();

  // 4c1f7d2a-93e5-4b8e-a0d6-5e27c8b13f94.
  ON_UUID CommandUUID() override;
  // "LowPoly".
  const wchar_t* EnglishCommandName() override;
  // 0 done, 1 cancelled or nothing picked, 3 failed (a bad option, an object without
  // faces, a mesh that cannot be unwrapped, a map or file that cannot be written, a copy's
  // mesh file that would overwrite the document or a mesh file it reads).
  result RunCommand(const CRhinoCommandContext& context) override;
};
