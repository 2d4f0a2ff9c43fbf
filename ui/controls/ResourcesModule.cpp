// The resources module loader.

#include "ui/controls/ResourcesModule.h"

#include "host/win/AfxModuleState.h"
#include "host/win/CString.h"
#include "host/win/WinConstants.h"
#include "host/win/WinModules.h"

namespace
{
// Works out the path of the resources module and tries to load it. The location lives in one
// static string that SetResourcesModuleLocation replaces. LoadResourcesModule copies and checks it
// on each call, so a change affects only later loads.
CString& Location()
{
  static CString location;
  return location;
}

bool IsSeparator(wchar_t c)
{
  return c == L'\\' || c == L'/';
}

bool NamesFile(const CString& path)
{
  const DWORD attributes = path.IsEmpty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder of the module that holds this code.
CString OwnFolder()
{
  wchar_t path[4096] = {};
  GetModuleFileNameW(AfxGetStaticModuleState()->m_hCurrentInstanceHandle, path, 4096);
  CString folder(path);
  int cut = folder.GetLength();
  // Stops just past the last separator: for "/opt/plug/a.dll" cut is 10 and Left(9) gives
  // "/opt/plug".
  while (cut > 0 && !IsSeparator(folder.GetAt(cut - 1)))
    --cut;
  return folder.Left(cut > 0 ? cut - 1 : 0);
}
} // namespace

HMODULE LoadResourcesModule()
{
  CString path = Location();
  if (!NamesFile(path))
  {
    int length = path.GetLength();
    // "/res//" becomes "/res"; a location of separators alone becomes empty and so falls back to
    // OwnFolder.
    while (length > 0 && IsSeparator(path.GetAt(length - 1)))
      --length;
    path = path.Left(length);
    if (path.IsEmpty()) path = OwnFolder();
    path += L"\\OrvLibResources.dll";
  }
  if (path.GetAt(0) != L'/') return nullptr;
  return LoadLibraryW(path);
}

void SetResourcesModuleLocation(const wchar_t* location)
{
  Location() = CString(location);
}
