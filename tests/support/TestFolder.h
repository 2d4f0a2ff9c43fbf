#pragma once
// A fresh folder of the test's own under the system's temporary folder, removed with
// everything in it when the object ends, whatever permissions a test left inside.
// The name holds the running test's name and a random part made by mkdtemp, so test
// programs of several build trees may run side by side. Made outside a test, the name
// holds no test name. Throws std::system_error when the folder cannot be made (the test
// then fails with that message).

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

class CTestFolder
{
public:
  CTestFolder()
  {
    std::string name = "velmora-";
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info())
      name += std::string(test->test_suite_name()) + "." + test->name() + "-";
    for (char& c : name)
      if (c == '/') c = '-';
    // A long parameterised name would not fit in one path component.
    if (name.size() > 120) name.resize(120);
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
      throw std::system_error(errno, std::generic_category(), "cannot make a test folder " + pattern);
    m_path = pattern;
  }
  ~CTestFolder()
  {
    std::error_code ec;
    OpenForRemoval(m_path, ec);
    std::filesystem::remove_all(m_path, ec);
  }
  CTestFolder(const CTestFolder&) = delete;
  CTestFolder& operator=(const CTestFolder&) = delete;

  // The path of `name` (a file or folder name, or a relative path) inside the folder.
  std::string operator/(const std::string& name) const { return (m_path / name).string(); }
  const std::filesystem::path& Path() const { return m_path; }

private:
  // Gives the owner every right on `folder` and the folders below it, so that they can
  // be emptied.
  static void OpenForRemoval(const std::filesystem::path& folder, std::error_code& ec)
  {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (!it->is_symlink(ec) && it->is_directory(ec)) OpenForRemoval(it->path(), ec);
    ec.clear();
  }

  std::filesystem::path m_path;
};
