// The test program links the system directly, so it publishes the plug-in module's resources
// itself: pages made here find template 6520 in the program.

#include "ui/VelmoraResources.h"

VELMORA_WIN_RESOURCES(VelmoraResources())
