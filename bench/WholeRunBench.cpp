// What a user waits for in `velmora normalmap` of an OBJ mesh at 2048 x 2048, step by step
// and whole: reading the mesh file, building the face grid, the pixel loop (on every core
// of the pool), encoding the PNG and writing the file, and the whole run from the file to
// the written image. Two UV spheres, written as OBJ files into a folder of this process's
// own at start: 65,024 and 1,000,000 triangles.

#include "geometry/FaceGrid.h"
#include "geometry/NormalMapGenerator.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/PngEncoder.h"
#include "host/rhino/RhinoMeshImport.h"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace
{
constexpr int kSide = 2048;

// A UV sphere of nu x nv quads split into triangles (the pole rows one triangle each), as an
// OBJ file with one UV per vertex and a seam column.
void WriteSphere(const std::string& path, int nu, int nv)
{
  std::ofstream out(path);
  char line[96];
  for (int j = 0; j <= nv; j++)
    for (int i = 0; i <= nu; i++)
    {
      const double theta = std::numbers::pi * j / nv, phi = 2 * std::numbers::pi * i / nu;
      std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", std::sin(theta) * std::cos(phi),
                    std::sin(theta) * std::sin(phi), std::cos(theta));
      out << line;
    }
  for (int j = 0; j <= nv; j++)
    for (int i = 0; i <= nu; i++)
    {
      std::snprintf(line, sizeof line, "vt %.6f %.6f\n", static_cast<double>(i) / nu,
                    1.0 - static_cast<double>(j) / nv);
      out << line;
    }
  const auto index = [nu](int i, int j) { return j * (nu + 1) + i + 1; };
  for (int j = 0; j < nv; j++)
    for (int i = 0; i < nu; i++)
    {
      const int a = index(i, j), b = index(i + 1, j), c = index(i + 1, j + 1), d = index(i, j + 1);
      if (j > 0) out << "f " << a << '/' << a << ' ' << c << '/' << c << ' ' << b << '/' << b << '\n';
      if (j < nv - 1) out << "f " << a << '/' << a << ' ' << d << '/' << d << ' ' << c << '/' << c << '\n';
    }
}

// The two meshes' files, written once, removed at exit.
class CFiles
{
public:
  CFiles()
      : m_dir(std::filesystem::temp_directory_path() /
              ("velmora-whole-run-bench-" + std::to_string(getpid())))
  {
    std::filesystem::create_directories(m_dir);
    WriteSphere(Obj(0), 256, 128);
    WriteSphere(Obj(1), 1000, 501);
  }
  ~CFiles()
  {
    std::error_code error;
    std::filesystem::remove_all(m_dir, error);
  }
  std::string Obj(int size) const { return (m_dir / (size == 0 ? "65k.obj" : "1m.obj")).string(); }
  std::string Png() const { return (m_dir / "out.png").string(); }

private:
  std::filesystem::path m_dir;
};

const CFiles& Files()
{
  static const CFiles files;
  return files;
}

std::vector<ON_Mesh> Import(const std::string& path)
{
  std::vector<ON_Mesh> meshes;
  std::string error;
  if (!RhinoImportMeshFile(path, meshes, error)) std::fprintf(stderr, "%s\n", error.c_str());
  return meshes;
}

// The mesh object and its grid, and the normal map drawn from them.
struct CSubject
{
  std::unique_ptr<CRhinoObject> m_object;
  CTextureSpaceGrids m_grids;
  CRhinoDib m_image;
  explicit CSubject(int size)
      : m_object(CRhinoObject::CreateMeshObject(Import(Files().Obj(size)).front())),
        m_grids(Meshes(*m_object))
  {
    m_image.CreateDib(kSide, kSide);
    CNormalMapGenerator(kSide, kSide, m_object.get()).DrawNormals(m_image, m_grids.List());
  }
  static ON_SimpleArray<const ON_Mesh*> Meshes(const CRhinoObject& object)
  {
    ON_SimpleArray<const ON_Mesh*> meshes;
    object.GetMeshes(ON::default_mesh, meshes);
    return meshes;
  }
};

void Label(benchmark::State& state)
{
  state.SetLabel(state.range(0) == 0 ? "65k triangles" : "1M triangles");
}

void BM_Import(benchmark::State& state)
{
  const std::string path = Files().Obj(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(Import(path));
  Label(state);
}
BENCHMARK(BM_Import)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on one thread, as `velmora --threads 1` runs it.
void BM_ImportOneThread(benchmark::State& state)
{
  const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
  BM_Import(state);
}
BENCHMARK(BM_ImportOneThread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Grid(benchmark::State& state)
{
  const std::vector<ON_Mesh> meshes = Import(Files().Obj(static_cast<int>(state.range(0))));
  for (auto _ : state)
    benchmark::DoNotOptimize(NewTextureSpaceGrid(meshes.front()));
  Label(state);
}
BENCHMARK(BM_Grid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PixelLoop(benchmark::State& state)
{
  CSubject subject(static_cast<int>(state.range(0)));
  for (auto _ : state)
    CNormalMapGenerator(kSide, kSide, subject.m_object.get())
        .DrawNormals(subject.m_image, subject.m_grids.List());
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
  Label(state);
}
BENCHMARK(BM_PixelLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Encode(benchmark::State& state)
{
  CSubject subject(static_cast<int>(state.range(0)));
  std::vector<unsigned char> png;
  for (auto _ : state)
  {
    png.clear();
    RhinoEncodePng(subject.m_image.Row(kSide - 1), 3 * static_cast<std::size_t>(kSide), kSide, kSide, png);
  }
  state.counters["bytes"] = static_cast<double>(png.size());
  Label(state);
}
BENCHMARK(BM_Encode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Write(benchmark::State& state)
{
  CSubject subject(static_cast<int>(state.range(0)));
  const ON_wString path(Files().Png().c_str());
  for (auto _ : state)
    if (!subject.m_image.WriteToFile(path)) state.SkipWithError("the image was not written");
  Label(state);
}
BENCHMARK(BM_Write)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the OBJ file to the written normal map, as the verb does it after opening the document.
void BM_WholeNormalMap(benchmark::State& state)
{
  const std::string obj = Files().Obj(static_cast<int>(state.range(0)));
  const ON_wString png(Files().Png().c_str());
  for (auto _ : state)
  {
    const auto object = CRhinoObject::CreateMeshObject(Import(obj).front());
    if (!CNormalMapGenerator(kSide, kSide, object.get()).Generate(png)) state.SkipWithError("no normal map");
  }
  Label(state);
}
BENCHMARK(BM_WholeNormalMap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
