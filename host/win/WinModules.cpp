// Loadable modules over dlopen and dlsym, module file names, and the resources that a module
// publishes.

#include "host/win/WinModules.h"
#include "host/win/WinResources.h"
#include "host/win/WinSeams.h"

#include "host/opennurbs/ON_wString.h"

#include <cstdlib>
#include <cwctype>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Maps the Win32 module calls onto the dynamic loader, with the dlopen handle serving as the
// HMODULE. Names are first turned into UTF-8 paths with forward slashes. The loader's link_map is
// what ties a handle, an address and a file path together, and the exported-symbol check and the
// search beside the calling module both rest on it. Resource tables are reached through a function
// that the module itself exports.
bool g_classic = false;

std::string Native(LPCWSTR name)
{
  std::wstring path(name);
  for (wchar_t& c : path)
    if (c == L'\\') c = L'/';
  return ON_Utf8FromWide(path);
}

std::string FolderOf(const std::string& path)
{
  const size_t slash = path.rfind('/');
  // A file directly under the root gives an empty folder, which still works because LoadFrom adds
  // the "/" itself.
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameFileName(const std::string& a, const char* b)
{
  size_t i = 0;
  // The cast matters: std::tolower is undefined for negative values, which bytes of UTF-8 text can
  // have as plain char.
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return i == a.size() && !b[i];
}

bool IsFile(const std::string& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ProgramPath()
{
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // readlink writes no terminating zero, so the string is built from the returned length.
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string Absolute(const std::string& path)
{
  // With a null buffer realpath allocates the result, which must be freed here. A path that cannot
  // be resolved comes back unchanged.
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string result(real);
  std::free(real);
  return result;
}

link_map* MapOf(HMODULE module)
{
  link_map* map = nullptr;
  if (!module || ::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
  return map;
}

link_map* MapOfAddress(const void* address)
{
  Dl_info info;
  link_map* map = nullptr;
  if (!address || !::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP)) return nullptr;
  return map;
}

std::string PathOf(const link_map* map)
{
  // The loader leaves the main program's name empty, so its path has to come from /proc.
  return (!map->l_name || !*map->l_name) ? ProgramPath() : Absolute(map->l_name);
}

HMODULE Open(const std::string& path)
{
  // RTLD_NOW makes unresolved functions fail the load here instead of at a later call.
  return static_cast<HMODULE>(::dlopen(Absolute(path).c_str(), RTLD_NOW | RTLD_LOCAL));
}

HMODULE HandleOfMap(const link_map* map)
{
  if (!map->l_name || !*map->l_name) return static_cast<HMODULE>(::dlopen(nullptr, RTLD_NOW));
  // RTLD_NOLOAD answers a handle only for a module that is already loaded, so asking cannot load
  // anything.
  void* handle = ::dlopen(map->l_name, RTLD_NOW | RTLD_NOLOAD);
  if (handle) ::dlclose(handle); // the module stays loaded; only the extra reference goes
  return static_cast<HMODULE>(handle);
}

HMODULE LoadFrom(const std::string& native, const void* caller)
{
  if (native.find('/') != std::string::npos) return IsFile(native) ? Open(native) : nullptr;
  // The program's folder comes first: for "b.so" with the program in /app/bin and the caller in
  // /app/plug, /app/bin/b.so is tried and then /app/plug/b.so. A file that exists but fails to
  // load does not end the search.
  const std::string beside[] = {FolderOf(ProgramPath()) + "/" + native,
                                MapOfAddress(caller) ? FolderOf(PathOf(MapOfAddress(caller))) + "/" + native
                                                     : ""};
  for (const std::string& candidate : beside)
    if (!candidate.empty() && IsFile(candidate))
      if (HMODULE module = Open(candidate)) return module;
  return nullptr;
}
} // namespace

HMODULE LoadLibraryW(LPCWSTR fileName)
{
  if (!fileName || !*fileName) return nullptr;
  const std::string native = Native(fileName);
  if (WinIsClassicLook() && SameFileName(BaseName(native), "UxTheme.dll")) return nullptr;
  // The return address must be taken in this function: it lies in the module that called
  // LoadLibraryW, and one taken deeper down would name this module instead.
  return LoadFrom(native, __builtin_return_address(0));
}

BOOL FreeLibrary(HMODULE module)
{
  return module && ::dlclose(module) == 0;
}

FARPROC GetProcAddress(HMODULE module, const char* name)
{
  link_map* map = MapOf(module);
  if (!map || !name) return nullptr;
  void* symbol = ::dlsym(module, name);
  // Only what the module itself exports, not what it links against.
  if (!symbol || MapOfAddress(symbol) != map) return nullptr;
  return reinterpret_cast<FARPROC>(symbol);
}

HMODULE GetModuleHandleW(LPCWSTR name)
{
  if (!name) return static_cast<HMODULE>(::dlopen(nullptr, RTLD_NOW));
  const std::string native = Native(name);
  HMODULE found = nullptr;
  auto visit = [&](const link_map* map)
  {
    // The program's own entry has an empty name and is passed over; a null name is the way to ask
    // for it. Paths are resolved on both sides, so a link and its target compare equal.
    if (map->l_name && *map->l_name &&
        (native.find('/') != std::string::npos ? Absolute(map->l_name) == Absolute(native)
                                               : SameFileName(BaseName(map->l_name), native.c_str())))
      found = HandleOfMap(map);
  };
  for (link_map* map = MapOf(GetModuleHandleW(nullptr)); map && !found; map = map->l_next)
    visit(map);
  return found;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
  if (!buffer || size == 0) return 0;
  const link_map* map = module ? MapOf(module) : nullptr;
  if (module && !map) return 0;
  const std::wstring path = ON_WideFromUtf8(map ? PathOf(map) : ProgramPath());
  // A long path is cut to leave room for the zero: with size 10, nine characters are copied and 9
  // is returned.
  const size_t n = std::min<size_t>(path.size(), size - 1);
  path.copy(buffer, n);
  buffer[n] = 0;
  return static_cast<DWORD>(n);
}

HMODULE WinModuleFromAddress(const void* address)
{
  const link_map* map = MapOfAddress(address);
  return map ? HandleOfMap(map) : nullptr;
}

DWORD GetFileAttributesW(LPCWSTR path)
{
  struct stat st;
  if (!path || ::stat(Native(path).c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
  return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

void WinSetClassicLook(bool classic)
{
  g_classic = classic;
}

bool WinIsClassicLook()
{
  const char* env = std::getenv("VELMORA_CLASSIC");
  // Either source is enough, so WinSetClassicLook(false) does not override the environment, which
  // is read again on each call.
  return g_classic || (env && std::string(env) == "1");
}

const CWinResourceTable* WinFindResources(HMODULE module)
{
  using CTableFunction = const CWinResourceTable* (*)();
  // GetProcAddress fails on a null module, so the program's own table needs its real handle, not
  // null.
  auto get = reinterpret_cast<CTableFunction>(GetProcAddress(module, "WinModuleResources"));
  return get ? get() : nullptr;
}

const CWinDialogTemplate* WinFindDialogTemplate(HMODULE module, LPCWSTR name)
{
  const CWinResourceTable* table = WinFindResources(module);
  // Only numeric names are looked up; a name given as a string finds nothing.
  if (!table || !IS_INTRESOURCE(name)) return nullptr;
  const auto id = static_cast<WORD>(reinterpret_cast<UINT_PTR>(name));
  for (int i = 0; i < table->dialogCount; ++i)
    if (table->dialogs[i].id == id) return &table->dialogs[i];
  return nullptr;
}
