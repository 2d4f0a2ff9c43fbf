// The normal map's parts measured apart: building the grids (time, and the grids' memory
// per triangle), the pixel loop (megapixels per second, one core) and writing the image.
// Two objects: a UV sphere surface of 65,536 triangles at 2048 x 2048, and a torus mesh
// object of 1,001,472 triangles at 4096 x 4096.

#include "geometry/FaceGrid.h"
#include "geometry/NormalMapGenerator.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoGeometrySource.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/RhinoBuiltInSurfaces.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One measured object: the segment counts fix its triangles, and m_side fixes the pixels drawn for
// it.
struct CCase
{
  const char* m_name;
  CRhinoGeometrySource::kind m_kind;
  int m_u_segments;
  int m_v_segments;
  // Chooses in MakeObject between a mesh object made from the first mesh alone and a surface
  // object that takes all of them.
  bool m_bMeshObject;
  int m_side; // image width and height
};

// The benchmarks' argument is an index into this table, so a new row is measured only if the
// DenseRange calls at the end are widened too. The torus has 1024 * 489 quads, which split into
// 1,001,472 triangles.
const CCase kCases[] = {
    {"sphere", CRhinoGeometrySource::kind::sphere, 256, 128, false, 2048},
    {"torus", CRhinoGeometrySource::kind::torus, 1024, 489, true, 4096},
};

// Returns null after printing the reason when meshing fails; CSubject then stays without meshes.
std::unique_ptr<CRhinoObject> MakeObject(const CCase& c)
{
  CRhinoGeometrySource source;
  source.m_kind = c.m_kind;
  source.m_u_segments = c.m_u_segments;
  source.m_v_segments = c.m_v_segments;
  std::vector<ON_Mesh> meshes;
  std::string error;
  if (!RhinoMeshBuiltInSurface(source, meshes, error))
  {
    std::fprintf(stderr, "cannot mesh %s: %s\n", c.m_name, error.c_str());
    return nullptr;
  }
  return c.m_bMeshObject ? CRhinoObject::CreateMeshObject(meshes.front())
                         : CRhinoObject::CreateSurfaceObject(std::move(meshes));
}

// Bytes held by the heap now, small blocks and mapped ones alike.
std::size_t HeapInUse()
{
  // The allocator reports large blocks that it maps directly in hblkhd, apart from uordblks, so
  // big arrays would be missing from the first number alone.
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// One object with its meshes and the triangle count after the quad split.
struct CSubject
{
  std::unique_ptr<CRhinoObject> m_object;
  // These pointers are obtained from m_object, which is kept beside them for as long as they are
  // used.
  ON_SimpleArray<const ON_Mesh*> m_meshes;
  int m_triangles = 0;

  explicit CSubject(const CCase& c) : m_object(MakeObject(c))
  {
    if (!m_object) return;
    m_object->GetMeshes(ON::default_mesh, m_meshes);
    for (const ON_Mesh* mesh : m_meshes)
      m_triangles += mesh->TriangleCount() + 2 * mesh->QuadCount();
  }
};

// Builds a subject on first use and keeps it until the program ends, so the benchmarks share one
// object per case. Callers ask for it before their timed loops, which keeps the meshing out of the
// results.
CSubject& Subject(int index)
{
  static std::map<int, std::unique_ptr<CSubject>> subjects;
  auto& subject = subjects[index];
  if (!subject) subject = std::make_unique<CSubject>(kCases[index]);
  return *subject;
}

void BM_BuildGrids(benchmark::State& state)
{
  const CCase& c = kCases[state.range(0)];
  CSubject& subject = Subject(static_cast<int>(state.range(0)));
  state.SetLabel(c.m_name);
  std::size_t grid_bytes = 0;
  long long cells = 0, empty_cells = 0;
  for (auto _ : state)
  {
    // Taken before the grids exist, so that the difference below counts only what is still held
    // once they are built.
    const std::size_t before = HeapInUse();
    auto grids = std::make_unique<CTextureSpaceGrids>(subject.m_meshes);
    // All grids alive and the mesh copies gone: the grids' peak.
    grid_bytes = HeapInUse() - before;
    // Walking the cells and freeing the grids are not part of a build, so the clock stops for
    // both.
    state.PauseTiming();
    // Reset in each iteration, so that the counters describe one build and not the sum of them
    // all.
    cells = empty_cells = 0;
    for (const CMesh* grid : grids->List())
      for (long long k = 0; k < static_cast<long long>(grid->m_cells) * grid->m_cells; k++)
      {
        cells++;
        empty_cells += grid->Cell(static_cast<std::size_t>(k)).Count() == 0;
      }
    // The grids must be gone before the next iteration reads the heap, or its starting figure
    // would include them.
    grids.reset();
    state.ResumeTiming();
  }
  state.counters["triangles"] = subject.m_triangles;
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["empty_cells"] = static_cast<double>(empty_cells);
  state.counters["block_side"] = kGridBlock;
  state.counters["grid_bytes_per_triangle"] = static_cast<double>(grid_bytes) / subject.m_triangles;
}

void BM_PixelLoop(benchmark::State& state)
{
  const CCase& c = kCases[state.range(0)];
  CSubject& subject = Subject(static_cast<int>(state.range(0)));
  state.SetLabel(c.m_name);
  // Built once outside the loop, so that the timing covers drawing alone. The same image is drawn
  // over in every iteration.
  const CTextureSpaceGrids grids(subject.m_meshes);
  CRhinoDib image(c.m_side, c.m_side, 24);
  const CNormalMapGenerator generator(c.m_side, c.m_side, subject.m_object.get());
  for (auto _ : state)
  {
    generator.DrawNormals(image, grids.List());
    benchmark::DoNotOptimize(image.Row(0));
  }
  // Sides of 2048 and 4096 give about 4.19 and 16.78 megapixels. The counter below multiplies this
  // by the iterations and divides by the time.
  const double megapixels = static_cast<double>(c.m_side) * c.m_side / 1e6;
  state.counters["megapixels_per_second"] =
      benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_WriteImage(benchmark::State& state)
{
  const CCase& c = kCases[state.range(0)];
  CSubject& subject = Subject(static_cast<int>(state.range(0)));
  state.SetLabel(c.m_name);
  CRhinoDib image(c.m_side, c.m_side, 24);
  {
    // The inner scope frees the grids as soon as the image is drawn, so they do not occupy memory
    // while the writing is timed.
    const CTextureSpaceGrids grids(subject.m_meshes);
    CNormalMapGenerator(c.m_side, c.m_side, subject.m_object.get()).DrawNormals(image, grids.List());
  }
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("velmora-normalmap-bench-" + std::string(c.m_name) + ".png");
  for (auto _ : state)
    if (!image.WriteToFile(ON_wString(path.string().c_str())))
    {
      state.SkipWithError(image.LastError().c_str());
      // Leaving the loop rather than the function lets the removal below run after a failed write
      // as well.
      break;
    }
  std::filesystem::remove(path);
}
} // namespace

// Both ends of the range are included, so 0 runs the sphere and 1 the torus.
BENCHMARK(BM_BuildGrids)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixelLoop)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteImage)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
