// The shared texture cache: sizes, folders and keys it refuses, entries that prove their key
// and image under the farm key, the private cache in front of it, and eviction.

#include "host/rdk/CRhRdkSharedTextureCache.h"
#include "host/rdk/CRhRdkTextureCache.h"
#include "host/rhino/CRhinoDib.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

CRhRdkKeyDigest::Value Digest(unsigned char seed)
{
  CRhRdkKeyDigest::Value digest{};
  digest.fill(seed);
  return digest;
}

std::vector<unsigned char> Png(int width, int height, float grey)
{
  CRhinoDib dib(width, height);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      dib.SetPixel(x, y, grey, grey, grey, 1);
  std::vector<unsigned char> png;
  EXPECT_TRUE(dib.Encode("entry.png", png));
  return png;
}

// Adds up the sizes of all entries in the folder, temporary files included. The hidden count is
// added to what the caller passes in, so it must start at zero.
std::uint64_t FolderBytes(const std::string& folder, int* hidden = nullptr)
{
  std::uint64_t total = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
  {
    total += entry.file_size();
    if (hidden && entry.path().filename().string().front() == '.') ++*hidden;
  }
  return total;
}

class SharedTextureCacheTest : public ::testing::Test
{
protected:
  SharedTextureCacheTest()
  {
    fs::create_directory(m_shared);
    // create_directory is subject to the umask, so the mode is set outright: full access for owner
    // and group, and the set-group-ID bit, which makes new files take the folder's group.
    chmod(m_shared.c_str(), 02770);
    WriteKey(m_key, "the farm's key, of thirty-two bytes at least");
  }
  // The cache in use is process-wide, so it is taken out here; otherwise a later test would go on
  // using one whose folder belonged to this test.
  ~SharedTextureCacheTest() override { CRhRdkSharedTextureCache::Use(nullptr); }

  static void WriteKey(const std::string& path, const std::string& key)
  {
    // The stream is a temporary that closes at the end of the statement, so the key is on disk
    // before the mode is set.
    std::ofstream(path, std::ios::trunc) << key;
    chmod(path.c_str(), 0640);
  }
  // An empty key path stands for the fixture's own key file. The refusal of an empty path is
  // tested by calling the cache's Open directly.
  std::unique_ptr<CRhRdkSharedTextureCache> Open(std::uint64_t max_bytes = 0, const std::string& key = {})
  {
    std::string error;
    auto cache = CRhRdkSharedTextureCache::Open(m_shared, key.empty() ? m_key : key, max_bytes, error);
    EXPECT_TRUE(cache) << error;
    return cache;
  }

  CTestFolder m_folder;
  const std::string m_shared = m_folder / "shared";
  const std::string m_key = m_folder / "farm.key";
};

TEST(SharedTextureCacheSize, ReadsBytesWithBinaryUnits)
{
  struct CCase
  {
    const char* m_text;
    std::uint64_t m_bytes; // 0: refused
  };
  // One unit letter in either case scales by a power of 1024, so 3k is 3 × 1024 = 3072. Zero, a
  // missing number, a sign, a fraction, anything after the letter and a number above 64 bits are
  // refused.
  const CCase cases[] = {
      {"4096", 4096},
      {"500M", 500ull << 20},
      {"10G", 10ull << 30},
      {"1t", 1ull << 40},
      {"3k", 3072},
      {"0", 0},
      {"", 0},
      {"G", 0},
      {"10GB", 0},
      {"-1M", 0},
      {"1.5G", 0},
      {"99999999999999999999", 0},
  };
  for (const CCase& c : cases)
  {
    std::uint64_t bytes = 0;
    std::string error;
    EXPECT_EQ(CRhRdkSharedTextureCache::ParseSize(c.m_text, bytes, error), c.m_bytes != 0) << c.m_text;
    if (c.m_bytes)
    {
      EXPECT_EQ(bytes, c.m_bytes) << c.m_text;
    }
  }
}

