// The built module file loaded as the host loads it: its exports, its module-wide objects
// and their life, and the settings record through real documents.

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoCommand.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/CRhinoPlugIn.h"
#include "host/rhino/CRhinoPlugInManager.h"
#include "host/win/CWinApp.h"
#include "host/win/WinModules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace
{
const std::string module_path = VELMORA_BIN_DIR "/Velmora.rhp";

std::vector<std::string> CommandNames()
{
  std::vector<std::string> names;
  const CRhinoCommandTable& table = RhinoApp().CommandTable();
  for (int i = 0; i < table.CommandCount(); i++)
    names.push_back(ON_wString(table.Command(i)->EnglishCommandName()).ToUtf8());
  return names;
}

// Records in base64: version, flag, width, height.
const char* const record_off_1000_64 = "AQAAAADoAwAAQAAAAA=="; // 1, off, 1000, 64
const char* const record_on_256_256 = "AQAAAAEAAQAAAAEAAA==";  // 1, on, 256, 256
// Differs from record_off_1000_64 only in its version, so a refusal can be put down to that field
// alone.
const char* const record_version_2 = "AgAAAADoAwAAQAAAAA==";   // 2, off, 1000, 64

// Builds a document's text in memory and parses it as the host would. A null record leaves out the
// plug-in data altogether, which differs from a record that gets refused. Failure to parse is
// reported with EXPECT because ASSERT cannot be used in a function that returns a value.
std::unique_ptr<CRhinoDoc> Open(const char* record_base64)
{
  nlohmann::json doc = {{"format", "velmora"}, {"version", 1}};
  if (record_base64)
    doc["plugin_data"] = {{{"plugin", "34ef4274-e82b-4dc1-b6ce-11642fe700a8"}, {"data", record_base64}}};
  std::string error;
  std::unique_ptr<CRhinoDoc> opened = CRhinoDocumentFile::ReadText(doc.dump(), "/tmp/doc.velmora", error);
  EXPECT_TRUE(opened) << error;
  return opened;
}

// The record that saving `doc` writes for the plug-in.
std::string Saved(CRhinoDoc& doc)
{
  // Writes the document to text and takes the first record out of it, so it relies on the loaded
  // plug-in being the only one with data to save.
  std::string text, error;
  EXPECT_TRUE(CRhinoDocumentFile::WriteText(doc, "/tmp/doc.velmora", text, error)) << error;
  return nlohmann::json::parse(text).at("plugin_data").at(0).at("data");
}

class PlugInModuleTest : public testing::Test
{
protected:
  // Each test loads the module anew and requires it to be the only plug-in, which is why Info can
  // use index 0. TearDown unloads it again, so module-wide state does not pass from one test to
  // the next.
  void SetUp() override
  {
    std::string error;
    ASSERT_TRUE(RhinoApp().PlugIns().LoadPlugIn(module_path, error)) << error;
    ASSERT_EQ(RhinoApp().PlugIns().PlugInCount(), 1);
  }
  void TearDown() override { RhinoApp().PlugIns().UnloadAll(); }

  const CRhinoPlugInInfo& Info() const { return RhinoApp().PlugIns().PlugInInfo(0); }
  // Looks a name up in the loaded module. A missing export gives a null pointer, so a caller has
  // to check the result before the first call.
  template <typename F> F Export(const char* name) const
  {
    return reinterpret_cast<F>(dlsym(Info().m_module, name));
  }
};
} // namespace

TEST_F(PlugInModuleTest, ExportsTheSdkNumbers)
{
  const auto version = Export<int (*)()>("RhinoPlugInSdkVersion");
  const auto release = Export<int (*)()>("RhinoPlugInSdkServiceRelease");
  ASSERT_TRUE(version && release);
  EXPECT_EQ(version(), 200612060);
  EXPECT_EQ(release(), 200808074);
}

TEST_F(PlugInModuleTest, ExportsTheDeveloperInformationAsConstantTexts)
{
  const char* names[] = {"RhinoPlugInDeveloperOrganization", "RhinoPlugInDeveloperAddress",
                         "RhinoPlugInDeveloperCountry",      "RhinoPlugInDeveloperPhone",
                         "RhinoPlugInDeveloperFax",          "RhinoPlugInDeveloperEmail",
                         "RhinoPlugInDeveloperWebsite",      "RhinoPlugInUpdateURL"};
  for (const char* name : names)
  {
    const auto text = Export<const wchar_t* (*)()>(name);
    ASSERT_TRUE(text) << name;
    ASSERT_TRUE(text()) << name;
    EXPECT_NE(*text(), L'\0') << name;
    // Two calls must give the same address, which shows that the text is stored once and not built
    // for each caller.
    EXPECT_EQ(text(), text()) << name;
  }
  EXPECT_STREQ(Export<const wchar_t* (*)()>("RhinoPlugInDeveloperOrganization")(), L"Velmora");
  const std::wstring address = Export<const wchar_t* (*)()>("RhinoPlugInDeveloperAddress")();
  // The address must be two non-empty lines: the first break lies after at least one character,
  // text follows its two characters, and no second break is found.
  const std::size_t line_break = address.find(L"\r\n");
  ASSERT_NE(line_break, std::wstring::npos);
  EXPECT_GT(line_break, 0u);
  EXPECT_LT(line_break + 2, address.size());
  EXPECT_EQ(address.find(L"\r\n", line_break + 2), std::wstring::npos);
  EXPECT_EQ(Info().m_organization, ON_wString(L"Velmora")); // as the host read it
}

