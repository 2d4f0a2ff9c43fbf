// A 100,352-triangle FBX (a grid written as ASCII FBX by the import library's own exporter,
// whose binary FBX its importer cannot read) read in the mesh reader process, as the host
// reads it, against the same read and hand-back in-process. The in-process loop reuses the
// heap it has grown; the mesh reader starts afresh each time, so its some 250 MB are new
// pages the kernel must clear: compare whole runs of the program for what a user waits.

#include "host/rhino/RhinoAssimpImport.h"
#include "host/rhino/RhinoMeshHandback.h"
#include "host/rhino/RhinoMeshReaderProcess.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
constexpr int kSide = 224; // quads a side: 2 x 224 x 224 = 100,352 triangles

// The grid as FBX in the temporary folder, written once per run.
const std::string& GridFbx()
{
  static const std::string path = []
  {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string obj = (folder / ("velmora-grid-" + std::to_string(getpid()) + ".obj")).string();
    const std::string fbx = (folder / ("velmora-grid-" + std::to_string(getpid()) + ".fbx")).string();
    {
      std::ofstream out(obj);
      for (int y = 0; y <= kSide; y++)
        for (int x = 0; x <= kSide; x++)
          out << "v " << x << ' ' << y << " 0\nvt " << double(x) / kSide << ' ' << double(y) / kSide << '\n';
      for (int y = 0; y < kSide; y++)
        for (int x = 0; x < kSide; x++)
        {
          const int a = y * (kSide + 1) + x + 1, b = a + 1, c = a + kSide + 2, d = a + kSide + 1;
          out << "f " << a << '/' << a << ' ' << b << '/' << b << ' ' << c << '/' << c << '\n';
          out << "f " << a << '/' << a << ' ' << c << '/' << c << ' ' << d << '/' << d << '\n';
        }
    }
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(obj, 0);
    if (!scene || Assimp::Exporter().Export(scene, "fbxa", fbx) != aiReturn_SUCCESS)
      std::fprintf(stderr, "cannot write %s\n", fbx.c_str());
    std::filesystem::remove(obj);
    return fbx;
  }();
  return path;
}

std::size_t Faces(const CRhinoImportedMeshes& meshes)
{
  std::size_t faces = 0;
  for (const ON_Mesh& mesh : meshes.m_meshes)
    faces += static_cast<std::size_t>(mesh.FaceCount());
  return faces;
}

void InProcess(benchmark::State& state)
{
  const std::string& path = GridFbx();
  std::size_t faces = 0;
  for (auto _ : state)
  {
    const std::vector<unsigned char> handback = RhinoAssimpReadHandback(path);
    CRhinoImportedMeshes meshes;
    bool bRefusal = false;
    std::string reason;
    if (!RhinoReadMeshHandback(handback.data(), handback.size(), meshes, bRefusal, reason))
      state.SkipWithError(reason.c_str());
    faces = Faces(meshes);
  }
  state.counters["faces"] = double(faces);
}
BENCHMARK(InProcess)->Unit(benchmark::kMillisecond)->MinTime(2);

void ChildProcess(benchmark::State& state)
{
  const std::string& path = GridFbx();
  std::size_t faces = 0;
  for (auto _ : state)
  {
    CRhinoImportedMeshes meshes;
    std::string reason;
    if (!RhinoReadMeshesInChild(path, meshes, reason)) state.SkipWithError(reason.c_str());
    faces = Faces(meshes);
  }
  state.counters["faces"] = double(faces);
}
BENCHMARK(ChildProcess)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::filesystem::remove(GridFbx());
  return 0;
}
