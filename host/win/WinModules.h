#pragma once
// Loadable modules (shared objects) under the Win32 names. A module name with a folder
// ("\" and "/" both separate folders) is loaded from exactly that path; a bare file name is
// looked for beside the program and then beside the module that asks, never through the
// system's library search order. "UxTheme.dll" cannot be loaded while the classic look is
// on (WinSeams.h), as on a system without visual styles.

#include "host/win/WinConstants.h"
#include "host/win/WinTypes.h"

// Null when the file is missing or is not a loadable module. Loading a module again answers
// the same handle and adds a reference.
HMODULE LoadLibraryW(LPCWSTR fileName);
BOOL FreeLibrary(HMODULE module);
// Null when the module does not export the name.
FARPROC GetProcAddress(HMODULE module, const char* name);
// Null name: the program itself. Otherwise a module already loaded, by file name or path.
HMODULE GetModuleHandleW(LPCWSTR name);
// The module's full path (null: the program's); answers the characters copied, 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
// The module whose code or data holds `address`; null when none does.
HMODULE WinModuleFromAddress(const void* address);
DWORD GetFileAttributesW(LPCWSTR path);
