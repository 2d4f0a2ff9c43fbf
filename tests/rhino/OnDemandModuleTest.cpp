#include "host/rhino/RhinoOnDemandModule.h"
#include "tests/support/TestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fstream>

using testing::HasSubstr;
using testing::StartsWith;

// A module that cannot be had gives one line naming it and why, and gives it again on every
// later call without trying anew.
TEST(OnDemandModule, AModuleThatCannotBeLoadedGivesOneLineEveryTime)
{
  CTestFolder folder;
  const std::string missing = folder / "Missing.so";
  const std::string garbage = folder / "Garbage.so";
  std::ofstream(garbage) << std::string(256, 'x'); // longer than an ELF header
  const std::string plugin = std::string(VELMORA_BIN_DIR) + "/FakePlugIn.rhp";
  const struct
  {
    std::string m_file;
    const char* m_entry;
    const char* m_reason;
  } cases[] = {
      {missing, "Entry", "No such file or directory"},
      {garbage, "Entry", "invalid ELF header"},
      {plugin, "NoSuchEntry", "it has no entry point NoSuchEntry"},
  };
  for (const auto& c : cases)
  {
    CRhinoOnDemandModule module(c.m_file.c_str(), c.m_entry);
    for (int call = 0; call < 2; call++)
    {
      std::string error;
      EXPECT_EQ(module.Entry(error), nullptr);
      EXPECT_THAT(error, StartsWith("cannot load " + c.m_file + ": "));
      EXPECT_THAT(error, HasSubstr(c.m_reason));
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
  }
}

// A bare file name is found beside the host library, whatever the working folder.
TEST(OnDemandModule, FindsTheModuleBesideTheHostLibrary)
{
  CRhinoOnDemandModule module("FakePlugIn.rhp", "RhinoPlugInSdkVersion");
  std::string error;
  void* entry = module.Entry(error);
  ASSERT_NE(entry, nullptr) << error;
  EXPECT_EQ(module.Entry(error), entry);
  Dl_info info;
  ASSERT_NE(::dladdr(entry, &info), 0);
  EXPECT_EQ(std::string(info.dli_fname), std::string(VELMORA_BIN_DIR) + "/FakePlugIn.rhp");
}
