// The shared texture cache as a farm uses it: many `velmora bake` processes at once against
// one folder, an entry rewritten without the farm key, and folders and key files refused.

#include "host/rhino/CRhinoDib.h"
#include "tests/app/ProgramRunner.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const std::string kExamples = VELMORA_SOURCE_DIR "/examples";

// An object to bake: its document and name.
struct CBakeObject
{
  std::string m_document;
  std::string m_name;
};
const CBakeObject kObjects[] = {
    {kExamples + "/bake.velmora", "Ball"},
    {kExamples + "/showcase.velmora", "Sphere"},
    {kExamples + "/showcase.velmora", "Vase"},
};

class SharedCacheTest : public ::testing::Test
{
protected:
  SharedCacheTest()
  {
    fs::create_directory(m_shared);
    chmod(m_shared.c_str(), 02770);
    std::ofstream(m_key) << "a farm key of thirty-two bytes or more";
    chmod(m_key.c_str(), 0600);
  }

  // Bakes `object` at `size` into `image`, with a private cache of its own in `private_cache`,
  // through the shared cache unless `bShared` is false.
  CProgramRun Bake(const CBakeObject& object, const std::string& size, const std::string& image,
                   const std::string& private_cache, bool bShared = true) const
  {
    std::vector<std::string> args = {"-v"};
    if (bShared) args.insert(args.end(), {"--shared-cache", m_shared});
    args.insert(args.end(), {"bake", object.m_document, object.m_name, "--image", image, "--size", size});
    return RunVelmora(args, {{"VELMORA_CACHE_DIR", private_cache}, {"VELMORA_CACHE_KEY_FILE", m_key}});
  }

  // The shared folder's file names.
  std::vector<std::string> SharedFiles() const
  {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_shared))
      names.push_back(entry.path().filename().string());
    return names;
  }

  CTestFolder m_folder;
  const std::string m_shared = m_folder / "shared";
  const std::string m_key = m_folder / "farm.key";
};

// The count before `what` in the run's line about the shared cache ("... 1 stored, ..."); -1
// without one.
int SharedCount(const CProgramRun& run, const std::string& what)
{
  const std::string::size_type end = run.m_err.find(" " + what);
  if (end == std::string::npos) return -1;
  const std::string::size_type start = run.m_err.rfind(' ', end - 1);
  return std::stoi(run.m_err.substr(start + 1, end - start - 1));
}

int FailedChecks(const CProgramRun& run)
{
  return SharedCount(run, "failed their check");
}

TEST_F(SharedCacheTest, SixteenProcessesBakingOverlappingKeysAtOnceAgreeWithOneProcess)
{
  constexpr int kProcesses = 16, kRounds = 20;
  const int objects = static_cast<int>(std::size(kObjects));
  int stores = 0;
  for (int round = 0; round < kRounds; round++)
  {
    // A size of its own per round: new keys, which several processes bake at once.
    const std::string size = std::to_string(24 + round) + "x16";
    const std::string dir = m_folder / ("round" + std::to_string(round));
    fs::create_directory(dir);
    std::vector<std::string> references;
    for (int o = 0; o < objects; o++)
    {
      references.push_back(dir + "/reference" + std::to_string(o) + ".png");
      const CProgramRun run = Bake(kObjects[o], size, references.back(), dir + "/reference-cache", false);
      ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
    }

    std::vector<CProgramRun> runs(kProcesses);
    std::vector<std::thread> threads;
    for (int p = 0; p < kProcesses; p++)
      threads.emplace_back(
          [&, p]
          {
            const std::string name = dir + "/p" + std::to_string(p);
            runs[p] = Bake(kObjects[p % objects], size, name + ".png", name + "-cache");
          });
    for (std::thread& thread : threads)
      thread.join();
    for (int p = 0; p < kProcesses; p++)
    {
      const std::string name = dir + "/p" + std::to_string(p);
      ASSERT_EQ(runs[p].m_exit_code, 0) << runs[p].m_err;
      EXPECT_EQ(FailedChecks(runs[p]), 0) << runs[p].m_err;
      EXPECT_EQ(SharedCount(runs[p], "hits") + SharedCount(runs[p], "stored"), 1) << runs[p].m_err;
      stores += SharedCount(runs[p], "stored");
      EXPECT_EQ(ReadFileBytes(name + ".png"), ReadFileBytes(references[p % objects]))
          << "round " << round << " p" << p;
    }
  }
  // Keys were baked by several processes at once (not only one after another), and yet one
  // entry stays per object and round, and no temporary file.
  EXPECT_GT(stores, kRounds * objects);
  const std::vector<std::string> files = SharedFiles();
  EXPECT_EQ(files.size(), std::size_t(kRounds * objects));
  for (const std::string& name : files)
    EXPECT_EQ(name.front() == '.', false) << name;
}

