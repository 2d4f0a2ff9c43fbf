// The `velmora` program run as a user runs it: verbs, flags, exit codes, one-line errors,
// and the plug-in's settings record through documents it opens and saves.

#include "tests/app/ProgramRunner.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

namespace
{
// Document stores a record under this id and SavedRecord looks one up by it; info has to print it
// too. All three must agree on the one spelling.
const char* const plugin_id = "34ef4274-e82b-4dc1-b6ce-11642fe700a8";

// Records in base64: version, flag, width, height.
const char* const record_off_1000_64 = "AQAAAADoAwAAQAAAAA=="; // 1, off, 1000, 64
// What a save must hold when the document had no record or a refused one. SavedRecord's result is
// compared with it as base64 text, so the padding counts too.
const char* const record_on_256_256 = "AQAAAAEAAQAAAAEAAA==";  // 1, on, 256, 256: the start values
// The same settings as record_off_1000_64 under another version, so a refusal can come from the
// version alone.
const char* const record_version_2 = "AgAAAADoAwAAQAAAAA==";   // 2, off, 1000, 64
// Its version is the accepted one, so what gets it refused is its length.
const char* const record_5_bytes = "AQAAAAA=";                 // 1, off, nothing more

// Builds the document text that most tests here start from. Panel comes first in the objects, so
// its fields are reported under objects[0]; its 4 by 2 segments are the 8 faces info must print.
// An empty `record_base64` leaves plugin_data out altogether, which is a different case from a
// record that is refused.
std::string Document(const std::string& record_base64)
{
  // In nlohmann's brace lists, a list of pairs that each start with a string becomes an object,
  // and other lists become arrays. The extra pair of braces around a single material or mapping
  // therefore makes it an array of one object; dropping it would change the document's shape.
  nlohmann::json doc = {
      {"format", "velmora"},
      {"version", 1},
      {"materials", {{{"name", "Red paint"}, {"diffuse", {200, 30, 30}}}}},
      {"rdk",
       {{"contents",
         {{{"id", "c3d4e5f6-0000-4000-8000-000000000003"}, {"type", "basic-material"}, {"name", "Tiled"}}}}}},
      {"texture_mappings", {{{"id", "a1c5e1f0-0000-4000-8000-000000000001"}, {"name", "Top"}, {"type", 2}}}},
      {"objects",
       {{{"id", "0b8f2a44-1d4c-4e0a-9a57-5c2d1f7e9b01"},
         {"name", "Panel"},
         {"kind", "surface"},
         {"geometry", {{"surface", "plane"}, {"width", 2.0}, {"height", 1.0}, {"segments", {4, 2}}}},
         {"attributes", {{"material_index", 0}, {"material_source", 1}}},
         {"rdk_material", "c3d4e5f6-0000-4000-8000-000000000003"},
         {"decals",
          {{{"renderer", "current"}, {"decals", {{{"mapping", "planar"}, {"image", "logo.png"}}}}}}}},
        {{"name", "Ball"}, {"kind", "mesh"}, {"geometry", {{"surface", "sphere"}, {"radius", 0.5}}}}}},
  };
  // The text goes in unchecked, so a test can pass something that is not base64 at all.
  if (!record_base64.empty()) doc["plugin_data"] = {{{"plugin", plugin_id}, {"data", record_base64}}};
  // Indented over many lines, with the keys of an object in sorted order.
  // UnreadableInputGivesOneLineNamingTheFileAndThePlace cuts and edits this text, so a change of
  // layout can break it.
  return doc.dump(2);
}

// The base64 record that a saved document holds for the plug-in, or "" when none.
std::string SavedRecord(const fs::path& path)
{
  // Text that is not JSON makes parse throw, which fails the calling test rather than passing for
  // a document without a record.
  const nlohmann::json doc = nlohmann::json::parse(ReadFileBytes(path));
  for (const nlohmann::json& record : doc.value("plugin_data", nlohmann::json::array()))
    if (record.at("plugin") == plugin_id) return record.at("data");
  return "";
}

// Checks the exit code and that stderr is exactly one line with the program's prefix that contains
// `part`. An empty `part` matches any text, leaving just the other checks.
void ExpectOneErrorLine(const CProgramRun& run, int exit_code, const std::string& part)
{
  EXPECT_EQ(run.m_exit_code, exit_code) << run.m_err;
  const std::vector<std::string> lines = Lines(run.m_err);
  // Guards lines[0] below. A failed ASSERT leaves this helper but not the test that called it, so
  // the test's later checks still run.
  ASSERT_EQ(lines.size(), 1u) << run.m_err;
  EXPECT_THAT(lines[0], testing::StartsWith("velmora: "));
  EXPECT_THAT(lines[0], HasSubstr(part));
}

// googletest constructs a new fixture for each test, so m_dir is a new object each time and tests
// can reuse names such as a.velmora.
class VelmoraProgramTest : public testing::Test
{
protected:
  // Writes the text byte for byte and returns the full path. A second call with the same name
  // replaces the file, which the loops over cases rely on.
  std::string Write(const std::string& name, const std::string& text) const
  {
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before a program is started on it.
    std::ofstream(m_dir / name, std::ios::binary) << text;
    return m_dir / name;
  }
  // Creates nothing: it serves for files the program is to write and for files that must be
  // absent.
  std::string Path(const std::string& name) const { return m_dir / name; }

