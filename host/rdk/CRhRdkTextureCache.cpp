#include "host/rdk/CRhRdkTextureCache.h"

#include "host/rhino/CRhinoDib.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace
{
std::string Normal(const std::string& folder)
{
  return std::filesystem::path(folder).lexically_normal().string();
}

// The values of the variables that name the folder, in this order; unset reads as empty.
using CFolderVariables = std::array<std::string, 3>;
constexpr const char* kFolderVariables[] = {"VELMORA_CACHE_DIR", "XDG_CACHE_HOME", "HOME"};

// True when every variable still has the value in `values`.
bool SameVariables(const CFolderVariables& values)
{
  for (std::size_t i = 0; i < values.size(); i++)
  {
    const char* value = std::getenv(kFolderVariables[i]);
    if (values[i] != (value ? value : "")) return false;
  }
  return true;
}

CFolderVariables FolderVariables()
{
  CFolderVariables values;
  for (std::size_t i = 0; i < values.size(); i++)
    if (const char* value = std::getenv(kFolderVariables[i])) values[i] = value;
  return values;
}

// The folder that the variables name, as written; the user database stands in for an
// unset HOME. Empty without a home folder.
std::string NamedFolder(const CFolderVariables& values)
{
  const auto& [cache_dir, xdg, home_variable] = values;
  if (!cache_dir.empty()) return Normal(cache_dir);
  if (!xdg.empty()) return Normal(xdg + "/velmora/textures");
  std::string home = home_variable;
  if (home.empty())
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  return home.empty() ? "" : Normal(home + "/.cache/velmora/textures");
}

// The folder worked out for the variables' values last seen.
struct CFolderMemo
{
  bool m_bSet = false;
  CFolderVariables m_values;
  std::string m_folder; // as NamedFolder gives it: absolute, or relative to the working folder
};

// A relative folder against the working folder of the moment.
std::string Absolute(const std::string& folder)
{
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  return ec ? folder : absolute.lexically_normal().string();
}

// Whether this process may read the file whose status is `st`: from its mode bits when
// the process's user owns it (the cache's own files), else by asking the system.
bool IsReadable(const std::string& path, const struct stat& st)
{
  static const uid_t user = geteuid();
  if (st.st_uid == user) return user == 0 || (st.st_mode & S_IRUSR) != 0;
  return access(path.c_str(), R_OK) == 0;
}

// Makes `folder` and its missing parents with mode 0700. False with errno's reason in
// `error` when a part cannot be made or is not a folder.
bool MakeFolder(const std::string& folder, std::string& error)
{
  std::string part;
  std::size_t at = 0;
  while (at != std::string::npos)
  {
    at = folder.find('/', at + 1);
    part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
    {
      error = "cannot make the texture cache folder " + part + ": " + std::strerror(errno);
      return false;
    }
  }
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
  {
    error = "cannot make the texture cache folder " + folder + ": " + std::strerror(ENOTDIR);
    return false;
  }
  return true;
}
} // namespace

std::string CRhRdkTextureCache::Folder()
{
  static std::mutex mutex;
  static CFolderMemo memo;
  const std::lock_guard lock(mutex);
  if (!memo.m_bSet || !SameVariables(memo.m_values))
  {
    memo.m_values = FolderVariables();
    memo.m_folder = NamedFolder(memo.m_values);
    memo.m_bSet = true;
  }
  return memo.m_folder.empty() || memo.m_folder.front() == '/' ? memo.m_folder : Absolute(memo.m_folder);
}

CRhRdkTextureCache::CRhRdkTextureCache(int width, int height, unsigned int key) : m_folder(Folder())
{
  char name[64];
  std::snprintf(name, sizeof name, "%dx%d-%08x.png", width, height, key);
  m_path = m_folder.empty() ? name : m_folder + "/" + name;
}

std::string CRhRdkTextureCache::Name() const
{
  return m_folder.empty() ? m_path : m_path.substr(m_folder.size() + 1);
}

ON_wString CRhRdkTextureCache::Filename() const
{
  return ON_wString(m_path.c_str());
}

bool CRhRdkTextureCache::HasCachedTexture() const
{
  struct stat st;
  return !m_folder.empty() && stat(m_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
         IsReadable(m_path, st);
}

bool CRhRdkTextureCache::AddTexture(const CRhinoDib& bitmap)
{
  if (m_folder.empty())
  {
    m_error = "cannot store " + Name() + ": no texture cache folder (HOME is not set)";
    return false;
  }
  if (bitmap.IsEmpty())
  {
    m_error = "cannot store " + Name() + ": the image is empty";
    return false;
  }
  if (!MakeFolder(m_folder, m_error)) return false;
  if (!bitmap.WriteToFile(Filename()))
  {
    m_error = bitmap.LastError();
    return false;
  }
  m_error.clear();
  return true;
}
