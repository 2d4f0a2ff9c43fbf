// Every stored regression input that the program can open, run by the built program through
// the verbs that read it, under an address space of 3.5 GiB and a CPU-time limit: each must
// finish (exit 0) or be refused in one line (exit 2), never die of a signal.

#include "tests/app/ProgramRunner.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const fs::path kRegressions = fs::path(VELMORA_SOURCE_DIR) / "tests" / "fuzz" / "regressions";

// Under AddressSanitizer, whose shadow takes terabytes of address space, the memory limit is
// the sanitizer's own limit on resident memory, and its slower code gets more CPU time.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif
constexpr std::uint64_t kMemoryMiB = 3584;
const CProgramLimits kLimits{kSanitized ? 0 : kMemoryMiB << 20, kSanitized ? 240u : 60u, 300};

std::vector<std::pair<std::string, std::string>> Environment(const CTestFolder& folder)
{
  std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  asan += (asan.empty() ? "" : ":") + std::string("hard_rss_limit_mb=") + std::to_string(kMemoryMiB);
  return {{"VELMORA_CACHE_DIR", folder / "cache"}, {"ASAN_OPTIONS", asan}};
}

// How the program takes a folder's inputs: as documents, or as mesh files named by a
// document made for each.
enum class CInputKind
{
  document,
  mesh,
};

struct CRegressionFolder
{
  const char* m_name;
  CInputKind m_kind;
};

// The folders of inputs the program reads (a folder not there adds none); a new one joins here.
constexpr CRegressionFolder kFolders[] = {
    {"document", CInputKind::document}, {"mesh", CInputKind::mesh}, {"obj", CInputKind::mesh},
    {"gltf", CInputKind::mesh},         {"glb", CInputKind::mesh},  {"assimp", CInputKind::mesh},
};

// A document of one mesh object naming `mesh`, written into `folder`.
std::string DocumentNaming(const fs::path& mesh, const CTestFolder& folder)
{
  const nlohmann::json doc = {
      {"format", "velmora"},
      {"version", 1},
      {"objects", {{{"kind", "mesh"}, {"geometry", {{"file", fs::absolute(mesh).string()}}}}}}};
  const std::string path = folder / "mesh.velmora";
  std::ofstream(path) << doc.dump();
  return path;
}

// The verbs each input goes through, with their outputs in `folder`.
std::vector<std::vector<std::string>> Runs(const std::string& doc, const CTestFolder& folder)
{
  return {{"info", doc},
          {"render", doc, "--image", folder / "render.png"},
          {"export", doc, "--out", folder / "export.glb", "--bake-missing"}};
}

// Exit 0, or exit 2 whose last line is the program's one-line refusal.
void ExpectFinishedOrRefused(const CProgramRun& run, const std::string& what)
{
  EXPECT_TRUE(run.m_exit_code == 0 || run.m_exit_code == 2) << what << ": exit " << run.m_exit_code << "\n"
                                                            << run.m_err;
  if (run.m_exit_code != 2) return;
  const std::vector<std::string> lines = Lines(run.m_err);
  ASSERT_FALSE(lines.empty()) << what;
  EXPECT_EQ(lines.back().rfind("velmora: ", 0), 0u) << what << ": " << lines.back();
}
} // namespace

TEST(RegressionLimits, EveryInputFinishesOrIsRefusedWithinTheLimits)
{
  int inputs = 0;
  for (const CRegressionFolder& row : kFolders)
  {
    const fs::path folder = kRegressions / row.m_name;
    if (!fs::exists(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder))
    {
      const CTestFolder work;
      const std::string doc =
          row.m_kind == CInputKind::document ? entry.path().string() : DocumentNaming(entry.path(), work);
      for (const std::vector<std::string>& args : Runs(doc, work))
        ExpectFinishedOrRefused(RunVelmora(args, Environment(work), {}, kLimits),
                                args[0] + " " + entry.path().string());
      inputs++;
    }
  }
  EXPECT_GT(inputs, 0);
}

// The thread library sizes its tables by the count asked for: 13 GB for this one.
TEST(RegressionLimits, AHugeThreadCountRunsOnTheCores)
{
  const CTestFolder work;
  const std::string doc = DocumentNaming(kRegressions / "mesh" / "ply-60000-faces-4-bytes-each.ply", work);
  const CProgramRun run =
      RunVelmora({"--threads", "100000000", "render", doc, "--image", work / "render.png", "--size", "64x48"},
                 Environment(work), {}, kLimits);
  EXPECT_EQ(run.m_exit_code, 0) << run.m_err;
}
