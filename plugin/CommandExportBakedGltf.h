#pragma once
// The ExportBakedGltf command: writes the picked objects (pre-selected ones are taken) with
// their baked materials to a glTF 2.0 file (export/GltfExport.h). It asks for the file and
// the size of the baked images through the save-image prompt (proposing the display-baking
// size; it asks padding, samples, sample-at and seams, proposing seams off as the display bakes,
// and refuses the others in one line), then whether to bake images the cache lacks ("Yes"/"No", default "No")
// and the path of a preview page (empty: none). Warnings and the reason of a failure go to the command line.
// Changes nothing in the document. A module-wide object.

#include "host/rhino/CRhinoCommand.h"

class CCommandExportBakedGltf : public CRhinoCommand
{
public:
  CCommandExportBakedGltf();

  // 86b55dc1-2365-43c3-ab58-ff22f670388d.
  ON_UUID CommandUUID() override;
  // "ExportBakedGltf".
  const wchar_t* EnglishCommandName() override;
  // 0 written, 1 nothing picked or a prompt cancelled, 3 failed.
  result RunCommand(const CRhinoCommandContext& context) override;
};
