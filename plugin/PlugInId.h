#pragma once
// Who the plug-in is, as the host and the program's document report know it.

#include "host/opennurbs/ON_Uuid.h"

// The plug-in's identifier; documents key its settings record by it.
inline constexpr char VelmoraPlugInIdText[] = "34ef4274-e82b-4dc1-b6ce-11642fe700a8";
inline ON_UUID VelmoraPlugInId()
{
  return ON_UuidFromLiteral(VelmoraPlugInIdText);
}
