/*
 * Loads, refuses and unloads plug-in modules from VELMORA_BIN_DIR through the manager RhinoApp()
 * gives, then asks that manager and the command table what is left. Both are shared by the tests
 * of one process, so a test that loads FakePlugIn.rhp has to unload it again: a module left behind
 * would turn the next load into "already loaded".
 */
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoCommand.h"
#include "host/rhino/CRhinoPlugIn.h"
#include "host/rhino/CRhinoPlugInManager.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace
{
// Has to equal the id FakePlugIn.rhp reports, since the tests find and unload that module by it.
const ON_UUID kFakeId = ON_UuidFromLiteral("0b4d7c52-3f0e-4a55-9d55-6f6f3a9b8e01");
std::string Module(const char* name)
{
  return std::string(VELMORA_BIN_DIR) + "/" + name;
}
CRhinoPlugInManager& Manager()
{
  return RhinoApp().PlugIns();
}
} // namespace

TEST(PlugInManager, LoadsAModuleWithItsCommandsAndUnloadsIt)
{
  std::string error;
  ASSERT_TRUE(Manager().LoadPlugIn(Module("FakePlugIn.rhp"), error)) << error;
  CRhinoPlugIn* plugin = Manager().FindPlugIn(kFakeId);
  ASSERT_NE(plugin, nullptr);
  EXPECT_STREQ(plugin->PlugInName(), L"Fake");
  CRhinoCommand* command = RhinoApp().CommandTable().FindCommand(L"FakeCommand");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->PlugIn(), plugin) << "commands made while the module loads are its plug-in's";

  // The pointer refers to the manager's own entry, so it is read before the unload below and not
  // after it.
  const CRhinoPlugInInfo* info = nullptr;
  for (int i = 0; i < Manager().PlugInCount(); i++)
    if (Manager().PlugInInfo(i).m_plugin == plugin) info = &Manager().PlugInInfo(i);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->m_sdk_version, 200612060);
  EXPECT_EQ(info->m_organization, ON_wString(L"Fake Works"));
  EXPECT_TRUE(info->m_address.IsEmpty());
  EXPECT_NE(info->m_file.find("FakePlugIn.rhp"), std::string::npos);

  EXPECT_FALSE(Manager().LoadPlugIn(Module("FakePlugIn.rhp"), error));
  EXPECT_EQ(error, "cannot load " + Module("FakePlugIn.rhp") + ": already loaded");

  // From here on the test asks by id and by name, not through plugin or command, which were got
  // from the module being unloaded. The second unload gives false because the id is no longer
  // known.
  EXPECT_TRUE(Manager().UnloadPlugIn(kFakeId));
  EXPECT_EQ(Manager().FindPlugIn(kFakeId), nullptr);
  EXPECT_EQ(RhinoApp().CommandTable().FindCommand(L"FakeCommand"), nullptr);
  EXPECT_FALSE(Manager().UnloadPlugIn(kFakeId));

  // It loads again after an unload.
  ASSERT_TRUE(Manager().LoadPlugIn(Module("FakePlugIn.rhp"), error)) << error;
  Manager().UnloadAll();
  EXPECT_EQ(Manager().FindPlugIn(kFakeId), nullptr);
}

TEST(PlugInManager, FailedLoadsSayWhyAndLeaveNothingBehind)
{
  CTestFolder folder;
  std::ofstream(folder / "text.rhp") << std::string(200, 'x'); // long enough to be taken for an ELF file
  // Commands register while a module loads, so a refusal part way must take them back; both counts
  // are compared after every row.
  const int commands = RhinoApp().CommandTable().CommandCount();
  const int plugins = Manager().PlugInCount();
  struct Row
  {
    std::string path;
    std::string reason; // what the message ends with
  };
  const Row rows[] = {
      {folder / "missing.rhp", "No such file or directory"},
      {folder / "text.rhp", "invalid ELF header"},
      {Module("FakePlugInOldSdk.rhp"), "wrong SDK version 1"},
      {Module("FakePlugInRefuses.rhp"), "the plug-in refused to load"},
      {Module("libvelmora_opennurbs.so"), "not a plug-in module (no RhinoPlugInSdkVersion export)"},
  };
  for (const Row& row : rows)
  {
    std::string error;
    EXPECT_FALSE(Manager().LoadPlugIn(row.path, error)) << row.path;
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // message begins with this text.
    EXPECT_EQ(error.rfind("cannot load " + row.path + ": ", 0), 0u) << error;
    EXPECT_TRUE(error.ends_with(row.reason)) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(RhinoApp().CommandTable().CommandCount(), commands) << row.path;
    EXPECT_EQ(Manager().PlugInCount(), plugins) << row.path;
  }
}

TEST(PlugInManager, DirectlyMadePlugInsAreListedWithoutAFile)
{
  struct CLinkedPlugIn : CRhinoUtilityPlugIn
  {
    ON_UUID PlugInID() const override { return m_id; }
    const wchar_t* PlugInName() const override { return L"Linked"; }
    const wchar_t* PlugInVersion() const override { return L"0"; }
    // Made after the base constructors have run, so the manager cannot learn the id while the
    // object registers itself; the lookup has to ask the finished object.
    ON_UUID m_id = ON_CreateUuid();
  };
  // Kept outside the block because it is looked up once more after the plug-in's destructor has
  // run.
  ON_UUID id;
  {
    CLinkedPlugIn plugin;
    id = plugin.m_id;
    EXPECT_EQ(Manager().FindPlugIn(id), &plugin);
    EXPECT_EQ(plugin.PlugInType(), CRhinoPlugIn::utility_plugin);
    EXPECT_FALSE(Manager().UnloadPlugIn(id)) << "only modules are unloaded";
  }
  EXPECT_EQ(Manager().FindPlugIn(id), nullptr);
}

TEST(PlugInManager, ModuleFileComesFromTheEnvironmentOrBesideTheProgram)
{
  // The last argument replaces a value already set. The path is expected back unchanged.
  setenv("VELMORA_PLUGIN", "/somewhere/Other.rhp", 1);
  EXPECT_EQ(CRhinoPlugInManager::FindPlugInModule(), "/somewhere/Other.rhp");
  unsetenv("VELMORA_PLUGIN");
  const std::string beside = CRhinoPlugInManager::FindPlugInModule();
  EXPECT_TRUE(beside.ends_with("/Velmora.rhp")) << beside;
  // On Linux /proc/self/exe links to the running program, so the expected folder does not depend
  // on the working folder.
  EXPECT_EQ(std::filesystem::path(beside).parent_path(),
            std::filesystem::canonical("/proc/self/exe").parent_path());
}

TEST(PlugInManager, CommandNameClashRefusesTheModule)
{
  // Differs from the module's FakeCommand only in case, so the refusal shows that names clash
  // regardless of case. Making the object is enough to register it, and it must still own the name
  // after the refused load.
  struct CClash : CRhinoCommand
  {
    ON_UUID CommandUUID() override { return m_id; }
    const wchar_t* EnglishCommandName() override { return L"fakecommand"; }
    result RunCommand(const CRhinoCommandContext&) override { return success; }
    ON_UUID m_id = ON_CreateUuid();
  } clash;
  std::string error;
  EXPECT_FALSE(Manager().LoadPlugIn(Module("FakePlugIn.rhp"), error));
  EXPECT_EQ(error, "cannot load " + Module("FakePlugIn.rhp") + ": command FakeCommand is already registered");
  EXPECT_EQ(Manager().FindPlugIn(kFakeId), nullptr);
  EXPECT_EQ(RhinoApp().CommandTable().FindCommand(L"FakeCommand"), &clash);
}