  CTestFolder m_dir;
};
} // namespace

TEST_F(VelmoraProgramTest, HelpListsTheVerbsAndTheirFlags)
{
  const CProgramRun help = RunVelmora({"--help"});
  EXPECT_EQ(help.m_exit_code, 0);
  EXPECT_THAT(help.m_out, HasSubstr("info"));
  EXPECT_THAT(help.m_out, HasSubstr("run"));
  EXPECT_THAT(help.m_out, HasSubstr("--quiet"));
  const CProgramRun run_help = RunVelmora({"run", "--help"});
  EXPECT_EQ(run_help.m_exit_code, 0);
  for (const char* flag : {"--select", "--image", "--size", "--save"})
    EXPECT_THAT(run_help.m_out, HasSubstr(flag));
}

TEST_F(VelmoraProgramTest, BadArgumentsGiveOneLineAndExitCode2)
{
  // A valid document, so that the cases naming it can fail on their arguments alone.
  const std::string doc = Write("a.velmora", Document(""));
  // From no arguments at all to values that are wrong in themselves: a size of "12" lacks its
  // height, and "0x5" has the right form but a width of zero.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"info"},
      {"info", doc, "--no-such-flag"},
      {"run", doc},
      {"--quiet", "--verbose", "info", doc},
      {"run", doc, "GenerateNormalMap", "--size", "12"},
      {"run", doc, "GenerateNormalMap", "--size", "0x5"},
      {"run", doc, "NoSuchCommand"},
      {"run", doc, "GenerateNormalMap", "--select", "Nobody"},
  };
  for (const std::vector<std::string>& args : cases)
  {
    SCOPED_TRACE(testing::PrintToString(args));
    ExpectOneErrorLine(RunVelmora(args), 2, "");
  }
  EXPECT_THAT(RunVelmora({"run", doc, "NoSuchCommand"}).m_err, HasSubstr("BakeTextures"));
}

TEST_F(VelmoraProgramTest, InfoListsObjectsMaterialsMappingsAndThePlugIn)
{
  const CProgramRun run = RunVelmora({"info", Write("a.velmora", Document(record_off_1000_64))});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_EQ(run.m_err, "");
  for (const char* part : {"\"Panel\"", "0b8f2a44-1d4c-4e0a-9a57-5c2d1f7e9b01", "surface (plane)", "8 faces",
                           "material 0 \"Red paint\"", "\"Ball\"", "mesh (sphere)",
                           "a1c5e1f0-0000-4000-8000-000000000001", "\"Top\"", "Tiled", "planar decal",
                           "logo.png", "\"Velmora\"", plugin_id, "display baking off, 1000 x 64"})
    EXPECT_THAT(run.m_out, HasSubstr(part));
  // The shape of the compiler's __DATE__ and __TIME__ joined by two spaces. __DATE__ pads a day
  // below 10 with a space, hence the [ 0-9] for its first digit.
  EXPECT_THAT(run.m_out, testing::ContainsRegex("version \"[A-Z][a-z]{2} [ 0-9]{2} [0-9]{4}  [0-9:]{8}\""));
}

