#pragma once
// The BakeTextures command: bakes each picked object's diffuse appearance into an image file
// of the user's choice and gives the object a material that shows it. Several objects take a
// name template for the file (transfer/ImageNameTemplate.h: {object}, {size}, {map} is
// "diffuse"), each baked as if alone; every name is made and checked before any work. A module-wide object;
// its base registers it with the host's command table.

#include "host/rhino/CRhinoCommand.h"

// The BakeTextures command.
class CCommandVelmora : public CRhinoCommand
{
public:
  CCommandVelmora();

  // 6bbae7a0-379f-467e-b5d5-13453debb8ba.
  ON_UUID CommandUUID() override;
  // "BakeTextures".
  const wchar_t* EnglishCommandName() override;
  // 0 done, 1 nothing picked, 3 failed.
  result RunCommand(const CRhinoCommandContext& context) override;
};
