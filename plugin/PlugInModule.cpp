// The module-wide objects of Velmora.rhp. The host loads the module and they are made, in
// the order they are defined here; it unloads it and they are destroyed in reverse order.
// The plug-in object comes first, so that the commands made next are registered for it.

#include "plugin/CommandBakeTextures.h"
#include "plugin/CommandExportBakedGltf.h"
#include "plugin/CommandGenerateNormalMap.h"
#include "plugin/CommandLowPoly.h"
#include "plugin/CommandTransferTextures.h"
#include "plugin/VelmoraApp.h"
#include "plugin/VelmoraPlugIn.h"

namespace
{
CVelmoraPlugIn thePlugIn;
CCommandGenerateNormalMap theGenerateNormalMapCommand;
CCommandVelmora theBakeTexturesCommand;
CCommandTransferTextures theTransferTexturesCommand;
CCommandExportBakedGltf theExportBakedGltfCommand;
CCommandLowPoly theLowPolyCommand;
CVelmoraApp theApp;
} // namespace
