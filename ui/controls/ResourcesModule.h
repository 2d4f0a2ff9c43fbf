#pragma once
// The in-house control library's resources module, "OrvLibResources.dll" (cursor 6023, the
// number edit's drag pointer).

#include "host/win/WinTypes.h"

// Loads the resources module by its full path and answers its handle, or null when it cannot
// be loaded. The path is the resources location when that names an existing file; otherwise
// the location (by default the folder of the module this code is part of, the plug-in) with
// "\OrvLibResources.dll" appended. The module is never looked for through the library search
// order or relative to the current folder: a location that is not a full path loads nothing.
// Each call adds a reference; the module is never freed.
HMODULE LoadResourcesModule();

// The resources location, empty at the start. Nothing in this system sets it; a host that
// keeps the resources module elsewhere may.
void SetResourcesModuleLocation(const wchar_t* location);