TEST_F(SharedTextureCacheTest, RefusesWhatCannotBeTrustedWithOneLine)
{
  const std::string file = m_folder / "file";
  std::ofstream(file) << "x";
  const std::string long_key = m_folder / "long.key";
  WriteKey(long_key, std::string(CRhRdkSharedTextureCache::MaximumKeyBytes + 1, 'k'));
  struct CCase
  {
    std::string m_folder;
    std::string m_key;
    const char* m_reason;
  };
  const CCase cases[] = {
      {m_folder / "none", m_key, "No such file or directory"},
      {file, m_key, "not a folder"},
      {m_shared, m_folder / "none.key", "No such file or directory"},
      {m_shared, m_shared, "not a regular file"},
      {m_shared, long_key, "more than 4096 bytes"},
      {m_shared, "", "needs a farm key"},
  };
  for (const CCase& c : cases)
  {
    std::string error;
    EXPECT_FALSE(CRhRdkSharedTextureCache::Open(c.m_folder, c.m_key, 0, error)) << c.m_reason;
    EXPECT_NE(error.find(c.m_reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST_F(SharedTextureCacheTest, AnEntryIsReadOnlyUnderItsKeyItsSizeAndItsName)
{
  auto cache = Open();
  const std::vector<unsigned char> png = Png(8, 4, 0.5f);
  std::string error;
  ASSERT_TRUE(cache->Store(8, 4, Digest(1), png, error)) << error;
  EXPECT_EQ(fs::status(cache->EntryPath(8, 4, Digest(1))).permissions(), fs::perms(0660));

  std::vector<unsigned char> read;
  ASSERT_TRUE(cache->Read(8, 4, Digest(1), read));
  EXPECT_EQ(read, png);
  EXPECT_FALSE(cache->Read(8, 4, Digest(2), read)) << "not stored";
  // A plain miss is not a rejection. Only entries that are found but fail their check are counted.
  EXPECT_EQ(cache->Counts().m_rejected, 0);

  // The same file under another key, another key digest's name or another size's name.
  const std::string other_key = m_folder / "other.key";
  WriteKey(other_key, "another farm's key, also thirty-two bytes long");
  // Opened as a second cache object, so its failed read does not show in the counts of the first.
  EXPECT_FALSE(Open(0, other_key)->Read(8, 4, Digest(1), read));
  fs::copy_file(cache->EntryPath(8, 4, Digest(1)), cache->EntryPath(8, 4, Digest(2)));
  fs::copy_file(cache->EntryPath(8, 4, Digest(1)), cache->EntryPath(4, 8, Digest(1)));
  EXPECT_FALSE(cache->Read(8, 4, Digest(2), read));
  EXPECT_FALSE(cache->Read(4, 8, Digest(1), read));
  // A symbolic link is not followed, even to a good entry.
  fs::create_symlink(cache->EntryPath(8, 4, Digest(1)), cache->EntryPath(8, 4, Digest(3)));
  EXPECT_FALSE(cache->Read(8, 4, Digest(3), read));
  // The three are the copy under another digest's name, the copy under the swapped size and the
  // link.
  EXPECT_EQ(cache->Counts().m_rejected, 3);
  ASSERT_TRUE(cache->Store(8, 4, Digest(3), png, error)) << error;
  EXPECT_FALSE(fs::is_symlink(cache->EntryPath(8, 4, Digest(3)))) << "replaced, not followed";
  EXPECT_EQ(read, png) << "unchanged on a miss";
}

TEST_F(SharedTextureCacheTest, ThePrivateCacheIsReadFirstAndTakesACopyOfASharedHit)
{
  CRhRdkSharedTextureCache::Use(Open());
  const std::vector<unsigned char> png = Png(8, 4, 0.25f);
  setenv("VELMORA_CACHE_DIR", (m_folder / "first").c_str(), 1);
  // The private folder follows the environment, so changing the variable between two entries
  // imitates two machines in one process.
  CRhRdkTextureCache first(8, 4, 7u);
  first.SetDigest(Digest(7));
  ASSERT_TRUE(first.AddPng(png)) << first.LastError();
  EXPECT_EQ(CRhRdkSharedTextureCache::Current()->Counts().m_stores, 1);

  // Another machine: its private cache is empty.
  setenv("VELMORA_CACHE_DIR", (m_folder / "second").c_str(), 1);
  CRhRdkTextureCache second(8, 4, 7u);
  second.SetDigest(Digest(7));
  EXPECT_FALSE(second.HasCachedTexture());
  std::vector<unsigned char> read;
  ASSERT_TRUE(second.ReadPng(read));
  EXPECT_EQ(read, png);
  EXPECT_TRUE(second.HasCachedTexture()) << "copied into the private cache";
  EXPECT_EQ(CRhRdkSharedTextureCache::Current()->Counts().m_hits, 1);
  ASSERT_TRUE(second.ReadPng(read));
  EXPECT_EQ(CRhRdkSharedTextureCache::Current()->Counts().m_hits, 1) << "the private copy is read first";

  // An entry without a key digest proves nothing under the MAC: never shared.
  setenv("VELMORA_CACHE_DIR", (m_folder / "third").c_str(), 1);
  CRhRdkTextureCache undigested(8, 4, 9u);
  ASSERT_TRUE(undigested.AddPng(png));
  EXPECT_EQ(CRhRdkSharedTextureCache::Current()->Counts().m_stores, 1);
  // The environment belongs to the whole process, so the variable is cleared for the tests after
  // this one.
  unsetenv("VELMORA_CACHE_DIR");
}

TEST_F(SharedTextureCacheTest, EvictionKeepsTheFolderWithinTheLimitAndTheRecentlyUsedEntries)
{
  const std::vector<unsigned char> png = Png(32, 32, 0.5f);
  const std::uint64_t entry_bytes = png.size() + 32;
  auto cache = Open(3 * entry_bytes);
  // A killed writer's file of two hours ago goes; one of a writer at work stays.
  const std::string dead = m_shared + "/.velmora-tmp-elsewhere-1-0-0",
                    live = m_shared + "/.velmora-tmp-elsewhere-2-0-0";
  std::ofstream(dead) << "partial";
  std::ofstream(live) << "partial";
  fs::last_write_time(dead, fs::file_time_type::clock::now() - std::chrono::hours(2));

  std::string error;
  std::vector<unsigned char> read;
  // The limit holds three entries. Storing 4 evicts 2, storing 5 evicts 3 and storing 6 evicts 4,
  // each the least recently used, because the read of 1 in every round keeps it fresh. That leaves
  // 1, 5 and 6, and three evictions.
  for (unsigned char key = 1; key <= 6; key++)
  {
    ASSERT_TRUE(cache->Store(32, 32, Digest(key), png, error)) << error;
    // Entry 1 stays in use: each store after it is older than its last hit.
    usleep(10000);
    EXPECT_TRUE(cache->Read(32, 32, Digest(1), read)) << int(key);
    usleep(10000);
  }
  EXPECT_TRUE(cache->Read(32, 32, Digest(6), read));
  EXPECT_TRUE(cache->Read(32, 32, Digest(5), read));
  EXPECT_FALSE(cache->Read(32, 32, Digest(4), read));
  EXPECT_EQ(cache->Counts().m_evicted, 3);
  EXPECT_FALSE(fs::exists(dead));
  // The live writer's seven bytes would push three full entries over the limit in the sum below.
  fs::remove(live);
  EXPECT_LE(FolderBytes(m_shared), 3 * entry_bytes);
}

TEST_F(SharedTextureCacheTest, ProcessesStoringAndEvictingAtOnceLeaveTheFolderWithinTheLimit)
{
  const std::vector<unsigned char> png = Png(32, 32, 0.75f);
  const std::uint64_t limit = 5 * (png.size() + 32);
  // Twelve keys for each process, with starts six apart, cover 48 keys in all against room for
  // five entries, so eviction goes on throughout. Process 0 takes keys 1 to 12, process 1 takes 7
  // to 18, and process 7 takes 43 to 48 and then 1 to 6.
  constexpr int kProcesses = 8, kEntries = 12;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; p++)
  {
    const pid_t pid = fork();
    if (pid == 0)
    {
      std::string error;
      // The child reports through its exit status, because a failed expectation recorded here
      // would not reach the parent.
      auto cache = CRhRdkSharedTextureCache::Open(m_shared, m_key, limit, error);
      bool bAll = cache != nullptr;
      std::vector<unsigned char> read;
      for (int e = 0; bAll && e < kEntries; e++)
      {
        // Overlapping keys: each process stores and reads half of the others' too.
        const auto key = static_cast<unsigned char>(1 + (p * kEntries / 2 + e) % (kProcesses * kEntries / 2));
        bAll = cache->Store(32, 32, Digest(key), png, error);
        // The result is ignored, since another process may have evicted the entry already. A
        // half-written or mixed entry would show up as a rejection instead.
        cache->Read(32, 32, Digest(key), read);
        bAll = bAll && cache->Counts().m_rejected == 0;
      }
      // _exit ends the child without running the fixture's destructors or the rest of the test
      // program.
      _exit(bAll ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children)
  {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  int hidden = 0;
  EXPECT_LE(FolderBytes(m_shared, &hidden), limit);
  // Temporary files begin with a dot, so none may be left once every writer has finished.
  EXPECT_EQ(hidden, 0);
}
} // namespace
