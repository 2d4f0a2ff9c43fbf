#pragma once
// The TransferTextures command: bakes what source objects show (their shape as a normal map,
// their appearance, occlusion or height) onto the texture space of a target object by ray
// casting, writes the image of the user's choice, and gives the target a material that shows
// a colour map (appearance) or a normal map (in its bump slot; a tangent-space one marked as
// such, with its green convention, for the display and the export). A module-wide object; its
// base registers it with the host's command table.
//
// Asks, in order: "Select target object" (pre-selection taken), "Select source objects"
// (one or more), the options (Map, Front, Rear, NormalY, Rays, AoDistance, Cage), then the save-image
// prompt (which asks padding, samples, sample-at, bits and dither, not seams). Reports "H of N pixels hit, S
// s" on the command line; every failure prints its one-line reason.

#include "host/rhino/CRhinoCommand.h"

class CCommandTransferTextures : public CRhinoCommand
{
public:
  CCommandTransferTextures();

  // 608fe6ee-54fb-4d54-ae5a-db6fb4ed1755.
  ON_UUID CommandUUID() override;
  // "TransferTextures".
  const wchar_t* EnglishCommandName() override;
  // 0 done, 1 cancelled or nothing picked, 3 failed.
  result RunCommand(const CRhinoCommandContext& context) override;
};