TEST_F(SharedCacheTest, AnEntryRewrittenWithoutTheKeyIsBakedAgainAndCounted)
{
  const std::string reference = m_folder / "reference.png";
  ASSERT_EQ(Bake(kObjects[0], "32x16", reference, m_folder / "cache0").m_exit_code, 0);
  const std::vector<std::string> files = SharedFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string entry = m_shared + "/" + files[0];

  // What a group member without the key can write: a whole image of its own choice behind
  // the old MAC, or behind a MAC made with another key.
  CRhinoDib black(32, 16);
  std::vector<unsigned char> png;
  ASSERT_TRUE(black.Encode("black.png", png));
  const std::string stored = ReadFileBytes(entry);
  const std::string forgeries[] = {
      stored.substr(0, 32) + std::string(png.begin(), png.end()),
      std::string(32, 'x') + std::string(png.begin(), png.end()),
      stored.substr(0, stored.size() / 2),
  };
  int run_index = 1;
  for (const std::string& forgery : forgeries)
  {
    std::ofstream(entry, std::ios::binary | std::ios::trunc) << forgery;
    const std::string image = m_folder / ("again" + std::to_string(run_index) + ".png");
    const CProgramRun run =
        Bake(kObjects[0], "32x16", image, m_folder / ("cache" + std::to_string(run_index)));
    run_index++;
    ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
    EXPECT_EQ(FailedChecks(run), 1) << run.m_err;
    EXPECT_NE(run.m_err.find("1 stored"), std::string::npos) << run.m_err;
    EXPECT_EQ(ReadFileBytes(image), ReadFileBytes(reference));
    EXPECT_EQ(ReadFileBytes(entry), stored) << "the bake puts the entry right";
  }
}

TEST_F(SharedCacheTest, ARunWithALimitThatStoresNothingTrimsTheFolder)
{
  for (const CBakeObject& object : kObjects)
    ASSERT_EQ(Bake(object, "32x16", m_folder / "a.png", m_folder / "cache").m_exit_code, 0);
  ASSERT_EQ(SharedFiles().size(), 3u);
  const CProgramRun run =
      RunVelmora({"--shared-cache", m_shared, "--shared-cache-max", "1", "info", kObjects[0].m_document},
                 {{"VELMORA_CACHE_KEY_FILE", m_key}});
  EXPECT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_TRUE(SharedFiles().empty());
}

TEST_F(SharedCacheTest, AFolderOthersMayWriteAndAKeyFileOthersMayReadAreRefusedInOneLine)
{
  struct CCase
  {
    mode_t m_folder;
    mode_t m_key;
    const char* m_reason;
  };
  const CCase cases[] = {
      {0777, 0600, "others may write it"},          {01777, 0600, "others may write it"},
      {02770, 0644, "others may read or write it"}, {02770, 0604, "others may read or write it"},
      {02770, 0660, "the group may write it"},
  };
  for (const CCase& c : cases)
  {
    chmod(m_shared.c_str(), c.m_folder);
    chmod(m_key.c_str(), c.m_key);
    const CProgramRun run = Bake(kObjects[0], "32x16", m_folder / "a.png", m_folder / "cache");
    EXPECT_EQ(run.m_exit_code, 2) << c.m_reason;
    const std::vector<std::string> lines = Lines(run.m_err);
    ASSERT_EQ(lines.size(), 1u) << run.m_err;
    EXPECT_NE(lines[0].find(c.m_reason), std::string::npos) << lines[0];
    EXPECT_FALSE(fs::exists(m_folder / "a.png"));
  }
  chmod(m_shared.c_str(), 02770);
  chmod(m_key.c_str(), 0640);
  std::ofstream(m_key, std::ios::trunc) << std::string(31, 'k');
  const CProgramRun run = Bake(kObjects[0], "32x16", m_folder / "a.png", m_folder / "cache");
  EXPECT_EQ(run.m_exit_code, 2);
  EXPECT_EQ(run.m_err, "velmora: cannot use the cache key file " + m_key +
                           ": it has 31 bytes, at least 32 are needed\n");
}
} // namespace
