// The module's resource table, published from the module file itself so that the host finds
// the options page's template in Velmora.rhp.

#include "ui/VelmoraResources.h"

VELMORA_WIN_RESOURCES(VelmoraResources())
