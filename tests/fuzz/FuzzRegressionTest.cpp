// Every input that once crashed, hung or blew up memory in a reader, run through the plain
// reader: each must end in a clean refusal with a one-line reason or in a bounded success.

#include "tests/fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The folder holds one subfolder per fuzz target, named exactly as the target's m_name ("image",
// "glb", "mesh-handback"), and each file in a subfolder is one raw input for that target. The
// three tests below rest on this layout. They list or open the files in the source tree at run
// time, so a new input dropped into a subfolder is run without a change to this code.
const fs::path kRegressions = fs::path(VELMORA_SOURCE_DIR) / "tests" / "fuzz" / "regressions";

// Gives the file's content as raw bytes. A file that cannot be opened gives an empty vector and no
// error, so a caller to whom the difference matters has to check for it, as the table test does.
std::vector<std::uint8_t> Bytes(const fs::path& file)
{
  std::ifstream in(file, std::ios::binary);
  // Stream buffer iterators take the characters as they are, where formatted reading would skip
  // white space and so alter the input. Each char is converted to an unsigned byte: a char of -1
  // is stored as 255.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
} // namespace

// The counterpart of the next test, which starts from the targets and would pass over a folder
// with a misspelt name without a word. Here the walk starts from the folders, so such inputs fail
// the run instead of lying unused. A loose file directly under the root fails as well, since its
// name is no target.
TEST(FuzzRegressions, EveryFolderIsATarget)
{
  // The lookup compares whole names with case, so "glb" is found and "GLB" is not. Without an
  // error_code argument the iterator throws when the root folder is missing, which also fails the
  // test.
  for (const auto& entry : fs::directory_iterator(kRegressions))
    EXPECT_NE(VelmoraFindFuzzTarget(entry.path().filename().string()), nullptr) << entry.path();
}

// Checks the form of the outcome and not its wording, so an input needs no entry in the table
// further down to be covered. The readers are called from this program: a crash in one ends the
// run itself and not just an expectation.
TEST(FuzzRegressions, EachInputEndsInAOneLineRefusalOrASuccess)
{
  for (const CFuzzTarget& target : VelmoraFuzzTargets())
  {
    const fs::path folder = kRegressions / target.m_name;
    // A target need not have any regression inputs. The check must come before the directory
    // iterator, which would throw on a folder that does not exist.
    if (!fs::exists(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder))
    {
      const std::vector<std::uint8_t> bytes = Bytes(entry.path());
      const CFuzzOutcome outcome = target.m_run(bytes.data(), bytes.size());
      // An accepted outcome carries an empty error, because the targets clear the reason on
      // success, so the checks below apply to refusals alone.
      if (outcome.m_bAccepted) continue;
      // Expectations rather than assertions, so one bad input does not keep the remaining files
      // from being run.
      EXPECT_FALSE(outcome.m_error.empty()) << entry.path();
      EXPECT_EQ(outcome.m_error.find('\n'), std::string::npos) << entry.path() << ": " << outcome.m_error;
    }
  }
}

