// The program's outcomes are honest: writes go where they should and nowhere else, broken
// inputs are warned about, failures carry their reason, a broken cache costs only time, and
// the README's examples make a document that shows its baked texture.

#include "host/opennurbs/ON_CRC32.h"
#include "tests/app/ProgramRunner.h"
#include "tests/support/FileBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace
{
// A plane with a bitmap texture (image.png beside the document), a mesh without texture
// coordinates, and a rendering-kit image texture (photo.png).
std::string Document()
{
  // In these nested initializer lists nlohmann/json reads a list of pairs that start with a string
  // as an object, and other lists as arrays. The extra brace pair around a single material,
  // texture or content therefore makes an array of one object, and {2, 1} stays an array of
  // numbers. Dropping a brace level changes the document's shape without a compile error.
  const nlohmann::json doc = {
      {"format", "velmora"},
      {"version", 1},
      {"materials",
       {{{"name", "Painted"},
         {"diffuse", {200, 30, 30}},
         {"textures", {{{"file", "image.png"}, {"type", 1}, {"on", true}, {"mapping_channel", 1}}}}}}},
      {"rdk",
       {{"contents",
         {{{"id", "5b0e1f0c-3a51-4c2e-9d8a-1f6a2b7c9e03"}, {"type", "image"}, {"file", "photo.png"}}}}}},
      {"objects",
       {{{"name", "Panel"},
         {"kind", "surface"},
         {"geometry", {{"surface", "plane"}, {"width", 2.0}, {"height", 1.0}, {"segments", {2, 1}}}},
         {"attributes", {{"material_index", 0}, {"material_source", 1}}}},
        {{"name", "Vase"}, {"kind", "mesh"}, {"geometry", {{"file", "bare.obj"}}}}}},
  };
  return doc.dump(2);
}

// Gives each test a private folder with the document, its mesh and its images, and runs velmora on
// them with a cache inside that folder. Tests then look at the exit code, the two output streams
// and the files left behind. The cache folder is not made here, so its existence after a run shows
// that something was baked.
class HonestResultsTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // The test name and the process id keep tests that run at the same time out of each other's
    // folders. Process ids get reused, so a folder left by an earlier run is removed before this
    // one is made.
    m_dir = fs::temp_directory_path() /
            ("velmora-honest-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "-" + std::to_string(getpid()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    // Write needs m_dir to exist, so this comes after the folder is made. The document names its
    // files without a folder, so the mesh and images are put right beside it.
    m_doc = Write("a.velmora", Document());
    // One triangle whose face lists vertex numbers only and has no vt lines, which is what makes
    // baking Vase fail with "has no texture coordinates".
    Write("bare.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    fs::copy_file(VELMORA_SOURCE_DIR "/examples/images/checker.png", m_dir / "image.png");
    fs::copy_file(VELMORA_SOURCE_DIR "/examples/images/checker.png", m_dir / "photo.png");
  }
  void TearDown() override
  {
    // The overloads that take an error code do not throw, so a test that never made a cache
    // folder, or changed its permissions, still gets through the clean-up.
    std::error_code ec;
    fs::permissions(m_dir / "cache", fs::perms::owner_all, ec);
    fs::remove_all(m_dir, ec);
  }

  std::string Write(const std::string& name, const std::string& text) const
  {
    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file before the path is returned. An existing file is emptied first, and a link is followed.
    std::ofstream(m_dir / name, std::ios::binary) << text;
    return Path(name);
  }
  std::string Path(const std::string& name) const { return (m_dir / name).string(); }
  // velmora with its own cache folder.
  CProgramRun Velmora(const std::vector<std::string>& args, const std::string& cache = "cache") const
  {
    // A cache name that starts with a slash is used as it is, and other names are taken inside the
    // test's folder: "cache" becomes m_dir/cache while "/dev/null/cache" stays unchanged. The name
    // must not be empty, because front() reads its first character.
    return RunVelmora(args, {{"VELMORA_CACHE_DIR", cache.front() == '/' ? cache : Path(cache)}});
  }
  CProgramRun Bake(const std::string& image, const std::vector<std::string>& more = {}) const
  {
    // The extra arguments go last so that a bare --save can end the command line. Without a path,
    // --save writes back to m_doc.
    std::vector<std::string> args = {"bake", m_doc, "Panel", "--image", image, "--size", "16x8"};
    args.insert(args.end(), more.begin(), more.end());
    return Velmora(args);
  }

  fs::path m_dir;
  std::string m_doc;
};

// `png` with one byte of its first image data chunk changed and that chunk's CRC made to fit.
std::string DamagedImageData(std::string png)
{
  // Reads the four bytes at the given offset as a big-endian number, the order PNG uses. The cast
  // to unsigned char matters where char is signed: a byte such as 0x89 would otherwise widen to a
  // negative value and set all the higher bits.
  const auto number = [&](std::size_t at)
  {
    ON__UINT32 value = 0;
    for (int i = 0; i < 4; i++)
      value = value << 8 | static_cast<unsigned char>(png[at + i]);
    return value;
  };
  // Chunks start after the 8-byte signature. Each has a 4-byte length, a 4-byte type, its data and
  // a 4-byte CRC, so the next one lies 12 bytes plus the length further on. An IHDR chunk with 13
  // data bytes moves the offset from 8 to 33.
  std::size_t at = 8;
  while (at + 12 <= png.size() && png.compare(at + 4, 4, "IDAT") != 0)
    at += 12 + number(at);
  // Without an IDAT chunk the bytes come back unchanged, so a caller that wants damage must pass a
  // PNG that has image data.
  if (at + 12 > png.size()) return png;
  const std::size_t length = number(at);
  // Flips one bit in the middle of the chunk's data. The exclusive or changes the byte whatever
  // its value was, and the chunk keeps its length.
  png[at + 8 + length / 2] ^= 0x10;
  // A PNG chunk's CRC covers the type and the data but not the length field, hence length + 4
  // bytes starting at the type. It has to be computed after the byte is changed.
  const ON__UINT32 crc = ON_CRC32(0, length + 4, &png[at + 4]);
  // Stores the CRC right after the data, highest byte first: the shift is 24 for the first byte
  // and 0 for the last.
  for (int i = 0; i < 4; i++)
    png[at + 8 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
  return png;
}

// Compares the whole error output, so an extra warning or a second line fails the test as well as
// a wrong message. In these tests exit code 2 goes with a refused request and 3 with work that
// failed. The checks do not stop the caller, so a table of cases runs to its end.
void ExpectFails(const CProgramRun& run, int exit_code, const std::string& line)
{
  EXPECT_EQ(run.m_exit_code, exit_code) << run.m_err;
  EXPECT_EQ(run.m_err, "velmora: " + line + "\n");
}
} // namespace

TEST_F(HonestResultsTest, WritesGoToTheFileThePathNamesAndNeverOverAnInput)
{
  const std::string document = ReadFileBytes(m_doc);
  const std::string image = ReadFileBytes(m_dir / "image.png");
  // The link's target is relative and so resolves inside m_dir. The .png ending gives the link an
  // acceptable image name although it leads to the document, so only a check of the file behind
  // the name can refuse it.
  fs::create_symlink("a.velmora", m_dir / "doc.png");
  // Writing to /dev/full opens normally and then fails with "No space left on device", which
  // counts as failed work and gives 3. The other rows name a file the run reads as its input and
  // are refused with 2.
  const struct
  {
    const char* what;
    std::vector<std::string> args;
    int exit_code;
    std::string error;
  } cases[] = {
      {"a full device as image",
       {"bake", m_doc, "Panel", "--image", "/dev/full", "--size", "16x8"},
       3,
       "cannot write /dev/full: No space left on device"},
      {"a full device as document",
       {"bake", m_doc, "Panel", "--image", Path("out.png"), "--size", "16x8", "--save", "/dev/full"},
       3,
       "cannot write /dev/full: No space left on device"},
      {"the document's own texture",
       {"bake", m_doc, "Panel", "--image", Path("image.png"), "--size", "16x8"},
       2,
       "cannot write " + Path("image.png") + ": it is an image this run reads"},
      {"the rendering kit's image",
       {"normalmap", m_doc, "Panel", "--image", Path("photo.png"), "--size", "16x8"},
       2,
       "cannot write " + Path("photo.png") + ": it is an image this run reads"},
      {"a link to the document",
       {"normalmap", m_doc, "Panel", "--image", Path("doc.png"), "--size", "16x8"},
       2,
       "cannot write " + Path("doc.png") + ": it is the document this run reads"},
      {"the document's texture as the rendered picture",
       {"render", m_doc, "--image", Path("image.png")},
       2,
       "cannot write " + Path("image.png") + ": it is an image this run reads"},
      {"the mesh file as the saved document",
       {"bake", m_doc, "Panel", "--image", Path("out.png"), "--size", "16x8", "--save", Path("bare.obj")},
       2,
       "cannot write " + Path("bare.obj") + ": it is a mesh file this run reads"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    ExpectFails(Velmora(c.args), c.exit_code, c.error);
    EXPECT_EQ(ReadFileBytes(m_doc), document);
    EXPECT_EQ(ReadFileBytes(m_dir / "image.png"), image);
    // Writing a new file and renaming it over the path would replace the link by a plain file,
    // which comparing contents alone would not show.
    EXPECT_TRUE(fs::is_symlink(m_dir / "doc.png"));
  }
  struct stat st;
  // The device itself must survive too: a run with enough rights that replaced the path instead of
  // writing to it would leave a regular file here.
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  // A link is followed: its target gets the image, the link stays.
  Write("target.png", "old");
  fs::create_symlink("target.png", m_dir / "link.png");
  const CProgramRun linked = Bake(Path("link.png"));
  ASSERT_EQ(linked.m_exit_code, 0) << linked.m_err;
  EXPECT_TRUE(fs::is_symlink(m_dir / "link.png"));
  // A PNG starts with the byte 0x89 followed by the letters PNG, so bytes 1 to 3 tell that the
  // earlier text "old" has been replaced by an image.
  EXPECT_EQ(ReadFileBytes(m_dir / "target.png").substr(1, 3), "PNG");
}

// A glTF mesh m/mesh.gltf whose buffer is the side file m/buf.bin: one triangle with UVs.
void WriteGltfMeshWithBuffer(const fs::path& dir)
{
  fs::create_directories(dir / "m");
  // The three arrays are written one after the other: 9 floats take 36 bytes, 6 floats take 24 and
  // 4 shorts take 8, in all 68. The offsets 0, 36 and 60 and the byteLength in the JSON must be
  // changed together with them.
  const float points[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const float uvs[] = {0, 0, 1, 0, 0, 1};
  // Only the first three indices are used. The fourth pads the buffer to a multiple of 4 bytes,
  // and the index view covers 6 bytes, so it ends before the padding.
  const unsigned short indices[] = {0, 1, 2, 0};
  std::ofstream bin(dir / "m/buf.bin", std::ios::binary);
  bin.write(reinterpret_cast<const char*>(points), sizeof points);
  bin.write(reinterpret_cast<const char*>(uvs), sizeof uvs);
  bin.write(reinterpret_cast<const char*>(indices), sizeof indices);
  // The primitive refers to accessors by position: 0 for points, 1 for UVs and 2 for indices, and
  // each accessor uses the buffer view of the same number. The uri is relative to the glTF file,
  // so buf.bin is looked for in m/.
  const nlohmann::json gltf = {
      {"asset", {{"version", "2.0"}}},
      {"scene", 0},
      {"scenes", {{{"nodes", {0}}}}},
      {"nodes", {{{"mesh", 0}}}},
      {"meshes",
       {{{"primitives", {{{"attributes", {{"POSITION", 0}, {"TEXCOORD_0", 1}}}, {"indices", 2}}}}}}},
      {"buffers", {{{"byteLength", 68}, {"uri", "buf.bin"}}}},
      {"bufferViews",
       {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 36}},
        {{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 24}},
        {{"buffer", 0}, {"byteOffset", 60}, {"byteLength", 6}}}},
      {"accessors",
       {{{"bufferView", 0},
         {"componentType", 5126},
         {"count", 3},
         {"type", "VEC3"},
         {"min", {0, 0, 0}},
         {"max", {1, 1, 0}}},
        {{"bufferView", 1}, {"componentType", 5126}, {"count", 3}, {"type", "VEC2"}},
        {{"bufferView", 2}, {"componentType", 5123}, {"count", 3}, {"type", "SCALAR"}}}},
  };
  std::ofstream(dir / "m/mesh.gltf") << gltf.dump();
}

TEST_F(HonestResultsTest, OutputsThatNameOneFileOrAFileTheRunReadsAreRefusedBeforeAnyWork)
{
  WriteGltfMeshWithBuffer(m_dir);
  nlohmann::json with_gltf = nlohmann::json::parse(Document());
  // The glTF mesh goes into a second document, which only the case about a mesh's buffer uses. The
  // other cases keep the plain document.
  with_gltf["objects"].push_back(
      {{"name", "Tri"}, {"kind", "mesh"}, {"geometry", {{"file", "m/mesh.gltf"}}}});
  const std::string gltf_doc = Write("gltf.velmora", with_gltf.dump(2));
  Write("a.png", "old a");
  fs::create_symlink("a.png", m_dir / "link.png");
  const std::string document = ReadFileBytes(m_doc), buffer = ReadFileBytes(m_dir / "m/buf.bin");
  // Two outputs can be one file in several ways: the same path, a link, another spelling, or a
  // buffer written beside a .gltf. For example, --out a.gltf also writes a.bin, and m/buf.gltf
  // would write m/buf.bin, which mesh.gltf reads. In the spelling case new.png does not exist yet,
  // so there is no file on disk to compare and the paths have to be resolved.
  const struct
  {
    const char* what;
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {"the image saved as the document",
       {"bake", m_doc, "Panel", "--image", Path("a.png"), "--size", "16x8", "--save", Path("a.png")},
       "cannot write " + Path("a.png") + ": two outputs of this run are that file"},
      {"the image through a link as the document",
       {"bake", m_doc, "Panel", "--image", Path("link.png"), "--size", "16x8", "--save", Path("a.png")},
       "cannot write " + Path("a.png") + ": it is the same file as " + Path("link.png") +
           ", which this run also writes"},
      {"a new file under two spellings",
       {"transfer", m_doc, "--to", "Panel", "--from", "Panel", "--map", "normal-object", "--image",
        Path("new.png"), "--size", "16x8", "--save", m_dir.string() + "/./new.png"},
       "cannot write " + m_dir.string() + "/./new.png: it is the same file as " + Path("new.png") +
           ", which this run also writes"},
      {"the glTF file as the preview page",
       {"export", m_doc, "--out", Path("a.glb"), "--preview", Path("a.glb"), "--bake-missing"},
       "cannot write " + Path("a.glb") + ": two outputs of this run are that file"},
      {"the preview page as a .gltf's buffer",
       {"export", m_doc, "--out", Path("a.gltf"), "--preview", Path("a.bin"), "--bake-missing"},
       "cannot write " + Path("a.bin") + ": it is the same file as " + Path("a.bin") + " (the buffer of " +
           Path("a.gltf") + "), which this run also writes"},
      {"a .gltf whose buffer is a glTF mesh's buffer",
       {"export", gltf_doc, "--out", Path("m/buf.gltf"), "--bake-missing"},
       "cannot write " + Path("m/buf.bin") + " (the buffer of " + Path("m/buf.gltf") +
           "): it is a file that the mesh file " + Path("m/mesh.gltf") + " names"},
      {"the screenshot saved as the document",
       {"properties", m_doc, "--screenshot", Path("a.png"), "--save", Path("a.png")},
       "cannot write " + Path("a.png") + ": two outputs of this run are that file"},
      {"the screenshot over the document",
       {"properties", m_doc, "--screenshot", m_doc},
       "cannot write " + m_doc + ": it is the document this run reads"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    ExpectFails(Velmora(c.args), 2, c.error);
    EXPECT_EQ(ReadFileBytes(m_doc), document);
    EXPECT_EQ(ReadFileBytes(m_dir / "a.png"), "old a");
    EXPECT_EQ(ReadFileBytes(m_dir / "m/buf.bin"), buffer);
    // These are the output names in the table that do not exist beforehand. a.png does exist, so
    // it is checked by its content above instead.
    for (const char* unwritten : {"new.png", "a.glb", "a.gltf", "a.bin", "m/buf.gltf"})
      EXPECT_FALSE(fs::exists(m_dir / unwritten)) << unwritten;
  }
  EXPECT_FALSE(fs::exists(m_dir / "cache")); // nothing was baked
}

TEST_F(HonestResultsTest, ASaveIsCheckedBeforeTheImageIsWritten)
{
  fs::create_directory(m_dir / "folder");
  // The three reasons are the system's own texts for a folder, a missing parent and a parent that
  // is a plain file. They are failures to write, so the code is 3 and not 2.
  const struct
  {
    const char* what;
    std::string save;
    std::string error;
  } cases[] = {
      {"a folder", Path("folder"), "cannot write " + Path("folder") + ": Is a directory"},
      {"a missing folder", Path("missing/a.velmora"),
       "cannot write " + Path("missing/a.velmora") + ": No such file or directory"},
      {"under a file", Path("bare.obj") + "/a.velmora",
       "cannot write " + Path("bare.obj") + "/a.velmora: Not a directory"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    ExpectFails(Bake(Path("out.png"), {"--save", c.save}), 3, c.error);
    // The image would be the first output of a bake, so its absence shows that the bad save path
    // was found before anything was written.
    EXPECT_FALSE(fs::exists(m_dir / "out.png"));
  }
  fs::create_directory(m_dir / "locked");
  // Read and execute without write lets the owner list and enter the folder but not create files
  // in it.
  fs::permissions(m_dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  // Root is not held back by permission bits, so the write would succeed and this check is left
  // out for root.
  if (geteuid() != 0)
  {
    ExpectFails(Bake(Path("out.png"), {"--save", Path("locked/a.velmora")}), 3,
                "cannot write " + Path("locked/a.velmora") + ": Permission denied");
    EXPECT_FALSE(fs::exists(m_dir / "out.png"));
  }
  // Deleting a file needs write permission on its folder, so it is given back before TearDown
  // removes the tree.
  fs::permissions(m_dir / "locked", fs::perms::owner_all);
}

TEST_F(HonestResultsTest, ADocumentMadeReadOnlyIsReplacedOnlyWithForce)
{
  const std::string document = ReadFileBytes(m_doc);
  fs::permissions(m_doc, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Both commands end in a bare --save, so the read-only document is itself the target. There is
  // no exception for root here: the refusal is expected even for a user the system would allow to
  // write.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"bake", m_doc, "Panel", "--image", Path("out.png"), "--size", "16x8",
                                 "--save"},
        {"properties", m_doc, "--save"}})
  {
    SCOPED_TRACE(args[0]);
    ExpectFails(Velmora(args), 2, "cannot write " + m_doc + ": it is read-only (--force replaces it)");
    EXPECT_EQ(ReadFileBytes(m_doc), document);
    EXPECT_FALSE(fs::exists(m_dir / "out.png"));
  }
  // --force has to succeed where the same bake was refused, and the saved document must differ
  // from the original, so a run that succeeds without saving is caught too.
  const CProgramRun forced = Bake(Path("out.png"), {"--save", "--force"});
  ASSERT_EQ(forced.m_exit_code, 0) << forced.m_err;
  EXPECT_NE(ReadFileBytes(m_doc), document);
  EXPECT_EQ(fs::status(m_doc).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read)
      << "replaced, it stays read-only";
}

TEST_F(HonestResultsTest, BakesSavedAgainKeepOneMaterialOfTheirOwn)
{
  // Each bake starts from the document saved by the one before. The first gives Panel a material
  // of its own, and the later ones must reuse it.
  for (int run = 1; run <= 5; run++)
  {
    const CProgramRun bake = Bake(Path("out" + std::to_string(run) + ".png"), {"--save"});
    ASSERT_EQ(bake.m_exit_code, 0) << bake.m_err;
  }
  const nlohmann::json saved = nlohmann::json::parse(ReadFileBytes(m_doc));
  // Adding a material on every save would make 1 + 5 = 6 of them instead of 2. The check must stop
  // the test when it fails, because indexing a const JSON array past its end is undefined.
  ASSERT_EQ(saved["materials"].size(), 2u) << saved["materials"].dump();
  EXPECT_EQ(saved["materials"][1]["name"], "Painted");
  // The last of the five images is the one that counts. Panel moves from material 0 to material 1,
  // and the original stays in place at 0.
  EXPECT_EQ(saved["materials"][1]["textures"][0]["file"], "out5.png");
  EXPECT_EQ(saved["objects"][0]["attributes"]["material_index"], 1);
}

TEST_F(HonestResultsTest, UnsupportedImageFormatsAreRefusedBeforeAnyWork)
{
  // The names cover an unsupported ending, one that only some commands accept, and no ending at
  // all.
  for (const char* name : {"o.gif", "o.exr", "o"})
  {
    SCOPED_TRACE(name);
    const std::string error =
        "cannot write " + Path(name) + ": not a supported image format (.png, .jpg, .jpeg, .bmp, .tga)";
    if (std::string(name) != "o.exr") ExpectFails(Bake(Path(name)), 2, error); // bakes write half-float EXR
    ExpectFails(Velmora({"render", m_doc, "--image", Path(name)}), 2, error);
    EXPECT_FALSE(fs::exists(m_dir / name));
  }
  EXPECT_FALSE(fs::exists(m_dir / "cache")); // nothing was baked
}

TEST_F(HonestResultsTest, UnreadableTexturesAreWarnedOnceAndStrictTurnsThatIntoExit2)
{
  // A PNG header that claims 1e6 x 1e6 pixels, and a TGA header that claims 20000 x 20000.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x0f\x42\x40\0\x0f\x42\x40\x08\x02\0\0\0\0\0\0\0", 33);
  // A bare 18-byte TGA header with no pixels after it. Width is in bytes 12 and 13 and height in
  // bytes 14 and 15, low byte first: 0x20 + 0x4e * 256 = 32 + 19968 = 20000. Byte 2 selects
  // uncompressed colour and byte 16 gives 24 bits per pixel.
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = tga[14] = char(0x20);
  tga[13] = tga[15] = char(0x4e);
  tga[16] = 24;
  const std::string checker = ReadFileBytes(VELMORA_SOURCE_DIR "/examples/images/checker.png");
  // content chooses what stands at image.png: null leaves nothing there, "/" makes a folder, and
  // any other value writes bytes, which is why the rows with data carry an empty content string.
  const struct
  {
    const char* what;
    const char* content; // null: no such file; "/": a folder
    std::string bytes;
  } cases[] = {
      {"missing", nullptr, ""},
      {"empty", "", ""},
      {"random bytes", "", "\x13\x37 not at all \x01\x02\x03 an image"},
      {"truncated", "", checker.substr(0, 60)},
      {"a folder", "/", ""},
      {"20000x20000", "", tga},
      {"1e6x1e6", "", png},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    // remove_all copes with whatever the previous case left, be it a file, a folder or nothing.
    // The cache goes as well, so that no texture stored by an earlier case can answer this bake.
    fs::remove_all(m_dir / "image.png");
    fs::remove_all(m_dir / "cache");
    if (c.content && std::string(c.content) == "/")
      fs::create_directory(m_dir / "image.png");
    else if (c.content)
      Write("image.png", c.bytes);
    const CProgramRun run = Bake(Path("out.png"));
    EXPECT_EQ(run.m_exit_code, 0) << run.m_err;
    // Exactly one line is wanted, so a texture that is tried several times must still be reported
    // once. The text after the path is left open because it differs from case to case.
    const std::vector<std::string> lines = Lines(run.m_err);
    ASSERT_EQ(lines.size(), 1u) << run.m_err;
    EXPECT_THAT(lines[0], testing::StartsWith("warning: cannot read " + Path("image.png") + ": "));
    // The bake above may have stored its result, so the strict run also starts without a cache and
    // has to read the texture itself.
    fs::remove_all(m_dir / "cache");
    const CProgramRun strict = Bake(Path("out.png"), {"--strict"});
    EXPECT_EQ(strict.m_exit_code, 2);
    EXPECT_THAT(strict.m_err, HasSubstr("1 warning with --strict"));
  }
}

TEST_F(HonestResultsTest, AnObjectWithoutTextureCoordinatesIsAnError)
{
  for (const char* verb : {"bake", "normalmap"})
  {
    SCOPED_TRACE(verb);
    // Both commands reach this error while working on the mesh, so it gives 3, and no image may be
    // left behind.
    ExpectFails(Velmora({verb, m_doc, "Vase", "--image", Path("v.png"), "--size", "8x8"}), 3,
                "Vase has no texture coordinates");
    EXPECT_FALSE(fs::exists(m_dir / "v.png"));
  }
}

TEST_F(HonestResultsTest, FailuresNameTheirReason)
{
  // 20000 * 20000 is 400000000 pixels, above the limit of 268435456, which is 16384 * 16384. The
  // message must name both the size asked for and the limit.
  ExpectFails(Velmora({"bake", m_doc, "Panel", "--image", Path("big.png"), "--size", "20000x20000"}), 3,
              "20000x20000 is more than 268435456 pixels (the limit of an output image)");
  fs::create_directory(m_dir / "locked");
  fs::permissions(m_dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  if (geteuid() != 0)
    ExpectFails(Bake(Path("locked/a.png")), 3,
                "cannot write " + Path("locked/a.png") + ": Permission denied");
  fs::permissions(m_dir / "locked", fs::perms::owner_all);
}

TEST_F(HonestResultsTest, ABrokenCacheCostsOnlyTime)
{
  const CProgramRun first = Bake(Path("first.png"));
  ASSERT_EQ(first.m_exit_code, 0) << first.m_err;
  // The folder did not exist before the first bake, so what is found in it was stored by that run.
  // Its name and bytes are kept, and the cases below break this same entry.
  const fs::path entry = *fs::directory_iterator(m_dir / "cache");
  const std::string good = ReadFileBytes(entry);
  // The first three cases spoil the file as a whole. The last keeps a well-formed PNG whose chunk
  // CRC matches, so checking the chunk CRCs is not enough to notice the change.
  const struct
  {
    const char* what;
    std::string bytes;
  } entries[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"random bytes", std::string(good.size(), 'x')},
      {"empty", ""},
      {"a changed byte in the image data with its chunk's CRC put right", DamagedImageData(good)},
  };
  for (const auto& c : entries)
  {
    SCOPED_TRACE(c.what);
    // Keeps the entry's file name, so the next bake, which has the same inputs and size, finds the
    // broken bytes where it looks for its result.
    Write("cache/" + entry.filename().string(), c.bytes);
    const CProgramRun again = Bake(Path("again.png"));
    ASSERT_EQ(again.m_exit_code, 0) << again.m_err;
    EXPECT_EQ(again.m_err, "");
    EXPECT_EQ(ReadFileBytes(m_dir / "again.png"), ReadFileBytes(m_dir / "first.png"));
    EXPECT_EQ(ReadFileBytes(entry), good); // baked again and stored again
  }

  // A cache that cannot be used: one warning, the same image, and render still draws the
  // baked texture (the bundled example needs display baking).
  const std::string example = VELMORA_SOURCE_DIR "/examples/bake.velmora";
  // The reference for the runs below, made while the cache still works. It has to come before the
  // permissions are opened up, or it would get the warning too.
  const CProgramRun render = Velmora({"render", example, "--size", "64x48", "--image", Path("r1.png")});
  ASSERT_EQ(render.m_exit_code, 0) << render.m_err;
  fs::permissions(m_dir / "cache", fs::perms::all);
  // /dev/null is not a folder, so nothing can be made under it. The second folder exists and
  // works, but its mode has just been set to let anyone write, and that alone must keep it from
  // being used.
  const struct
  {
    const char* what;
    std::string folder;
    std::string reason;
  } folders[] = {
      {"cannot be made", "/dev/null/cache", "cannot make the texture cache folder /dev/null"},
      {"writable by others", Path("cache"), "group or others may write it"},
  };
  for (const auto& c : folders)
  {
    SCOPED_TRACE(c.what);
    const CProgramRun bake =
        Velmora({"bake", m_doc, "Panel", "--image", Path("third.png"), "--size", "16x8"}, c.folder);
    ASSERT_EQ(bake.m_exit_code, 0) << bake.m_err;
    EXPECT_EQ(ReadFileBytes(m_dir / "third.png"), ReadFileBytes(m_dir / "first.png"));
    const std::vector<std::string> lines = Lines(bake.m_err);
    ASSERT_EQ(lines.size(), 1u) << bake.m_err;
    EXPECT_THAT(lines[0], HasSubstr(c.reason));
    // The outputs of the two renders name different pictures, r1.png and r2.png, so they are
    // compared from the first " (" onwards. If that text were missing, substr would throw and the
    // test would fail.
    const CProgramRun drawn =
        Velmora({"render", example, "--size", "64x48", "--image", Path("r2.png")}, c.folder);
    ASSERT_EQ(drawn.m_exit_code, 0) << drawn.m_err;
    // As many textures baked as by the render with a working cache, which had none stored.
    EXPECT_EQ(drawn.m_out.substr(drawn.m_out.find(" (")), render.m_out.substr(render.m_out.find(" (")));
    // The warning about the cache may come only once for a render too, and the picture must match
    // the one drawn with a working cache.
    EXPECT_EQ(Lines(drawn.m_err).size(), 1u) << drawn.m_err;
    EXPECT_EQ(ReadFileBytes(m_dir / "r2.png"), ReadFileBytes(m_dir / "r1.png"));
  }
}

TEST_F(HonestResultsTest, TheReadmeExamplesMakeADocumentThatShowsItsBakedTexture)
{
  // A fresh copy of the examples, worked on from its root as the README says (its
  // first line makes out/).
  const fs::path root = m_dir / "fresh";
  fs::create_directories(root / "out");
  fs::copy(VELMORA_SOURCE_DIR "/examples", root / "examples", fs::copy_options::recursive);
  // The last argument makes the copied root the working folder, so the relative paths below lead
  // into the copy and the source tree's examples stay untouched.
  const auto velmora = [&](const std::vector<std::string>& args) {
    return RunVelmora(args, {{"VELMORA_CACHE_DIR", Path("cache")}}, root.string());
  };
  // The order matters for the checks that follow: the last command writes out/sphere.png and
  // out/baked.velmora, which the rest of the test opens.
  for (const std::vector<std::string>& args : {
           std::vector<std::string>{"info", "examples/showcase.velmora"},
           {"run", "examples/showcase.velmora", "GenerateNormalMap", "--select", "Vase", "--image",
            "out/vase-normals.png", "--size", "512x512"},
           {"run", "examples/showcase.velmora", "BakeTextures", "--select", "Sphere", "--image",
            "out/sphere.png", "--size", "1024x512", "--save", "out/baked.velmora"},
       })
  {
    const CProgramRun run = velmora(args);
    ASSERT_EQ(run.m_exit_code, 0) << args[0] << ": " << run.m_err;
    EXPECT_EQ(run.m_err, "");
  }
  EXPECT_TRUE(fs::exists(root / "out/vase-normals.png"));

  // The saved document names the image beside it and shows it wherever it is opened from.
  const nlohmann::json saved = nlohmann::json::parse(ReadFileBytes(root / "out/baked.velmora"));
  // dump() without an indent puts no spaces after colons, so the search text must have none
  // either. The name has no out/ in front, because it is relative to the saved document and not to
  // the working folder.
  EXPECT_THAT(saved.dump(), HasSubstr("\"file\":\"sphere.png\""));
  // Moving the folder out of the root breaks a reference that is absolute or relative to the root.
  // Only one relative to the document itself still finds the image.
  fs::rename(root / "out", m_dir / "moved");
  // Both renders use the same size and --no-plugins, so a difference between the pictures comes
  // from the documents. This one shows the original, and the other the saved copy from its new
  // place.
  const CProgramRun plain = RunVelmora({"render", "examples/showcase.velmora", "--no-plugins", "--size",
                                        "160x120", "--image", Path("plain.png")},
                                       {}, root.string());
  const CProgramRun shown = RunVelmora({"render", Path("moved/baked.velmora"), "--no-plugins", "--size",
                                        "160x120", "--image", Path("shown.png")});
  ASSERT_EQ(plain.m_exit_code, 0) << plain.m_err;
  ASSERT_EQ(shown.m_exit_code, 0) << shown.m_err;
  EXPECT_EQ(shown.m_err, ""); // the texture was found
  EXPECT_NE(ReadFileBytes(m_dir / "shown.png"), ReadFileBytes(m_dir / "plain.png"));
}

TEST_F(HonestResultsTest, SmallerOutcomes)
{
  const CProgramRun version = RunVelmora({"--version"});
  EXPECT_EQ(version.m_exit_code, 0);
  EXPECT_THAT(version.m_out, testing::StartsWith("velmora 0."));
  EXPECT_THAT(version.m_out, HasSubstr("\nplug-in Velmora "));

  const CProgramRun unknown = RunVelmora({"frobnicate"});
  EXPECT_EQ(unknown.m_exit_code, 2);
  // MatchesRegex must match the whole text, so the final line break and the escaped parentheses
  // are part of the pattern. The .* parts leave room for further verbs.
  EXPECT_THAT(unknown.m_err,
              testing::MatchesRegex("velmora: unknown verb frobnicate \\(verbs: info, run, bake, "
                                    "normalmap, .*render, .*; see velmora --help\\)\n"));

  // Every verb that writes says what it wrote.
  for (const char* command : {"GenerateNormalMap", "BakeTextures"})
  {
    SCOPED_TRACE(command);
    const CProgramRun run =
        Velmora({"run", m_doc, command, "--select", "Panel", "--image", Path("n.png"), "--size", "8x8"});
    EXPECT_EQ(run.m_exit_code, 0) << run.m_err;
    EXPECT_EQ(run.m_out, "wrote " + Path("n.png") + "\n");
    // With -q before the verb the same command must print nothing. It also writes over the n.png
    // from the run above, which is allowed because that file is not an input.
    EXPECT_EQ(
        Velmora({"-q", "run", m_doc, command, "--select", "Panel", "--image", Path("n.png"), "--size", "8x8"})
            .m_out,
        "");
  }
  const CProgramRun normals =
      Velmora({"normalmap", m_doc, "Panel", "--image", Path("m.png"), "--size", "8x8"});
  EXPECT_EQ(normals.m_out, "wrote " + Path("m.png") + "\n");

  // The image name has no {object} field, so Panel and Vase would both be written to n.png. This
  // is found from the names alone and so gives 2, before Vase's lack of texture coordinates can
  // matter.
  ExpectFails(Velmora({"run", m_doc, "BakeTextures", "--select", "Panel", "--select", "Vase", "--image",
                       Path("n.png"), "--size", "8x8"}),
              2,
              "the image name " + Path("n.png") + " makes " + Path("n.png") +
                  " twice: put the fields that tell the images apart in it ({object}, {map})");
  // Here the command itself does not accept the selection, which has an exit code of its own, 1,
  // apart from bad arguments and failed work.
  ExpectFails(Velmora({"run", m_doc, "GenerateNormalMap", "--select", "Panel", "--select", "Vase", "--image",
                       Path("n.png"), "--size", "8x8"}),
              1,
              "GenerateNormalMap did not take the 2 objects selected with --select (it may pick only one)");
}

TEST_F(HonestResultsTest, EveryCommandFailsInOneLineWithTheExitCodeOfWhatFailed)
{
  const std::string transfer = VELMORA_SOURCE_DIR "/examples/transfer.velmora";
  const std::string formats = "not a supported image format (.png, .jpg, .jpeg, .bmp, .tga)";
  const std::vector<std::string> to_low = {"run",    transfer,   "TransferTextures", "--select", "Low",
                                           "--pick", "Detailed", "--size",           "8x8"};
  // Takes the base list by value and returns the longer copy, so to_low and export_panel stay
  // unchanged and can be used for several cases.
  const auto with = [](std::vector<std::string> args, const std::vector<std::string>& more)
  {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const std::vector<std::string> export_panel = {"run",   m_doc,      "ExportBakedGltf", "--select",
                                                 "Panel", "--image",  Path("out.glb"),   "--size",
                                                 "8x8",   "--answer", "Preview page="};
  // The code depends on when the fault can be known. Cage=Nothing names no object and gives 2,
  // while Cage=Detailed names a real object whose topology turns out not to fit and gives 3.
  // Likewise "maybe" is a bad answer, but No is a valid one that leaves the export without its
  // texture.
  const struct
  {
    std::vector<std::string> m_args;
    int m_exit_code;
    std::string m_line;
  } cases[] = {
      // Arguments, answers and option values: 2, before any work.
      {{"run", m_doc, "BakeTextures", "--select", "Panel", "--image", Path("out.xyz"), "--size", "8x8"},
       2,
       "cannot write " + Path("out.xyz") + ": " + formats},
      {{"run", m_doc, "GenerateNormalMap", "--select", "Panel", "--image", Path("out.xyz"), "--size", "8x8"},
       2,
       "cannot write " + Path("out.xyz") + ": " + formats},
      {with(to_low, {"--image", Path("out.xyz")}), 2, "cannot write " + Path("out.xyz") + ": " + formats},
      {with(to_low, {"--image", Path("out.png"), "--option", "Padding=4.5"}), 2,
       "bad Padding=4.5: expected a whole number of pixels from 0 to 65536 or infinite"},
      {with(to_low, {"--image", Path("out.png"), "--option", "Cage=Nothing"}), 2, "no cage object Nothing"},
      {with(to_low, {"--image", Path("out.png"), "--option", "LineWidth=3"}), 2,
       "LineWidth 3 needs the map uv-layout, which is not baked"},
      {with(to_low,
            {"--image", Path("out.png"), "--option", "Map=curvature", "--option", "CurvatureScale=0"}),
       2, "bad CurvatureScale 0: expected a number above 0"},
      {with(to_low, {"--image", Path("out.svg")}), 2,
       Path("out.svg") + ": only the uv-layout map writes SVG, not normal-tangent"},
      {{"run", transfer, "TransferTextures", "--select", "Low", "--pick", "", "--size", "8x8", "--image",
        Path("out.png"), "--option", "Map=height"},
       2,
       "the map height needs source objects (without them: normal-object, normal-tangent, position, "
       "normal-world, opacity, uv-layout)"},
      {{"export", m_doc, "--out", Path("out.obj")},
       2,
       "cannot export to " + Path("out.obj") + ": the file name must end in .glb or .gltf"},
      {with(export_panel, {"--answer", "Bake missing textures=maybe"}), 2,
       "Bake missing textures: answer Yes or No, not maybe"},
      // The work: 3.
      {{"bake", m_doc, "Vase", "--image", Path("out.png"), "--size", "8x8"},
       3,
       "Vase has no texture coordinates"},
      {{"run", m_doc, "GenerateNormalMap", "--select", "Vase", "--image", Path("out.png"), "--size", "8x8"},
       3,
       "Vase has no texture coordinates"},
      {with(to_low, {"--image", Path("out.png"), "--option", "Cage=Detailed"}), 3,
       "the cage object does not have the target's topology"},
      {with(export_panel, {"--answer", "Bake missing textures=No"}), 3,
       "no baked 8x8 texture in the cache for Panel (bake missing textures to make them: --bake-missing)"},
  };
  for (const auto& c : cases)
  {
    // The label uses the third argument, so each case needs at least three. For "run" it is the
    // command's name, for "bake" the object and for "export" the option --out.
    SCOPED_TRACE(c.m_args[0] + " " + c.m_args[2]);
    const CProgramRun run = Velmora(c.m_args);
    ExpectFails(run, c.m_exit_code, c.m_line);
    EXPECT_EQ(run.m_out, "");
    // These are the output names used in the table. All of them are checked after every case, so
    // an output written under another case's name is noticed as well.
    for (const char* name : {"out.png", "out.xyz", "out.glb", "out.obj", "out.svg"})
      EXPECT_FALSE(fs::exists(m_dir / name)) << name;
  }
}
