// PNG encoding of 2048 x 2048 images as the program writes them: a normal map of the
// 65,536-triangle sphere and a noisy bake-like picture. Reports the time of one encode
// (on every core of the pool), the file's size in bytes and the size of stb's file, the
// writer used before.

#include "geometry/FaceGrid.h"
#include "geometry/NormalMapGenerator.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoGeometrySource.h"
#include "host/rhino/PngEncoder.h"
#include "host/rhino/RhinoBuiltInSurfaces.h"

#include <benchmark/benchmark.h>
#include <stb/stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr int kSide = 2048;

CRhinoDib NormalMapImage()
{
  CRhinoGeometrySource source;
  source.m_kind = CRhinoGeometrySource::kind::sphere;
  source.m_u_segments = 256;
  source.m_v_segments = 128;
  std::vector<ON_Mesh> meshes;
  std::string error;
  RhinoMeshBuiltInSurface(source, meshes, error);
  ON_SimpleArray<const ON_Mesh*> list;
  for (const ON_Mesh& mesh : meshes)
    list.Append(&mesh);
  const CTextureSpaceGrids grids(list);
  CRhinoDib image(kSide, kSide);
  CNormalMapGenerator(kSide, kSide, nullptr).DrawNormals(image, grids.List());
  return image;
}

// Smooth colour with a little noise, as a baked bitmap through its UVs.
CRhinoDib BakeImage()
{
  CRhinoDib image(kSide, kSide);
  std::uint32_t state = 1;
  for (int y = 0; y < kSide; y++)
  {
    unsigned char* row = image.Row(y);
    for (int x = 0; x < kSide; x++)
    {
      state = state * 1664525u + 1013904223u;
      const int noise = static_cast<int>(state >> 29);
      row[3 * x] = static_cast<unsigned char>(x / 8 + noise);
      row[3 * x + 1] = static_cast<unsigned char>(y / 8 + noise);
      row[3 * x + 2] = static_cast<unsigned char>(((x / 128 + y / 128) % 2) * 200 + noise);
    }
  }
  return image;
}

void Encode(benchmark::State& state, CRhinoDib (*make)())
{
  const CRhinoDib image = make();
  std::vector<unsigned char> png;
  for (auto _ : state)
  {
    png.clear();
    RhinoEncodePng(image.Row(image.Height() - 1), 3 * static_cast<std::size_t>(kSide), kSide, kSide, png);
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["bytes"] = static_cast<double>(png.size());
  std::size_t stb_bytes = 0;
  stbi_write_png_to_func([](void* size, void*, int n)
                         { *static_cast<std::size_t*>(size) += static_cast<std::size_t>(n); },
                         &stb_bytes, kSide, kSide, 3, image.Row(image.Height() - 1), 3 * kSide);
  state.counters["stb_bytes"] = static_cast<double>(stb_bytes);
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK_CAPTURE(Encode, normalmap, NormalMapImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Encode, bake, BakeImage)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