TEST_F(VelmoraProgramTest, InfoSaysWhenTheRecordWasRefused)
{
  // One record fails by its version and one by its length. Neither is an error of the document:
  // info still exits with 0 and reports the refusal on stdout.
  for (const char* record : {record_version_2, record_5_bytes})
  {
    const CProgramRun run = RunVelmora({"info", Write("a.velmora", Document(record))});
    EXPECT_EQ(run.m_exit_code, 0) << run.m_err;
    EXPECT_THAT(run.m_out, HasSubstr("record refused"));
  }
  EXPECT_THAT(RunVelmora({"info", Write("b.velmora", Document(""))}).m_out,
              HasSubstr("no record in the document"));
  // Version 1, on, 18000 x 18000: sizes beyond the options page read as the default.
  EXPECT_THAT(RunVelmora({"info", Write("c.velmora", Document("AQAAAAFQRgAAUEYAAA=="))}).m_out,
              HasSubstr("display baking on, 256 x 256 (a stored size outside 8..4096 was read as 256)"));
}

TEST_F(VelmoraProgramTest, UnreadableInputGivesOneLineNamingTheFileAndThePlace)
{
  std::string unknown_kind = Document("");
  // With its comma, the pattern matches the value in "kind": "surface", and not the key "surface"
  // inside geometry, which a colon follows. The 10 is the pattern's length: seven letters, two
  // quotes and the comma.
  unknown_kind.replace(unknown_kind.find("\"surface\","), 10, "\"blob\",");
  const std::string missing_mesh =
      R"({"format": "velmora", "version": 1, "objects": [{"kind": "mesh", "geometry": {"file": "gone.obj"}}]})";
  struct CBadInput
  {
    // m_place is the part of the message that says where the fault lies: a line for broken JSON, a
    // field's path for a bad value, or the mesh file that is not there.
    std::string m_name, m_text, m_place;
  } cases[] = {
      {"truncated.velmora", Document("").substr(0, 120), "line"},
      {"kind.velmora", unknown_kind, "objects[0].kind"},
      {"mesh.velmora", missing_mesh, "gone.obj"},
      {"record.velmora", Document("not base64!"), "plugin_data[0].data"},
  };
  for (const CBadInput& c : cases)
  {
    SCOPED_TRACE(c.m_name);
    const std::string path = Write(c.m_name, c.m_text);
    // Run twice because the helper looks for one part at a time: first the document's name, then
    // the place within it.
    ExpectOneErrorLine(RunVelmora({"info", path}), 2, c.m_name);
    ExpectOneErrorLine(RunVelmora({"info", path}), 2, c.m_place);
    // Reading must leave even a file it cannot understand as it was.
    EXPECT_EQ(ReadFileBytes(path), c.m_text);
  }
  ExpectOneErrorLine(RunVelmora({"info", Path("absent.velmora")}), 2, "absent.velmora");
}

// The import library's formats are read in a process of their own under its own limits: an
// OFF header that asks for 353,535,235,358 vertices ends in one line, the program itself kept
// under 4 GiB (where it can be: not in a build with AddressSanitizer).
TEST_F(VelmoraProgramTest, AnOffHeaderOfBillionsOfVerticesGivesOneLineUnderAnAddressSpaceLimit)
{
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves terabytes of address space for its shadow memory, so a 4 GiB cap
  // would stop such a build from starting.
  constexpr std::uint64_t kAddressSpace = 0;
#else
  // The cast comes before the shift because 4 << 30 is 4,294,967,296, too large for a 32-bit int.
  constexpr std::uint64_t kAddressSpace = std::uint64_t(4) << 30;
#endif
  // The huge count stands in the header alone; a single vertex line follows, so the file itself is
  // tiny.
  Write("m.off", "OFF\n353535235358 1 0\n0 0 0\n");
  const std::string doc = Write(
      "off.velmora",
      R"({"format": "velmora", "version": 1, "objects": [{"kind": "mesh", "geometry": {"file": "m.off"}}]})");
  // The reader's 3 GiB lies below the program's 4 GiB, so the reader can run out first and the
  // program is left able to report it.
  ExpectOneErrorLine(RunVelmora({"info", doc}, {}, {}, CProgramLimits{kAddressSpace, 60, 120}), 2,
                     "the mesh reader ran out of its 3 GiB limit");
}

TEST_F(VelmoraProgramTest, AMissingOrWrongPlugInModuleGivesOneLineAndExitCode2)
{
  const std::string doc = Write("a.velmora", Document(""));
  ExpectOneErrorLine(RunVelmora({"info", doc}, {{"VELMORA_PLUGIN", Path("none.rhp")}}), 2, "none.rhp");
  // Unlike none.rhp this module exists, so the error has to come from its SDK version and not from
  // a missing file.
  ExpectOneErrorLine(RunVelmora({"info", doc}, {{"VELMORA_PLUGIN", VELMORA_WRONG_SDK_MODULE}}), 2,
                     "wrong SDK version");
}

