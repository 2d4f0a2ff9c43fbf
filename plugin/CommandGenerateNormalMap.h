#pragma once
// The GenerateNormalMap command: lets the user pick one object and, in the save-image
// prompt, an image file and its size, and writes the object's normal map there
// (CNormalMapGenerator). Changes nothing in the document. A module-wide object, made by
// the plug-in module; its base registers it with the host's command table.

#include "host/rhino/CRhinoCommand.h"

class CCommandGenerateNormalMap : public CRhinoCommand
{
public:
  CCommandGenerateNormalMap();

  // 467cf23e-66b1-489c-aa49-c883725dc054.
  ON_UUID CommandUUID() override;
  // "GenerateNormalMap".
  const wchar_t* EnglishCommandName() override;
  // success (0): the map was written, or more or fewer than one object was picked;
  // cancel (1): nothing picked, or the image prompt cancelled (nothing is written);
  // failure (3): the pick gave no object, or the map could not be made or written.
  result RunCommand(const CRhinoCommandContext& context) override;
};
