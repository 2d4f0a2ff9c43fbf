#include "host/rhino/RhinoMeshImport.h"
#include "host/rhino/RhinoMeshReaderProcess.h"
#include "tests/support/TestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using testing::HasSubstr;

namespace
{
// An ASCII FBX of one triangle on the node "Model::Tri".
constexpr const char* kTriangleFbx = R"(; FBX 7.4.0 project file
FBXHeaderExtension:  {
	FBXVersion: 7400
}
Objects:  {
	Geometry: 1, "Geometry::", "Mesh" {
		Vertices: *9 {
			a: 0,0,0,1,0,0,0,1,0
		}
		PolygonVertexIndex: *3 {
			a: 0,1,-3
		}
	}
	Model: 2, "Model::Tri", "Mesh" {
	}
}
Connections:  {
	C: "OO",1,2
	C: "OO",2,0
}
)";

constexpr const char* kTriangleStl = "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                                     "vertex 0 1 0\nendloop\nendfacet\nendsolid t\n";

// A glTF of one triangle whose positions are in the buffer file `uri`.
std::string TriangleGltf(const std::string& uri)
{
  return R"({"asset":{"version":"2.0"},"buffers":[{"uri":")" + uri +
         R"(","byteLength":36}],"bufferViews":[{"buffer":0,"byteLength":36}],)"
         R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]}],)"
         R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}],"scene":0})";
}

std::string Write(const std::string& path, const std::string& text)
{
  std::ofstream(path, std::ios::binary) << text;
  return path;
}
} // namespace

// The meshes come back from the mesh reader with their faces, names and materials.
TEST(MeshReaderProcess, FormatsOfTheImportLibraryAreReadInTheMeshReader)
{
  CTestFolder folder;
  for (const std::string& path :
       {Write(folder / "tri.fbx", kTriangleFbx), Write(folder / "TRI.STL", kTriangleStl)})
  {
    CRhinoImportedMeshes meshes;
    std::string reason;
    ASSERT_TRUE(RhinoReadMeshesInChild(path, meshes, reason)) << path << ": " << reason;
    ASSERT_EQ(meshes.m_meshes.size(), 1u) << path;
    EXPECT_EQ(meshes.m_meshes[0].FaceCount(), 1) << path;
    EXPECT_EQ(meshes.m_meshes[0].VertexCount(), 3) << path;
    ASSERT_EQ(meshes.m_names.size(), 1u);
    ASSERT_EQ(meshes.m_material_index.size(), 1u);
    EXPECT_LT(meshes.m_material_index[0], meshes.m_materials.size());
  }
}

// The importer is the one of the extension: STL text named .dae is Collada's to refuse, and
// an extension no importer claims is refused listing what is read.
TEST(MeshReaderProcess, TheExtensionAloneChoosesTheImporter)
{
  CTestFolder folder;
  const struct
  {
    const char* m_name;
    const char* m_reason;
  } cases[] = {
      {"stl.dae", "malformed XML"},
      {"stl.xyz", R"(the extension ".xyz" is not a mesh format that is read (.obj, .ply and .3d, .3ds)"},
      {"stl", R"(the extension "" is not a mesh format that is read)"},
  };
  for (const auto& c : cases)
  {
    std::string error;
    std::vector<ON_Mesh> meshes;
    EXPECT_FALSE(RhinoImportMeshFile(Write(folder / c.m_name, kTriangleStl), meshes, error)) << c.m_name;
    EXPECT_THAT(error, HasSubstr(c.m_reason));
    if (error.find("is not a mesh format") != std::string::npos)
    {
      EXPECT_THAT(error, HasSubstr(", .fbx, ")) << "the list names the import library's formats";
    }
    EXPECT_TRUE(meshes.empty());
  }
}

// Side files are read only inside the file's folder, only as regular files: a FIFO is
// refused at once rather than blocking the reader.
TEST(MeshReaderProcess, SideFilesOnlyInsideTheFilesFolder)
{
  CTestFolder folder;
  const std::string positions(36, '\0');
  Write(folder / "outside.bin", positions);
  std::filesystem::create_directory(folder / "in");
  Write(folder / "in/inside.bin", positions);
  ASSERT_EQ(::mkfifo((folder / "in/fifo.bin").c_str(), 0600), 0);
  std::filesystem::create_symlink(folder / "outside.bin", folder / "in/link.bin");
  const std::string outside = folder / "outside.bin";
  const struct
  {
    std::string m_uri;
    bool m_bRead;
  } cases[] = {
      {"inside.bin", true}, {"../outside.bin", false}, {outside, false},
      {"fifo.bin", false},  {"link.bin", false},
  };
  for (const auto& c : cases)
  {
    CRhinoImportedMeshes meshes;
    std::string reason;
    const bool ok =
        RhinoReadMeshesInChild(Write(folder / "in/m.gltf", TriangleGltf(c.m_uri)), meshes, reason);
    EXPECT_EQ(ok, c.m_bRead) << c.m_uri << ": " << reason;
    if (!c.m_bRead)
    {
      EXPECT_THAT(reason, HasSubstr("could not open referenced file \"" + c.m_uri + "\""));
    }
  }
}

// What the mesh reader cannot survive is one line naming how it ended.
TEST(MeshReaderProcess, AReaderThatDiesIsRefusedInOneLine)
{
  CTestFolder folder;
  const std::string off = "OFF\n353535235358 1 0\n0 0 0\n";
  const struct
  {
    std::string m_path;
    std::string m_reason;
  } cases[] = {
      {Write(folder / "m.off", off), "cannot read mesh file " + std::string(folder / "m.off") +
                                         ": the mesh reader ran out of its 3 GiB limit"},
      {std::string(VELMORA_SOURCE_DIR) +
           "/tests/fuzz/regressions/assimp/fbx-cluster-past-the-vertices-asserts.fbx",
       "the mesh reader crashed (signal 6)"},
  };
  for (const auto& c : cases)
  {
    std::string error;
    std::vector<ON_Mesh> meshes;
    EXPECT_FALSE(RhinoImportMeshFile(c.m_path, meshes, error));
    EXPECT_THAT(error, HasSubstr(c.m_reason));
  }
}
