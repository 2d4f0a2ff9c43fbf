// The host layer's hot paths: pixel access of CRhinoDib (the bakers' inner loops), image
// files, reading the bundled example document and a 1M-triangle .glb.

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/RhinoMeshImport.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The bytes come from a fixed formula, so each run gets the same picture. Values stay within 0 to
// 250: the first row starts 0, 138, 25. At the largest side used here, 1024, the sum still fits in
// an int.
CRhinoDib Noise(int size)
{
  CRhinoDib dib(size, size);
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size * 3; x++)
      dib.Row(y)[x] = static_cast<unsigned char>((x * 7919 + y * 104729) % 251);
  return dib;
}

// The process id goes in front of the name, so two runs at once do not share a file; ".png" in
// process 1234 becomes "1234.png".
std::string TempFile(const char* name)
{
  return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + name)).string();
}

void SetPixel(benchmark::State& state)
{
  const int size = static_cast<int>(state.range(0));
  CRhinoDib dib(size, size);
  // The divisions that make the colours are timed along with the pixel writes; they give values
  // from 0 up to, but not including, 1.
  for (auto _ : state)
    for (int y = 0; y < size; y++)
      for (int x = 0; x < size; x++)
        dib.SetPixel(x, y, x / float(size), y / float(size), 0.5f, 1.0f);
  state.SetItemsProcessed(state.iterations() * size * size);
  state.counters["image_bytes"] = double(size) * size * 3;
}
BENCHMARK(SetPixel)->Arg(256)->Arg(1024);