TEST_F(VelmoraProgramTest, RunWritesTheImageAndSavesTheSettingsRecord)
{
  const std::string doc = Write("a.velmora", Document(""));
  const CProgramRun run =
      RunVelmora({"run", doc, "GenerateNormalMap", "--select", "Panel", "--image", Path("normals.png"),
                  "--size", "32x16", "--save", Path("saved.velmora")});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_TRUE(fs::exists(Path("normals.png")));
  // The document had no record, so the start values are saved. The 32x16 given by --size is for
  // this image and must not reach the stored settings.
  EXPECT_EQ(SavedRecord(Path("saved.velmora")), record_on_256_256);
  EXPECT_THAT(run.m_out, HasSubstr("saved"));
  EXPECT_THAT(run.m_err, Not(HasSubstr("\r"))) << "no progress bar in a pipe";
}

TEST_F(VelmoraProgramTest, SavingWritesBackTheRecordInForce)
{
  struct CCase
  {
    // An accepted record comes back unchanged; a refused one is replaced by the start values, not
    // carried over.
    const char* m_read;
    const char* m_saved;
  } cases[] = {
      {record_off_1000_64, record_off_1000_64},
      {record_version_2, record_on_256_256},
      {record_5_bytes, record_on_256_256},
  };
  for (const CCase& c : cases)
  {
    SCOPED_TRACE(c.m_read);
    // Written anew for each case, since the run below saves over it.
    const std::string doc = Write("a.velmora", Document(c.m_read));
    // --save without a path writes back to the document that was opened, so SavedRecord reads
    // `doc` itself. The object is picked by its id here, where other tests use its name.
    const CProgramRun run = RunVelmora({"--quiet", "run", doc, "GenerateNormalMap", "--select",
                                        "0b8f2a44-1d4c-4e0a-9a57-5c2d1f7e9b01", "--image", Path("n.png"),
                                        "--size", "8x8", "--save"});
    ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
    EXPECT_EQ(run.m_out, "") << "--quiet";
    EXPECT_EQ(SavedRecord(doc), c.m_saved);
  }
  // Anything else in the folder would be a leftover of saving, such as a temporary file.
  for (const fs::directory_entry& entry : fs::directory_iterator(m_dir.Path()))
    EXPECT_THAT(entry.path().filename().string(), testing::AnyOf("a.velmora", "n.png"));
}

TEST_F(VelmoraProgramTest, CancelledOrFailedCommandsExitWith1Or3AndSaveNothing)
{
  const std::string text = Document(record_off_1000_64);
  const std::string doc = Write("a.velmora", text);
  // Nobody to pick and nobody to answer the image prompt: cancelled.
  ExpectOneErrorLine(
      RunVelmora({"run", doc, "GenerateNormalMap", "--image", Path("n.png"), "--size", "8x8", "--save"}), 1,
      "GenerateNormalMap");
  ExpectOneErrorLine(RunVelmora({"run", doc, "GenerateNormalMap", "--select", "Panel", "--save"}), 1,
                     "GenerateNormalMap");
  // The image cannot be written: failed.
  ExpectOneErrorLine(RunVelmora({"run", doc, "GenerateNormalMap", "--select", "Panel", "--image",
                                 Path("no/such/folder/n.png"), "--size", "8x8", "--save"}),
                     3, "no/such/folder/n.png: No such file or directory");
  // All three runs above asked for --save, yet the document must keep its exact bytes.
  EXPECT_EQ(ReadFileBytes(doc), text);
  // Has to stand before the last run, whose command succeeds with this same image path.
  EXPECT_FALSE(fs::exists(Path("n.png")));
  // The command worked but the document cannot be saved there.
  ExpectOneErrorLine(RunVelmora({"run", doc, "GenerateNormalMap", "--select", "Panel", "--image",
                                 Path("n.png"), "--size", "8x8", "--save", Path("no/such/folder/a.velmora")}),
                     3, "cannot write");
}

