// The host layer's hot paths: pixel access of CRhinoDib (the bakers' inner loops), image
// files, and reading the bundled example document.

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace
{
// Fills every byte from a fixed formula, so each run gets the same picture, with values from 0 to
// 250. Byte 1 of row 0 is 7919 % 251 = 138, and byte 0 of row 1 is 104729 % 251 = 62.
CRhinoDib Noise(int size)
{
  CRhinoDib dib(size, size);
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size * 3; x++)
      dib.Row(y)[x] = static_cast<unsigned char>((x * 7919 + y * 104729) % 251);
  return dib;
}

// The process id goes in front of the name, so that two runs at the same time do not write or
// remove each other's file. The name must bring its own extension.
std::string TempFile(const char* name)
{
  return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + name)).string();
}

void SetPixel(benchmark::State& state)
{
  const int size = static_cast<int>(state.range(0));
  CRhinoDib dib(size, size);
  for (auto _ : state)
    for (int y = 0; y < size; y++)
      for (int x = 0; x < size; x++)
        dib.SetPixel(x, y, x / float(size), y / float(size), 0.5f, 1.0f);
  state.SetItemsProcessed(state.iterations() * size * size);
  // The conversion to double comes first, so the product is not computed in int. A side of 256
  // gives 196,608 bytes.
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
        // Summing one channel gives the reads a result that is used; without it the compiler could
        // drop the loop.
        sum += r;
      }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * size * size);
}
BENCHMARK(GetPixel)->Arg(256)->Arg(1024);

void RowFill(benchmark::State& state)
{
  const int size = static_cast<int>(state.range(0));
  CRhinoDib dib(size, size);
  for (auto _ : state)
    for (int y = 0; y < size; y++)
    {
      // The row pointer is fetched once per row and the bytes are written directly, which gives a
      // baseline for SetPixel at the same size of 1024.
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
  // The captured runs differ only in the ending of this path. Every iteration overwrites the same
  // file, which is removed after the timed loop.
  const ON_wString path(TempFile(name).c_str());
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
  // The file is written before the loop, so that only reading is timed. One dib receives every
  // read.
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
  // VELMORA_SOURCE_DIR must be defined as a string by the build.
  const std::string path = std::string(VELMORA_SOURCE_DIR) + "/examples/showcase.velmora";
  std::string error;
  for (auto _ : state)
    if (!CRhinoDocumentFile::Read(path, error)) state.SkipWithError(error.c_str());
}
BENCHMARK(ReadShowcase);
} // namespace

BENCHMARK_MAIN();
