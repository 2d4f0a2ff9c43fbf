/*
 * Each object names its folder from the process id and a counter, so parallel processes and
 * several objects in one test do not collide.
 */
#pragma once
// A fresh folder under the system's temporary folder for one test, removed afterwards.

#include <filesystem>
#include <string>

#include <unistd.h>

class TestFolder
{
public:
  TestFolder()
  {
    static int counter = 0;
    m_path = std::filesystem::temp_directory_path() /
             ("velmora-rhino-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~TestFolder()
  {
    std::error_code ec;
    // Gives the owner all rights back first, since a test may have made the folder read-only.
    // Errors go to ec, because a destructor must not throw.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(m_path, ec);
  }
  std::string operator/(const std::string& name) const { return (m_path / name).string(); }
  const std::filesystem::path& Path() const { return m_path; }

private:
  std::filesystem::path m_path;
};