TEST_F(VelmoraProgramTest, VerboseSaysWhatIsDone)
{
  const std::string doc = Write("a.velmora", Document(""));
  const CProgramRun run = RunVelmora({"run", doc, "GenerateNormalMap", "--select", "Panel", "--image",
                                      Path("n.png"), "--size", "8x8", "--verbose"});
  EXPECT_EQ(run.m_exit_code, 0);
  EXPECT_THAT(run.m_err, HasSubstr("running GenerateNormalMap"));
}

// The window module (SDL2) and the import library's module load only when needed: a headless
// run over OBJ meshes and built-in surfaces maps neither, nor the libraries they pull in.
TEST_F(VelmoraProgramTest, AHeadlessRunOfObjMeshesAndSurfacesLoadsNoWindowNorImportLibrary)
{
  Write("quad.obj",
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n");
  // Document's text is parsed again to add a third object that reads an OBJ file, so the runs
  // cover both a mesh from a file and the built-in sphere.
  nlohmann::json doc = nlohmann::json::parse(Document(""));
  doc["objects"].push_back({{"name", "Quad"}, {"kind", "mesh"}, {"geometry", {{"file", "quad.obj"}}}});
  const std::string path = Write("obj.velmora", doc.dump());
  const std::vector<std::string> runs[] = {
      {"--version"},
      {"normalmap", path, "Quad", "--image", Path("quad.png"), "--size", "8x8"},
      {"-q", "bake", path, "Ball", "--image", Path("ball.png"), "--size", "8x8"},
  };
  for (const std::vector<std::string>& args : runs)
  {
    // LD_DEBUG=files makes the glibc loader report on stderr the files it maps, so m_err is
    // expected to be full here even though the run succeeds.
    const CProgramRun run = RunVelmora(args, {{"LD_DEBUG", "files"}});
    ASSERT_EQ(run.m_exit_code, 0) << args[0] << ": " << run.m_err;
    // Without this, a loader that printed nothing would let the checks below pass without having
    // tested anything.
    ASSERT_THAT(run.m_err, HasSubstr("file=")) << "the loader reports the files it maps";
    for (const char* library : {"VelmoraSdlWindow.so", "libSDL2", "libassimp"})
      EXPECT_THAT(run.m_err, Not(HasSubstr(library))) << args[0];
  }
}

TEST_F(VelmoraProgramTest, MessagesShowTheFilesControlAndNonUtf8BytesQuotedAndMeshFilesAreNamedSo)
{
  // A PNG's signature holds a byte that is not UTF-8, a carriage return and a line feed.
  const std::string png = Write("image.png", std::string("\x89PNG\r\n\x1a\n", 8));
  const CProgramRun image = RunVelmora({"info", png});
  // The parser stops at the first byte, 0x89, which must appear as the four characters \x89 and
  // not as a raw byte.
  ExpectOneErrorLine(image, 2, "last read: '\\x89'");
  // A field name with an escape character, and one with a newline (both from JSON escapes).
  const CProgramRun name =
      RunVelmora({"info", Write("esc.velmora", R"({"format": "velmora", "version": 1, "a\u001b[2Jb": 1})")});
  // Printed raw, the escape character followed by [2J would clear a terminal. Just the control
  // character is replaced; the printable [2J stays as it is.
  ExpectOneErrorLine(name, 2, "a\\x1B[2Jb: unknown field");
  // A raw newline in the field's name would split the message in two and break the rule of one
  // line per error.
  ExpectOneErrorLine(RunVelmora({"info", Write("nl.velmora", R"({"format": "velmora", "a\nb": 1})")}), 2,
                     "a\\nb");
  // A mesh file named where a document belongs is read as one, whatever its content; a
  // document under a mesh file's name (but .gltf, which is JSON too) still opens.
  for (const char* mesh : {"m.obj", "t.GLTF", "b.ply"})
  {
    SCOPED_TRACE(mesh);
    // The same text goes under all three names, so the ending alone decides how it is read; t.GLTF
    // shows that upper case counts as well.
    const CProgramRun run = RunVelmora({"info", Write(mesh, "v 0 0 0\n")});
    ExpectOneErrorLine(run, 2, "cannot read mesh file " + Path(mesh));
  }
  // The reverse case: the name says mesh, but the content is a document, and it opens.
  EXPECT_EQ(RunVelmora({"info", Write("doc.obj", Document(""))}).m_exit_code, 0);
  ExpectOneErrorLine(RunVelmora({"info", Path("absent.obj")}), 2, "cannot read");
}