TEST_F(PlugInModuleTest, HidesEverythingButTheExports)
{
  // Mangled names of C++ member functions, which a lookup from outside must not find even though
  // the plain export names resolve.
  EXPECT_EQ(dlsym(Info().m_module, "_ZNK14CVelmoraPlugIn10PlugInNameEv"), nullptr);
  EXPECT_EQ(dlsym(Info().m_module, "_ZN15CBakingSettings15SetTextureWidthEi"), nullptr);
}

TEST_F(PlugInModuleTest, MakesThePlugInThenTheCommandsInOrder)
{
  const CRhinoPlugIn* plugin = Info().m_plugin;
  EXPECT_STREQ(plugin->PlugInName(), L"Velmora");
  EXPECT_EQ(ON_UuidToString(plugin->PlugInID()), "34ef4274-e82b-4dc1-b6ce-11642fe700a8");
  EXPECT_EQ(CommandNames(), (std::vector<std::string>{"GenerateNormalMap", "BakeTextures", "TransferTextures",
                                                      "ExportBakedGltf", "LowPoly"}));
  ASSERT_EQ(Info().m_commands.size(), 5u);
  for (const CRhinoCommand* command : Info().m_commands)
  {
    EXPECT_EQ(command->PlugIn(), plugin);
    EXPECT_FALSE(command->IsTransparent() || command->DoNotRepeat() || command->IsTestCommand());
  }
  CRhinoCommand* bake = RhinoApp().CommandTable().FindCommand(L"BakeTextures");
  ASSERT_TRUE(bake);
  EXPECT_EQ(ON_UuidToString(bake->CommandUUID()), "6bbae7a0-379f-467e-b5d5-13453debb8ba");
  CRhinoCommand* export_command = RhinoApp().CommandTable().FindCommand(L"ExportBakedGltf");
  ASSERT_TRUE(export_command);
  EXPECT_EQ(ON_UuidToString(export_command->CommandUUID()), "86b55dc1-2365-43c3-ab58-ff22f670388d");
}

TEST_F(PlugInModuleTest, MakesAnApplicationObjectWithoutANameThatStarts)
{
  const HMODULE module = GetModuleHandleW(ON_wString(Info().m_file.c_str()));
  ASSERT_TRUE(module);
  CWinApp* app = AfxFindApp(module);
  ASSERT_TRUE(app);
  EXPECT_EQ(app->m_pszAppName, nullptr);
  EXPECT_EQ(app->m_hInstance, module);
  EXPECT_EQ(app->InitInstance(), TRUE);
}

TEST_F(PlugInModuleTest, UnloadingDestroysEverythingItMade)
{
  // The handle is fetched first, since after the unload Info has no entry left to read the file
  // name from.
  const HMODULE module = GetModuleHandleW(ON_wString(Info().m_file.c_str()));
  ASSERT_TRUE(RhinoApp().PlugIns().UnloadPlugIn(Info().m_plugin->PlugInID()));
  EXPECT_EQ(RhinoApp().PlugIns().PlugInCount(), 0);
  EXPECT_EQ(RhinoApp().CommandTable().CommandCount(), 0);
  EXPECT_EQ(AfxFindApp(module), nullptr);
  // RTLD_NOLOAD makes dlopen return a handle only if the module is still in memory. Null therefore
  // means that the last reference to it is gone.
  EXPECT_EQ(dlopen(module_path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the module stayed resident";
}

TEST_F(PlugInModuleTest, DocumentsCarryTheModulesSettingsUntilItIsUnloaded)
{
  std::unique_ptr<CRhinoDoc> fresh = Open(nullptr);
  EXPECT_EQ(Saved(*fresh), record_on_256_256);

  // Reading a record changes the settings in force, not just this document's: the next document
  // without a record saves the same off, 1000 and 64.
  std::unique_ptr<CRhinoDoc> read = Open(record_off_1000_64);
  EXPECT_FALSE(read->PlugInRecords().at(0).m_bRefused);
  EXPECT_EQ(Saved(*read), record_off_1000_64);
  // A document without a record, or with a refused one, takes what is in force.
  EXPECT_EQ(Saved(*Open(nullptr)), record_off_1000_64);
  std::unique_ptr<CRhinoDoc> refused = Open(record_version_2);
  // The refusal leaves the settings untouched, so the save gives the earlier record and not the
  // refused one.
  EXPECT_TRUE(refused->PlugInRecords().at(0).m_bRefused);
  EXPECT_EQ(Saved(*refused), record_off_1000_64);

  // Unloading drops the module's settings with it. The newly loaded module starts from its
  // defaults, on with 256 by 256, as the first document did.
  RhinoApp().PlugIns().UnloadAll();
  std::string error;
  ASSERT_TRUE(RhinoApp().PlugIns().LoadPlugIn(module_path, error)) << error;
  EXPECT_EQ(Saved(*Open(nullptr)), record_on_256_256);
}
