#include "host/rdk/CRhRdkTextureCache.h"

#include "host/rhino/CRhinoDib.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace
{
// The variable's value, or empty when it is unset or empty.
std::string Environment(const char* name)
{
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string HomeFolder()
{
  std::string home = Environment("HOME");
  if (home.empty())
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  return home;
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
  std::string folder = Environment("VELMORA_CACHE_DIR");
  if (folder.empty())
  {
    const std::string xdg = Environment("XDG_CACHE_HOME");
    const std::string home = xdg.empty() ? HomeFolder() : "";
    if (xdg.empty() && home.empty()) return "";
    folder = (xdg.empty() ? home + "/.cache" : xdg) + "/velmora/textures";
  }
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  return (ec ? std::filesystem::path(folder) : absolute).lexically_normal().string();
}

CRhRdkTextureCache::CRhRdkTextureCache(int width, int height, unsigned int key) : m_folder(Folder())
{
  char name[64];
  std::snprintf(name, sizeof name, "%dx%d-%08x.png", width, height, key);
  m_name = name;
}

ON_wString CRhRdkTextureCache::Filename() const
{
  return ON_wString((m_folder.empty() ? m_name : m_folder + "/" + m_name).c_str());
}

bool CRhRdkTextureCache::HasCachedTexture() const
{
  if (m_folder.empty()) return false;
  const std::string path = m_folder + "/" + m_name;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
         access(path.c_str(), R_OK) == 0;
}

bool CRhRdkTextureCache::AddTexture(const CRhinoDib& bitmap)
{
  if (m_folder.empty())
  {
    m_error = "cannot store " + m_name + ": no texture cache folder (HOME is not set)";
    return false;
  }
  if (bitmap.IsEmpty())
  {
    m_error = "cannot store " + m_name + ": the image is empty";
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
