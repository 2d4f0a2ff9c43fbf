// The preview page's modules gathered from small stand-in packages of three.js's layouts: the
// page's script and each module reach every file they import, each inlined once under one
// name its importers are rewritten to; an import that names no file of the package, leaves
// it or is missing refuses the page in one line. (The real package runs in Chromium in
// ExportVerbTest.)

#include "export/GltfPreviewPage.h"
#include "host/rhino/RhinoBase64.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
// The three.js files of a package as r171 and later split them: the core module behind
// three.module.js, loaders that import utilities by relative paths, and an import quoted in
// a string and in a comment that are no imports.
const std::map<std::string, std::string> kSplitPackage = {
    {"build/three.module.js", "import { Color } from './three.core.js';\n"
                              "export { Color, Vector4 } from \"./three.core.js\";\n"
                              "export const WebGLRenderer = 1;\n"},
    {"build/three.core.js", "class Color {}\nclass Vector4 {}\nexport { Color, Vector4 };\n"},
    {"examples/jsm/loaders/GLTFLoader.js",
     "import {\n\tColor,\n\tLoader\n} from 'three';\n"
     "import { toTrianglesDrawMode } from '../utils/BufferGeometryUtils.js';\n"
     "import { clone } from '../utils/SkeletonUtils.js';\n"
     "console.warn( `converting colours from \"srgb-linear\" is not supported` );\n"
     " * import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';\n"
     "export { GLTFLoader };\n"},
    {"examples/jsm/utils/BufferGeometryUtils.js", "import { Color } from 'three';\nexport function f() {}\n"},
    {"examples/jsm/utils/SkeletonUtils.js",
     "import { f } from './BufferGeometryUtils.js';\nexport const clone = f;\n"},
    {"examples/jsm/controls/OrbitControls.js",
     "import { Color } from 'three';\nexport class OrbitControls {}\n"},
};

class GltfPreviewPageTest : public ::testing::Test
{
protected:
  void TearDown() override { unsetenv("VELMORA_THREE_DIR"); }

  // Writes `files` as the package the page reads.
  void Package(const std::map<std::string, std::string>& files)
  {
    for (const auto& [name, text] : files)
    {
      const std::filesystem::path file = std::filesystem::path(m_folder / "three") / name;
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file) << text;
    }
    setenv("VELMORA_THREE_DIR", (m_folder / "three").c_str(), 1);
  }

  CTestFolder m_folder;
};

TEST_F(GltfPreviewPageTest, EveryModuleTheImportsReachIsInlinedOnceUnderOneName)
{
  Package(kSplitPackage);
  CPreviewModules modules;
  std::string error;
  ASSERT_TRUE(ReadPreviewModules("page.html", modules, error)) << error;
  const nlohmann::json map = nlohmann::json::parse(modules.m_import_map);
  std::map<std::string, std::string> inlined; // name -> module text
  for (const auto& [name, url] : map.at("imports").items())
  {
    const std::string prefix = "data:text/javascript;base64,";
    ASSERT_EQ(url.get<std::string>().rfind(prefix, 0), 0u) << name;
    std::vector<unsigned char> text;
    ASSERT_TRUE(RhinoBase64Decode(url.get<std::string>().substr(prefix.size()), text)) << name;
    inlined[name] = std::string(text.begin(), text.end());
  }
  std::vector<std::string> names;
  for (const auto& [name, text] : kSplitPackage)
    names.push_back("three/" + name);
  std::vector<std::string> found;
  for (const auto& [name, text] : inlined)
    found.push_back(name);
  EXPECT_EQ(found, names);

  EXPECT_EQ(inlined["three/build/three.module.js"],
            "import { Color } from 'three/build/three.core.js';\n"
            "export { Color, Vector4 } from \"three/build/three.core.js\";\n"
            "export const WebGLRenderer = 1;\n");
  EXPECT_EQ(inlined["three/examples/jsm/loaders/GLTFLoader.js"],
            "import {\n\tColor,\n\tLoader\n} from 'three/build/three.module.js';\n"
            "import { toTrianglesDrawMode } from 'three/examples/jsm/utils/BufferGeometryUtils.js';\n"
            "import { clone } from 'three/examples/jsm/utils/SkeletonUtils.js';\n"
            "console.warn( `converting colours from \"srgb-linear\" is not supported` );\n"
            " * import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';\n"
            "export { GLTFLoader };\n");
  EXPECT_EQ(
      inlined["three/examples/jsm/utils/SkeletonUtils.js"],
      "import { f } from 'three/examples/jsm/utils/BufferGeometryUtils.js';\nexport const clone = f;\n");
  // The page's own imports name the same modules.
  for (const char* name : {"'three/build/three.module.js'", "'three/examples/jsm/loaders/GLTFLoader.js'",
                           "'three/examples/jsm/controls/OrbitControls.js'"})
    EXPECT_NE(modules.m_script.find(std::string("from ") + name), std::string::npos) << name;
  EXPECT_EQ(modules.m_script.find("from 'three'"), std::string::npos);
}

// A package the page cannot be made of: one line, naming the page and why.
struct CRefusalCase
{
  const char* m_what;
  const char* m_file; // replaced in the split package
  const char* m_text;
  const char* m_error; // a part of the line
};

void PrintTo(const CRefusalCase& c, std::ostream* out)
{
  *out << c.m_what;
}

class GltfPreviewPageRefusal : public GltfPreviewPageTest, public ::testing::WithParamInterface<CRefusalCase>
{
};

TEST_P(GltfPreviewPageRefusal, SaysWhyInOneLine)
{
  std::map<std::string, std::string> files = kSplitPackage;
  if (*GetParam().m_text)
    files[GetParam().m_file] = GetParam().m_text;
  else
    files.erase(GetParam().m_file);
  Package(files);
  CPreviewModules modules;
  std::string error;
  EXPECT_FALSE(ReadPreviewModules("page.html", modules, error));
  EXPECT_EQ(error.rfind("cannot write the preview page page.html: ", 0), 0u) << error;
  EXPECT_NE(error.find(GetParam().m_error), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GltfPreviewPageRefusal,
    testing::Values(
        CRefusalCase{"missingCore", "build/three.core.js", "", "three/build/three.core.js); install it with"},
        CRefusalCase{"missingUtility", "examples/jsm/utils/SkeletonUtils.js", "",
                     "SkeletonUtils.js); install it "
                     "with: npm ci"},
        CRefusalCase{"otherPackage", "build/three.core.js", "import GUI from 'lil-gui';\n",
                     "build/three.core.js imports 'lil-gui', which is not a file of three.js's package"},
        CRefusalCase{"outsideThePackage", "examples/jsm/utils/SkeletonUtils.js",
                     "import { x } from '../../../../secret.js';\n", "imports '../../../../secret.js'"},
        CRefusalCase{"outsideByTheAddons", "examples/jsm/utils/SkeletonUtils.js",
                     "import { x } from 'three/addons/../../../secret.js';\n",
                     "imports 'three/addons/../../../secret.js'"},
        CRefusalCase{"oddCharacters", "examples/jsm/utils/SkeletonUtils.js",
                     "import { x } from './a\"b.js';\n", "imports './a\"b.js'"}),
    [](const testing::TestParamInfo<CRefusalCase>& param) { return std::string(param.param.m_what); });

} // namespace
