// The resources module loader: the default place beside this code's module, a location that
// names the file, a folder location, and locations that must load nothing.

#include "tests/win/WinTestSupport.h"

#include "host/opennurbs/ON_wString.h"
#include "tests/support/TestFolder.h"
#include "ui/controls/ResourcesModule.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

const fs::path kBin = VELMORA_BIN_DIR;

class ResourcesModuleTest : public CWinTest
{
protected:
  void TearDown() override
  {
    // The location is kept outside the fixture and would carry over into the next test, so each
    // test puts it back.
    SetResourcesModuleLocation(L"");
    CWinTest::TearDown();
  }
  static fs::path PathOf(HMODULE module)
  {
    wchar_t path[4096];
    // On failure GetModuleFileNameW returns 0 and the path stays empty, which equals none of the
    // expected paths.
    return GetModuleFileNameW(module, path, 4096) ? fs::path(ON_Utf8FromWide(path)) : fs::path();
  }
  CTestFolder m_folder;
};

TEST_F(ResourcesModuleTest, ByDefaultTheModuleBesideThisCodesModuleIsLoadedWithItsDragCursor)
{
  HMODULE module = LoadResourcesModule();
  ASSERT_NE(module, nullptr);
  // Canonical form resolves symbolic links, so the comparison does not depend on how the build
  // folder is reached.
  EXPECT_EQ(PathOf(module), fs::canonical(kBin / "OrvLibResources.dll"));
  // A repeated call must give the same module handle, not a second copy.
  EXPECT_EQ(LoadResourcesModule(), module);
  HCURSOR drag = LoadCursorW(module, MAKEINTRESOURCEW(6023));
  ASSERT_NE(drag, nullptr);
  CWinCursorPicture picture;
  ASSERT_TRUE(WinGetCursorPicture(drag, picture));
  EXPECT_GT(picture.width, 8);
  EXPECT_GT(picture.height, 8);
}

TEST_F(ResourcesModuleTest, ALocationNamingAFileLoadsThatFile)
{
  // The copy has a different name and extension, so it can be found only if the location is taken
  // as a file and not completed with the usual name.
  const fs::path file = m_folder.Path() / "resources-copy.so";
  fs::copy_file(kBin / "OrvLibResources.dll", file);
  SetResourcesModuleLocation(ON_WideFromUtf8(file.string()).c_str());
  HMODULE module = LoadResourcesModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(PathOf(module), fs::canonical(file));
}

TEST_F(ResourcesModuleTest, AFolderLocationLosesItsTrailingSeparatorsAndGetsTheFileName)
{
  fs::copy_file(kBin / "OrvLibResources.dll", m_folder.Path() / "OrvLibResources.dll");
  // Two slashes and a backslash are appended, so both kinds of separator have to be stripped
  // before the file name is added.
  SetResourcesModuleLocation(ON_WideFromUtf8(m_folder.Path().string() + "//\\").c_str());
  HMODULE module = LoadResourcesModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(PathOf(module), fs::canonical(m_folder.Path() / "OrvLibResources.dll"));
}

TEST_F(ResourcesModuleTest, AFolderWithoutTheModuleOrARelativeLocationLoadsNothing)
{
  // The temporary folder exists but is empty. The loader must not fall back to the module in the
  // default place.
  SetResourcesModuleLocation(ON_WideFromUtf8(m_folder.Path().string()).c_str());
  EXPECT_EQ(LoadResourcesModule(), nullptr);
  // Relative to the current folder, where the module is: still nothing.
  const fs::path previous = fs::current_path();
  // From this folder both relative locations would lead to the real module, so a null result shows
  // that they are refused and not merely not found.
  fs::current_path(kBin);
  SetResourcesModuleLocation(L".");
  EXPECT_EQ(LoadResourcesModule(), nullptr);
  SetResourcesModuleLocation(L"OrvLibResources.dll");
  EXPECT_EQ(LoadResourcesModule(), nullptr);
  // The current folder belongs to the whole process. The checks above use EXPECT and not ASSERT,
  // so a failure still reaches this line.
  fs::current_path(previous);
}
} // namespace
