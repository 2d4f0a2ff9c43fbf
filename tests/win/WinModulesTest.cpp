// Modules: loading by full path and beside the program, exports, file names, the classic-look
// switch, cursors from resources, module states and application objects.

#include "tests/win/WinTestSupport.h"

#include "host/opennurbs/ON_wString.h"
#include "host/win/CWinApp.h"

#include <cstdlib>
#include <stdexcept>

namespace
{
using WinModulesTest = CWinTest;

// Loads real shared libraries from the directory of the built program and checks how they are
// found, what they export and which resources, state and application object belong to each. Most
// tests take a module handle, query it and free it again at the end, since pointers obtained from
// a module must not outlive it. The classic-look switch and its environment variable affect the
// whole process, so they are put back after use. The last tests cover text conversion and file
// attributes, which need no module.
const std::wstring kBin = ON_WideFromUtf8(VELMORA_BIN_DIR);

// A null module stands for the program itself. A failed call returns length 0 and gives an empty
// string.
std::wstring ModulePath(HMODULE module)
{
  wchar_t path[4096];
  return GetModuleFileNameW(module, path, 4096) ? path : L"";
}

// The result is null for a name that is not exported. The tests call it directly, so the name must
// exist and T must match the function's real signature.
template <class T> T Export(HMODULE module, const char* name)
{
  return reinterpret_cast<T>(GetProcAddress(module, name));
}

TEST_F(WinModulesTest, ModulesLoadByFullPathOnceAndExportOnlyTheirOwnFunctions)
{
  const std::wstring path = kBin + L"/win_test_module.so";
  HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr);
  // Loading the same file again returns the same handle but counts as a second load, which is why
  // two FreeLibrary calls follow.
  EXPECT_EQ(LoadLibraryW((kBin + L"\\win_test_module.so").c_str()), module); // either separator
  EXPECT_NE(GetProcAddress(module, "TestModuleState"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "LoadLibraryW"), nullptr); // what it links against is not its export
  EXPECT_EQ(GetProcAddress(module, "NoSuchFunction"), nullptr);
  EXPECT_EQ(ModulePath(module), path);
  EXPECT_EQ(GetModuleHandleW(L"win_test_module.so"), module);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(LoadLibraryW((kBin + L"/no_such_module.so").c_str()), nullptr);
}

TEST_F(WinModulesTest, BareNamesAreFoundBesideTheProgramNeverThroughTheSearchOrder)
{
  HMODULE theme = LoadLibraryW(L"UxTheme.dll");
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(ModulePath(theme), kBin + L"/UxTheme.dll");
  FreeLibrary(theme);
  // The system's own library search would find this name, but a bare name is looked up only beside
  // the program.
  EXPECT_EQ(LoadLibraryW(L"libc.so.6"), nullptr);
  // A reverse search limited to position 0 can match only at the start, so this tests for a
  // prefix.
  EXPECT_EQ(ModulePath(nullptr).rfind(kBin + L"/", 0), 0u); // the program itself
}

TEST_F(WinModulesTest, TheClassicLookHidesTheVisualStyleLibrary)
{
  WinSetClassicLook(true);
  EXPECT_TRUE(WinIsClassicLook());
  EXPECT_EQ(LoadLibraryW(L"UxTheme.dll"), nullptr);
  // Neither a full path nor different letter case gets round the switch.
  EXPECT_EQ(LoadLibraryW((kBin + L"/uxtheme.DLL").c_str()), nullptr);
  WinSetClassicLook(false);
  HMODULE theme = LoadLibraryW(L"UxTheme.dll");
  EXPECT_NE(theme, nullptr);
  FreeLibrary(theme);
  // The variable has the same effect as the switch: "1" turns the classic look on and "0" leaves
  // it off. It is removed at the end so that later tests are not affected.
  setenv("VELMORA_CLASSIC", "1", 1);
  EXPECT_EQ(LoadLibraryW(L"UxTheme.dll"), nullptr);
  setenv("VELMORA_CLASSIC", "0", 1);
  EXPECT_FALSE(WinIsClassicLook());
  unsetenv("VELMORA_CLASSIC");
}

TEST_F(WinModulesTest, CursorsComeFromTheResourcesOfTheirModule)
{
  HMODULE module = LoadLibraryW((kBin + L"/win_test_module.so").c_str());
  HCURSOR cursor = LoadCursorW(module, MAKEINTRESOURCEW(77));
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(LoadCursorW(module, MAKEINTRESOURCEW(77)), cursor); // shared
  CWinCursorPicture picture;
  ASSERT_TRUE(WinGetCursorPicture(cursor, picture));
  EXPECT_EQ(picture.width, 2);
  EXPECT_EQ(picture.hot.x, 1);
  // Each pixel takes four bytes, so index 0 is the first pixel's red and index 4 the second's. The
  // cursor's first row is "#.", black and then white.
  EXPECT_EQ(picture.rgba[0], 0);   // '#' black
  EXPECT_EQ(picture.rgba[4], 255); // '.' white
  EXPECT_EQ(LoadCursorW(module, MAKEINTRESOURCEW(78)), nullptr);
  // The id belongs to the test module alone; the same number asked of the program finds nothing.
  EXPECT_EQ(LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(77)), nullptr);
  EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), nullptr);
  FreeLibrary(module);
}