// The faults these inputs once showed, and what the readers make of them now.
TEST(FuzzRegressions, EachFaultEndsInItsOwnRefusal)
{
  // Reasons are matched by content, so the numbers in a row follow from its input: 13 elements of
  // 12 bytes need 156 bytes, which run past a view of 36. Where a row expects \\n, the reason must
  // show a backslash and the letter n; a real line break there would fail the one-line check
  // above.
  const struct
  {
    // Serves both as the subfolder and as the name looked up, so it must be one of the registered
    // target names.
    const char* m_target;
    // Used to open the file and to label failures. The target gets the bytes without the name, so
    // the extension here does not steer a reader; the "assimp" target, for one, picks its own from
    // the first 256 bytes.
    const char* m_file;
    const char* m_expected; // part of the reason; null: the input is taken
  } cases[] = {
      {"image", "pnm-zero-width.pnm", "not a PNG, JPEG, BMP, TGA or OpenEXR image"},
      {"image", "gif-not-accepted.gif", "not a PNG, JPEG, BMP, TGA or OpenEXR image"},
      {"image", "jpeg-9-bytes.jpg", "JPEG image"},
      {"image", "tga-18-byte-header.tga", "truncated TGA image"},
      {"image", "tga-rle-8192-square.tga", "truncated TGA image"},
      {"image", "png-8192-square-no-data.png", "truncated PNG image"},
      {"image", "jpeg-8192-square-header-only.jpg", "JPEG image"},
      {"image", "tga-zero-height.tga", "image of 4x0 pixels has an empty side"},
      {"image", "tga-rle-run-past-end.tga", "damaged TGA image (a run past the last pixel)"},
      {"image", "bmp-huge-truncated.bmp", "truncated BMP image"},
      {"image", "bmp-negative-width.bmp", "has an empty side"},
      {"image", "bmp-min-int-height.bmp", "is too large"},
      {"image", "png-truncated.png", "PNG image"},
      {"image", "png-18000-square.png", "image of 18000x18000 pixels is too large"},
      {"image", "exr-20000-square-header-only.exr", "image of 20000x20000 pixels is too large"},
      {"image", "exr-int-range-window.exr", "image of 4294967296x1 pixels is too large"},
      {"image", "exr-8192-square-no-data.exr", "truncated OpenEXR image"},
      {"image", "exr-16384-square-tiles.exr", "OpenEXR image with chunks of more than 256 MiB"},
      {"image", "exr-several-parts.exr", "OpenEXR image of several parts, which is not supported"},
      {"mesh", "ply-16-bytes.ply", "the header has no end_header line"},
      {"mesh", "ply-billion-vertices.ply", "truncated: 1000000000 vertex elements declared"},
      {"mesh", "ply-face-list-huge.ply", "truncated or malformed: face 0 of 1"},
      {"mesh", "ply-index-out-of-range.ply", "face 0 names vertex 7"},
      {"mesh", "ply-nul-in-body.ply", "truncated or malformed: vertex 0 of 1"},
      {"mesh", "ply-element-without-properties.ply", "element has no properties"},
      {"gltf", "eight-bytes.gltf", "line 1, column 1: syntax error"},
      {"gltf", "gltf-1.0.gltf", "asset: glTF 1.0 files are not supported"},
      {"gltf", "accessor-past-view.gltf",
       "accessors[0]: 13 elements of 12 bytes run past bufferViews[0] (36 bytes)"},
      {"gltf", "view-past-buffer.gltf", "bufferViews[1]: 600 bytes from 36 run past buffers[0] (44 bytes)"},
      {"gltf", "buffer-longer-than-data.gltf",
       "buffers[0].uri: a data: URI of at most 45 bytes, short of 4400000"},
      {"gltf", "huge-accessor-count.gltf",
       "meshes: more than 50000000 triangles in the scene, above the limit"},
      {"gltf", "index-out-of-range.gltf",
       "meshes[0].primitives[0].indices: index 7 names no vertex of the 3"},
      {"gltf", "sparse-index-outside.gltf", "accessors[0].sparse: index 9 outside the 3 elements"},
      {"gltf", "stride-below-element.gltf",
       "accessors[0]: elements of 12 bytes in bufferViews[0] of byteStride 4"},
      {"gltf", "uri-parent-folder.gltf",
       "buffers[0].uri: \"../../../../etc/passwd\" is not a relative path inside"},
      {"gltf", "uri-absolute.gltf", "buffers[0].uri: \"/etc/passwd\" is not a relative path inside"},
      {"gltf", "uri-percent-parent.gltf",
       "buffers[0].uri: \"a/%2e%2e/%2E%2E/passwd\" is not a relative path inside"},
      {"gltf", "uri-file-scheme.gltf", "only data: URIs and relative paths are read"},
      {"gltf", "image-uri-parent-folder.gltf",
       "images[0].uri: \"../secret.png\" is not a relative path inside"},
      {"gltf", "node-loop.gltf", "scenes[0].nodes[0]: names a node that is not a root"},
      {"gltf", "node-two-parents.gltf", "nodes[2]: has more than one parent"},
      {"glb", "buffer-without-binary-chunk.glb",
       "buffers[0]: has no uri, and only a binary file's first buffer may"},
      {"glb", "binary-chunk-past-end.glb", "the binary chunk runs past the end of the file"},
      {"glb", "buffer-longer-than-chunk.glb", "buffers[0]: buffers of more than 1024 MiB together"},
      {"glb", "huge-index-count.glb",
       "accessors[1]: 2147483647 elements of 2 bytes run past bufferViews[1] (6 bytes)"},
      {"glb", "length-past-end.glb", "truncated: the header gives 1073741824 bytes, the file holds 500"},
      {"glb", "json-chunk-past-end.glb", "the first chunk is not JSON within the file"},
      {"glb", "version-1.glb", "glTF 1.0 files are not supported"},
      {"glb", "header-length-below-chunk.glb", "the header gives 1 bytes, too few for a chunk"},
      {"glb", "newline-in-field-name.glb", "POSITffers[0].byteehg\\nt: number 21e47483 out of range"},
      {"document", "newline-in-field-name.velmora", "object.obj\\n: a field name holding a NUL character"},
      {"record", "record-18000-square.bin", nullptr},
      {"record", "record-zero-size.bin", nullptr},
      {"record", "record-negative-size.bin", nullptr},
      {"record", "record-short.bin", "record refused"},
      {"document", "number-1e999.velmora", "views[0].lens_angle: number 1e999 out of range"},
      {"document", "material-index-2-64-minus-1.velmora",
       "objects[0].attributes.material_index: an integer outside the 64-bit signed range"},
      {"document", "nul-in-mesh-path.velmora", "objects[0].geometry.file: a string holding a NUL character"},
      {"document", "nul-in-name.velmora", "objects[0].name: a string holding a NUL character"},
      {"document", "box-80-bytes.velmora", "segments 1024 x 1024 are above the limit of 131072 per surface"},
      {"document", "device-as-mesh.velmora", "cannot read mesh file /dev/stdin: not a regular file"},
      {"document", "deep-contents.velmora", "contents nested deeper than 64 levels"},
      {"document", "deep-arrays.velmora", "nesting deeper than 256 levels"},
      {"base64", "odd-length.txt", "not base64"},
      {"base64", "padding-inside.txt", "not base64"},
      {"size", "max-int.txt", "bad size"},
      {"size", "overflow.txt", "bad size"},
      {"assimp", "off-353535235358-vertices.off", "the mesh reader ran out of its 3 GiB limit"},
      {"assimp", "fbx-cluster-past-the-vertices-asserts.fbx", "the mesh reader crashed (signal 6)"},
      {"assimp", "fbx-property-connection-segfault.fbx", "the mesh reader crashed (signal 11)"},
      {"assimp", "gltf-side-file-name-with-a-newline.gltf",
       R"(could not open referenced file "a\nb\x01.bin")"},
      {"mesh-handback", "triangle-and-quad.bin", nullptr},
      {"mesh-handback", "vertex-count-4g-in-76-bytes.bin", "damaged result (truncated mesh 0)"},
      {"mesh-handback", "mesh-count-2g.bin", "damaged result (truncated meshes)"},
      {"mesh-handback", "face-past-the-vertices.bin", "damaged result (face 0 names vertex 7 of 3)"},
      {"mesh-handback", "material-past-the-materials.bin", "damaged result (a mesh names material 4 of 1)"},
      {"mesh-handback", "bytes-after-the-meshes.bin", "damaged result (2 bytes after the meshes)"},
      {"mesh-handback", "version-2.bin", "damaged result (not version 1)"},
      {"mesh-handback", "refusal-with-control-bytes.bin", "bad\\n\\x01text"},
  };
  for (const auto& c : cases)
  {
    const std::vector<std::uint8_t> bytes = Bytes(kRegressions / c.m_target / c.m_file);
    // A missing or misnamed file would otherwise be run as empty input and could be refused for an
    // unrelated reason. Being an assertion, it ends the whole test, and the rows after it are not
    // run.
    ASSERT_FALSE(bytes.empty()) << c.m_file;
    const CFuzzOutcome outcome = VelmoraFindFuzzTarget(c.m_target)->m_run(bytes.data(), bytes.size());
    // For the "record" rows acceptance says more than that reading succeeded: the target also
    // requires the resulting width and height to lie from 8 to 4096, so a stored zero or negative
    // size must not come through as it is. In the other branch an input accepted by surprise fails
    // too, since its empty error cannot contain the expected text.
    if (!c.m_expected)
      EXPECT_TRUE(outcome.m_bAccepted) << c.m_file << ": " << outcome.m_error;
    else
      EXPECT_NE(outcome.m_error.find(c.m_expected), std::string::npos) << c.m_file << ": " << outcome.m_error;
  }
}