void GetPixel(benchmark::State& state)
{
  const int size = static_cast<int>(state.range(0));
  const CRhinoDib dib = Noise(size);
  float r, g, b, a, sum = 0;
  for (auto _ : state)
  {
    for (int y = 0; y < size; y++)
      for (int x = 0; x < size; x++)
      {
        dib.GetPixel(x, y, r, g, b, a);
        sum += r;
      }
    // Handing the sum to the benchmark library keeps the compiler from dropping the reads as
    // unused.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * size * size);
}
BENCHMARK(GetPixel)->Arg(256)->Arg(1024);

// Writes the same number of bytes as an image of SetPixel's size, but through a row pointer, which
// gives a floor to compare the per-pixel calls against.
void RowFill(benchmark::State& state)
{
  const int size = static_cast<int>(state.range(0));
  CRhinoDib dib(size, size);
  for (auto _ : state)
    for (int y = 0; y < size; y++)
    {
      unsigned char* row = dib.Row(y);
      for (int x = 0; x < size * 3; x++)
        row[x] = static_cast<unsigned char>(x + y);
    }
  state.SetItemsProcessed(state.iterations() * size * size);
}
BENCHMARK(RowFill)->Arg(1024);

void WriteFile(benchmark::State& state, const char* name)
{
  const CRhinoDib dib = Noise(512);
  const ON_wString path(TempFile(name).c_str());
  // Each pass overwrites the same file; building the image and removing the file stay outside the
  // timing.
  for (auto _ : state)
    if (!dib.WriteToFile(path)) state.SkipWithError(dib.LastError().c_str());
  std::filesystem::remove(path.ToUtf8());
  state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK_CAPTURE(WriteFile, png, ".png");
BENCHMARK_CAPTURE(WriteFile, jpg, ".jpg");
BENCHMARK_CAPTURE(WriteFile, bmp, ".bmp");

void ReadPng(benchmark::State& state)
{
  const ON_wString path(TempFile("read.png").c_str());
  // The file has to exist before the loop, so that only reading is timed.
  Noise(512).WriteToFile(path);
  CRhinoDib dib;
  for (auto _ : state)
    if (dib.ReadFromFile(path) != 1) state.SkipWithError(dib.LastError().c_str());
  std::filesystem::remove(path.ToUtf8());
  state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(ReadPng);

void ReadShowcase(benchmark::State& state)
{
  const std::string path = std::string(VELMORA_SOURCE_DIR) + "/examples/showcase.velmora";
  std::string error;
  // The returned document is dropped at once, so destroying it is part of the measured time.
  for (auto _ : state)
    if (!CRhinoDocumentFile::Read(path, error)) state.SkipWithError(error.c_str());
}
BENCHMARK(ReadShowcase);

// A grid of `n` x `n` vertices (positions, normals, UVs; 32-bit indices) as a .glb at `path`.
void WriteGridGlb(const std::string& path, int n)
{
  std::vector<float> points, normals, uvs;
  std::vector<std::uint32_t> indices;
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++)
    {
      // Dividing by n - 1 makes the last vertex land exactly on 1, so n must be at least 2.
      const float u = float(i) / float(n - 1), v = float(j) / float(n - 1);
      points.insert(points.end(), {u, v, 0.01f * float(i * j % 7)});
      normals.insert(normals.end(), {0, 0, 1});
      uvs.insert(uvs.end(), {u, v});
    }
  for (int j = 0; j + 1 < n; j++)
    for (int i = 0; i + 1 < n; i++)
    {
      // With n = 708 the first quad has a = 0, b = 1, c = 708, d = 709, giving triangles 0, 1, 709
      // and 0, 709, 708, both wound the same way.
      const std::uint32_t a = std::uint32_t(j * n + i), b = a + 1, c = a + std::uint32_t(n), d = c + 1;
      indices.insert(indices.end(), {a, b, d, a, d, c});
    }
  std::string bin;
  std::string views;
  // The view's offset is the size of bin before the append, so the text must be built first. The
  // order of the calls fixes the view numbers 0 to 3 that the accessors name.
  auto add = [&](const void* data, std::size_t bytes)
  {
    views += (views.empty() ? "" : ",") + std::string("{\"buffer\":0,\"byteOffset\":") +
             std::to_string(bin.size()) + ",\"byteLength\":" + std::to_string(bytes) + "}";
    bin.append(static_cast<const char*>(data), bytes);
  };
  add(points.data(), points.size() * 4);
  add(normals.data(), normals.size() * 4);
  add(uvs.data(), uvs.size() * 4);
  add(indices.data(), indices.size() * 4);
  const std::string count = std::to_string(n * n);
  std::string json =
      "{\"asset\":{\"version\":\"2.0\"},\"nodes\":[{\"mesh\":0}],\"meshes\":[{\"primitives\":[{"
      "\"attributes\":"
      "{\"POSITION\":0,\"NORMAL\":1,\"TEXCOORD_0\":2},\"indices\":3}]}],\"buffers\":[{\"byteLength\":" +
      std::to_string(bin.size()) + "}],\"bufferViews\":[" + views +
      "],\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":" + count +
      ",\"type\":\"VEC3\"},{\"bufferView\":1,\"componentType\":5126,\"count\":" + count +
      ",\"type\":\"VEC3\"},{\"bufferView\":2,\"componentType\":5126,\"count\":" + count +
      ",\"type\":\"VEC2\"},{\"bufferView\":3,\"componentType\":5125,\"count\":" +
      std::to_string(indices.size()) + ",\"type\":\"SCALAR\"}]}";
  // GLB chunks must be multiples of four bytes long, and JSON is padded with spaces: 701 bytes
  // would become 704. This must precede the length words. The binary part holds only four-byte
  // values, so it needs no padding.
  while (json.size() % 4)
    json += ' ';
  std::ofstream out(path, std::ios::binary);
  auto word = [&](std::uint32_t w) { out.write(reinterpret_cast<const char*>(&w), 4); };
  word(0x46546C67);
  word(2);
  // The total length counts 12 bytes of file header and two chunk headers of 8 bytes each, hence
  // 28.
  word(std::uint32_t(28 + json.size() + bin.size()));
  word(std::uint32_t(json.size()));
  word(0x4E4F534A);
  out << json;
  word(std::uint32_t(bin.size()));
  word(0x004E4942);
  out << bin;
}

// Reading a .glb of 708 x 708 vertices (999698 triangles) as a document's mesh file is read.
void ReadGlb(benchmark::State& state)
{
  const std::string path = TempFile("grid.glb");
  WriteGridGlb(path, 708);
  std::string error;
  for (auto _ : state)
  {
    // A new vector each pass means no read builds on earlier meshes; freeing them is timed too.
    std::vector<ON_Mesh> meshes;
    if (!RhinoImportMeshFile(path, meshes, error)) state.SkipWithError(error.c_str());
  }
  std::filesystem::remove(path);
  // Items are triangles: 2 x 707 x 707 = 999698, so this number must follow the grid size passed
  // above.
  state.SetItemsProcessed(state.iterations() * 999698);
}
BENCHMARK(ReadGlb)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
