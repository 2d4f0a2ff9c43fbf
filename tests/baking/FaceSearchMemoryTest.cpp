// Out of memory while a mesh's face search is built: the normal map and the bake fail with
// the reason in one line, rather than drawing an image in which the mesh covers nothing.
// This program replaces the global operator new so that a test can refuse large blocks.

#include "baking/TextureBaker.h"
#include "geometry/NormalMapGenerator.h"
#include "tests/baking/BakeScene.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

namespace
{
// Blocks of this many bytes or more are refused.
std::atomic<std::size_t> g_refused_from{SIZE_MAX};

void* Allocate(std::size_t size)
{
  if (size >= g_refused_from.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}

// Refuses blocks of `bytes` or more while it lives.
class CRefuseLargeBlocks
{
public:
  explicit CRefuseLargeBlocks(std::size_t bytes) { g_refused_from = bytes; }
  ~CRefuseLargeBlocks() { g_refused_from = SIZE_MAX; }
  CRefuseLargeBlocks(const CRefuseLargeBlocks&) = delete;
  CRefuseLargeBlocks& operator=(const CRefuseLargeBlocks&) = delete;
};

// 200,000 triangles on the same three corners: their faces alone take 16 MB.
ON_Mesh RepeatedTriangles()
{
  ON_Mesh mesh;
  const ON_2dPoint corners[3] = {{0, 0}, {1, 0}, {0, 1}};
  for (const ON_2dPoint& c : corners)
  {
    mesh.AddVertex(ON_3fPoint(static_cast<float>(c.x), static_cast<float>(c.y), 0));
    mesh.m_S.Append(c);
  }
  for (int f = 0; f < 200000; f++)
    mesh.AddTriangle(0, 1, 2);
  return mesh;
}

constexpr std::size_t kRefused = std::size_t(8) << 20;
} // namespace

// Under AddressSanitizer, the libraries' blocks may be allocated by its own operator new and
// freed here by free (or the other way round), which it would report as a mismatch.
extern "C" const char* __asan_default_options()
{
  return "alloc_dealloc_mismatch=0";
}

void* operator new(std::size_t size)
{
  return Allocate(size);
}
void* operator new[](std::size_t size)
{
  return Allocate(size);
}
void operator delete(void* block) noexcept
{
  std::free(block);
}
void operator delete[](void* block) noexcept
{
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
  std::free(block);
}

TEST(FaceSearchMemory, NormalMapFailsAndWritesNothing)
{
  const CTestFolder folder;
  const auto object = CRhinoObject::CreateSurfaceObject({RepeatedTriangles()});
  const ON_wString path((folder / "map.png").c_str());
  CNormalMapGenerator generator(64, 64, object.get());
  ASSERT_TRUE(generator.Generate(path)); // with memory enough
  std::filesystem::remove(folder / "map.png");
  {
    const CRefuseLargeBlocks refuse(kRefused);
    EXPECT_FALSE(generator.Generate(path));
  }
  EXPECT_NE(generator.LastError().find("out of memory"), std::string::npos) << generator.LastError();
  EXPECT_EQ(generator.LastError().find('\n'), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder / "map.png"));
}

TEST(FaceSearchMemory, BakeFailsWithTheReason)
{
  const CTestFolder folder;
  CSceneRecipe recipe;
  recipe.m_meshes.push_back(RepeatedTriangles());
  CBakeScene scene(recipe, folder / "cache");
  CDiffuseTextureBaker baker(32, 32, false, scene.m_object);
  CRhinoDib bitmap(32, 32);
  std::string error;
  {
    const CRefuseLargeBlocks refuse(kRefused);
    EXPECT_FALSE(baker.Draw(bitmap, nullptr, &error));
  }
  EXPECT_NE(error.find("out of memory"), std::string::npos) << error;
  {
    const CRefuseLargeBlocks refuse(kRefused);
    const CBakeResult result = baker.BakeImage();
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.m_error, error);
  }
  EXPECT_TRUE(baker.Draw(bitmap, nullptr, &error)) << error;
}