TEST_F(WinModulesTest, EachModuleHasItsOwnStateNamingItsFile)
{
  HMODULE module = LoadLibraryW((kBin + L"/win_test_module.so").c_str());
  auto state = Export<AFX_MODULE_STATE* (*)()>(module, "TestModuleState")();
  ASSERT_NE(state, nullptr);
  // The function called here returns the state of the module whose code calls it, so this side
  // gets the program's state and the exported function gets the library's.
  EXPECT_NE(state, AfxGetStaticModuleState());
  EXPECT_EQ(state->m_hCurrentInstanceHandle, module);
  EXPECT_EQ(AfxGetStaticModuleState()->m_hCurrentInstanceHandle, GetModuleHandleW(nullptr));
  // An address inside this program's code is enough to find the program's module.
  EXPECT_EQ(WinModuleFromAddress(reinterpret_cast<const void*>(&ModulePath)), GetModuleHandleW(nullptr));

  // The module's application object is its own and the host can start it.
  CWinApp* app = AfxFindApp(module);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(state->m_pCurrentWinApp, app);
  EXPECT_STREQ(app->m_pszAppName, L"test module");
  EXPECT_TRUE(app->InitInstance());
  // InitInstance ran on the module's own object, so its counter, read back through the export, is
  // 1.
  EXPECT_EQ(Export<int (*)()>(module, "TestModuleStarted")(), 1);

  // Inside a call that switches states, the module's resources are current; afterwards not.
  EXPECT_EQ(Export<HINSTANCE (*)()>(module, "TestModuleResourcesDuringCall")(), module);
  EXPECT_EQ(AfxGetResourceHandle(), GetModuleHandleW(nullptr));
  // The state and the application object live inside the module, so it is freed only after their
  // last use.
  FreeLibrary(module);
}

TEST_F(WinModulesTest, TheModuleStateIsRestoredOnEveryWayOut)
{
  AFX_MODULE_STATE other(nullptr);
  AFX_MODULE_STATE* before = AfxGetModuleState();
  auto leaveEarly = [&](bool early)
  {
    // The switch lasts for the enclosing scope. The early return reads the state while `other` is
    // still current, and both the return and the exception's unwinding bring back the previous
    // one.
    AFX_MANAGE_STATE(&other);
    if (early) return AfxGetModuleState();
    throw std::runtime_error("out");
  };
  EXPECT_EQ(leaveEarly(true), &other);
  EXPECT_EQ(AfxGetModuleState(), before);
  EXPECT_THROW(leaveEarly(false), std::runtime_error);
  EXPECT_EQ(AfxGetModuleState(), before);
}

TEST(WinCodePageTest, AnsiTextIsLatin1AndLongTextIsCutToTheBuffer)
{
  char buffer[8];
  BOOL defaulted = FALSE;
  // Five bytes: "1", "2", the accented letter as E9, "?" for the euro sign, which Latin-1 lacks,
  // and the terminator. The substitution sets the flag.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"12\u00e9\u20ac", -1, buffer, 8, nullptr, &defaulted), 5);
  EXPECT_STREQ(buffer, "12\xe9?");
  EXPECT_TRUE(defaulted);
  // With no buffer, the call returns the size needed: nine characters and the terminator.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"123456789", -1, nullptr, 0, nullptr, nullptr), 10);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"123456789", -1, buffer, 8, nullptr, nullptr), 0);
  // The failed call still filled all eight bytes but wrote no terminator, so the string is built
  // with an explicit length.
  EXPECT_EQ(std::string(buffer, 8), "12345678");
  // An explicit length of 1 converts just that character, and no terminator is counted.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u00e9", 1, buffer, 8, nullptr, nullptr), 2);
}

TEST(WinCodePageTest, Utf8OfAWideTextWithoutAUnicodeFormIsTheReplacementCharacter)
{
  // A lone surrogate and a value above the last code point, 10FFFF, have no UTF-8 form. Each
  // becomes the three-byte replacement character, so the total is 1 + 3 + 3 + 1 = 8.
  const wchar_t text[] = {L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), 0};
  char buffer[16];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, 16, nullptr, nullptr), 8);
  EXPECT_STREQ(buffer, "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(WinModulesTest, FileAttributesTellFilesFromFolders)
{
  // The comparison is exact, so a folder or a plain file must report its one attribute and no
  // others.
  EXPECT_EQ(GetFileAttributesW(kBin.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesW((kBin + L"/UxTheme.dll").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW((kBin + L"/missing").c_str()), INVALID_FILE_ATTRIBUTES);
}
} // namespace
