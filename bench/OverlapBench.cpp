// The face search of meshes whose faces overlap in texture space, against a mesh whose faces
// do not: building each mesh's search (time, and its bytes per triangle, faces included) and
// the normal map's pixel loop over it at 1024 x 1024 (megapixels per second). The
// overlapping meshes are those of bench/make-overlap-meshes, made here: a tiled floor of
// 150 x 150 quads each mapped over the whole texture, 65,536 triangles on the same corners,
// 65,536 large triangles of random corners, and 1,048,576 copies of one triangle, each
// corner moved by up to 1e-5. The 65,536-triangle UV sphere is searched by its lists, as
// chosen, and by the tree, forced (BM_SphereTree), for what the tree would cost there.

#include "geometry/FaceGrid.h"
#include "geometry/NormalMapGenerator.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoGeometrySource.h"
#include "host/rhino/RhinoBuiltInSurfaces.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
void AddTextureTriangle(ON_Mesh& mesh, const ON_2dPoint (&corners)[3], float z)
{
  const int first = mesh.VertexCount();
  for (const ON_2dPoint& c : corners)
  {
    mesh.AddVertex(ON_3fPoint(static_cast<float>(c.x), static_cast<float>(c.y), z));
    mesh.m_S.Append(c);
  }
  mesh.AddTriangle(first, first + 1, first + 2);
}

ON_Mesh TiledFloor()
{
  ON_Mesh mesh;
  const ON_2dPoint corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int a = 0; a < 150; a++)
    for (int b = 0; b < 150; b++)
    {
      const int first = mesh.VertexCount();
      for (const ON_2dPoint& c : corners)
      {
        mesh.AddVertex(ON_3fPoint(static_cast<float>(a + c.x), static_cast<float>(b + c.y), 0));
        mesh.m_S.Append(c);
      }
      mesh.AddQuad(first, first + 1, first + 2, first + 3);
    }
  return mesh;
}

ON_Mesh Repeated()
{
  ON_Mesh mesh;
  AddTextureTriangle(mesh, {{0, 0}, {1, 0}, {0, 1}}, 0);
  for (int f = 1; f < 65536; f++)
    mesh.AddTriangle(0, 1, 2);
  return mesh;
}

ON_Mesh Scattered()
{
  std::mt19937 random(26);
  std::uniform_real_distribution<double> place(0, 1);
  ON_Mesh mesh;
  for (int f = 0; f < 65536; f++)
  {
    ON_2dPoint corners[3];
    for (ON_2dPoint& c : corners)
      c = ON_2dPoint(place(random), place(random));
    AddTextureTriangle(mesh, corners, static_cast<float>(f));
  }
  return mesh;
}

ON_Mesh Jittered()
{
  std::mt19937 random(28);
  std::uniform_real_distribution<double> jitter(-1e-5, 1e-5);
  ON_Mesh mesh;
  for (int f = 0; f < 1048576; f++)
    AddTextureTriangle(mesh,
                       {{jitter(random), jitter(random)},
                        {1 + jitter(random), jitter(random)},
                        {jitter(random), 1 + jitter(random)}},
                       static_cast<float>(f));
  return mesh;
}

ON_Mesh Sphere()
{
  CRhinoGeometrySource source;
  source.m_kind = CRhinoGeometrySource::kind::sphere;
  source.m_u_segments = 256;
  source.m_v_segments = 128;
  std::vector<ON_Mesh> meshes;
  std::string error;
  if (!RhinoMeshBuiltInSurface(source, meshes, error))
    std::fprintf(stderr, "cannot mesh the sphere: %s\n", error.c_str());
  return meshes.empty() ? ON_Mesh() : meshes.front();
}

struct CCase
{
  const char* m_name;
  ON_Mesh (*m_make)();
  EFaceSearch m_search;
};

const CCase kCases[] = {
    {"sphere", Sphere, EFaceSearch::automatic},
    {"sphere, tree", Sphere, EFaceSearch::tree},
    {"tiled floor", TiledFloor, EFaceSearch::automatic},
    {"repeated 65,536", Repeated, EFaceSearch::automatic},
    {"scattered 65,536", Scattered, EFaceSearch::automatic},
    {"jittered 1,048,576", Jittered, EFaceSearch::automatic},
};
constexpr int kSide = 1024;

const ON_Mesh& Mesh(int index)
{
  static std::map<int, ON_Mesh> meshes;
  auto found = meshes.find(index);
  if (found == meshes.end()) found = meshes.emplace(index, kCases[index].m_make()).first;
  return found->second;
}

std::size_t HeapInUse()
{
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void BM_BuildSearch(benchmark::State& state)
{
  const CCase& c = kCases[state.range(0)];
  const ON_Mesh& mesh = Mesh(static_cast<int>(state.range(0)));
  state.SetLabel(c.m_name);
  std::size_t bytes = 0;
  int triangles = 0;
  bool bTree = false;
  for (auto _ : state)
  {
    const std::size_t before = HeapInUse();
    auto grid = NewTextureSpaceGrid(mesh, c.m_search);
    bytes = HeapInUse() - before;
    triangles = grid->FaceCount();
    bTree = grid->Tree() != nullptr;
    if (grid->Failed()) state.SkipWithError(grid->Error().c_str());
    state.PauseTiming();
    grid.reset();
    state.ResumeTiming();
  }
  state.counters["triangles"] = triangles;
  state.counters["tree"] = bTree;
  state.counters["bytes_per_triangle"] = static_cast<double>(bytes) / triangles;
}

void BM_PixelLoop(benchmark::State& state)
{
  const CCase& c = kCases[state.range(0)];
  state.SetLabel(c.m_name);
  const std::unique_ptr<CMesh> grid = NewTextureSpaceGrid(Mesh(static_cast<int>(state.range(0))), c.m_search);
  ON_SimpleArray<CMesh*> grids;
  grids.Append(grid.get());
  CRhinoDib image(kSide, kSide, 24);
  const CNormalMapGenerator generator(kSide, kSide, nullptr);
  for (auto _ : state)
  {
    generator.DrawNormals(image, grids);
    benchmark::DoNotOptimize(image.Row(0));
  }
  state.counters["megapixels_per_second"] = benchmark::Counter(static_cast<double>(kSide) * kSide / 1e6,
                                                               benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK(BM_BuildSearch)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixelLoop)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
