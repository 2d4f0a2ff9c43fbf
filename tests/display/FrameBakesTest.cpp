// The bakes of one frame made side by side: a render of a document whose objects need
// display bakes (two of them sharing one cache entry, two textures that cannot be read)
// gives, on one thread and on many, the same picture, the same cache entries byte for byte,
// the same bake count and the same warnings in the same order; so does a frame whose
// bakes cannot be stored or cannot be made. The user interface hears every report from the
// frame's own thread.

#include "display/VelmoraConduit.h"
#include "host/rdk/CRhRdkTextureCache.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDisplayPipeline.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/IRhinoUserInterface.h"
#include "plugin/BakingSettings.h"
#include "tests/app/ProgramRunner.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Nine planes side by side, seen from above ("Top"): planar-mapped textures (one object
// twice at the same place, so that both bakes have one key), a bitmap and bumps on two
// mapping channels, a decal, a rendering-kit checker at the world point, two planar-mapped
// textures whose files are missing, and environment textures on two channels: nine bakes
// and one served by the first one's cache entry.
const std::string kDocument = VELMORA_TEST_DATA "/frame.velmora";
constexpr int kManyThreads = 7;

// The cache folder's regular files by name, with their bytes.
std::map<std::string, std::string> CacheFiles(const std::filesystem::path& folder)
{
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFileBytes(entry.path());
  return files;
}

class FrameBakesProgramTest : public ::testing::Test
{
protected:
  struct CRender
  {
    CProgramRun m_run;
    std::string m_image; // the picture's bytes
  };
  // `velmora render` of the document on `threads` threads with the cache in `cache`.
  CRender Render(int threads, const std::string& cache)
  {
    const std::string image = m_dir / "picture.png";
    CRender render;
    render.m_run = RunVelmora({"--threads", std::to_string(threads), "render", kDocument, "--view", "Top",
                               "--size", "480x64", "--image", image},
                              {{"VELMORA_CACHE_DIR", cache}});
    render.m_image = ReadFileBytes(image);
    std::filesystem::remove(image);
    return render;
  }

  static void ExpectSame(const CRender& one, const CRender& many)
  {
    EXPECT_EQ(one.m_run.m_exit_code, 0) << one.m_run.m_err;
    EXPECT_EQ(many.m_run.m_exit_code, one.m_run.m_exit_code);
    EXPECT_EQ(many.m_run.m_out, one.m_run.m_out);
    EXPECT_EQ(many.m_run.m_err, one.m_run.m_err);
    EXPECT_FALSE(one.m_image.empty());
    EXPECT_TRUE(many.m_image == one.m_image) << "the pictures differ";
  }

  CTestFolder m_dir;
};

TEST_F(FrameBakesProgramTest, OneThreadAndManyGiveThePictureCacheCountAndWarningsOfBakesInTurn)
{
  const std::string one_cache = m_dir / "one", many_cache = m_dir / "many";
  const CRender one = Render(1, one_cache);
  const CRender many = Render(kManyThreads, many_cache);
  ExpectSame(one, many);
  EXPECT_NE(one.m_run.m_out.find("(9 textures baked)"), std::string::npos) << one.m_run.m_out;
  EXPECT_EQ(Lines(one.m_run.m_err),
            (std::vector<std::string>{"warning: cannot read " VELMORA_TEST_DATA
                                      "/images/missing-a.png: No such file or directory",
                                      "warning: cannot read " VELMORA_TEST_DATA
                                      "/images/missing-b.png: No such file or directory"}));
  const auto entries = CacheFiles(one_cache);
  EXPECT_EQ(entries.size(), 9u);
  EXPECT_TRUE(CacheFiles(many_cache) == entries) << "the cache entries differ";

  // The next frame finds everything in the cache, on many threads too.
  const CRender again = Render(kManyThreads, many_cache);
  EXPECT_EQ(again.m_run.m_exit_code, 0) << again.m_run.m_err;
  EXPECT_NE(again.m_run.m_out.find("(0 textures baked)"), std::string::npos) << again.m_run.m_out;
  EXPECT_TRUE(again.m_image == one.m_image);
  EXPECT_TRUE(CacheFiles(many_cache) == entries);
}

TEST_F(FrameBakesProgramTest, BakesThatCannotBeStoredAreToldAsInTurnAndTheSharedOneIsBakedAgain)
{
  // A folder in the place of every entry: each store fails with a reason that names its
  // entry, and only the first reason in frame order is told.
  const std::string fresh = m_dir / "fresh";
  ASSERT_EQ(Render(1, fresh).m_run.m_exit_code, 0);
  std::vector<CRender> renders;
  const std::filesystem::path blocked = m_dir / "blocked"; // one name: the warning names it
  for (const int threads : {1, kManyThreads})
  {
    std::filesystem::remove_all(blocked);
    std::filesystem::create_directory(blocked);
    std::filesystem::permissions(blocked, std::filesystem::perms::owner_all);
    for (const auto& [name, bytes] : CacheFiles(fresh))
      std::filesystem::create_directory(blocked / name);
    renders.push_back(Render(threads, blocked));
  }
  ExpectSame(renders[0], renders[1]);
  EXPECT_NE(renders[0].m_run.m_out.find("(10 textures baked)"), std::string::npos) << renders[0].m_run.m_out;
  const std::vector<std::string> lines = Lines(renders[0].m_run.m_err);
  ASSERT_EQ(lines.size(), 3u) << renders[0].m_run.m_err;
  EXPECT_NE(lines[0].find("(baking goes on without the texture cache)"), std::string::npos) << lines[0];
}

// The host's user interface for one frame: the lines printed and the progress meter's
// calls, with the threads they came from.
class CRecordingUserInterface : public CRhinoDefaultUserInterface
{
public:
  CRecordingUserInterface() { RhinoApp().SetUserInterface(this); }
  ~CRecordingUserInterface() override { RhinoApp().SetUserInterface(nullptr); }

  void ProgressStart(int lower, int upper, const wchar_t*) override
  {
    Call("start " + std::to_string(lower) + " " + std::to_string(upper));
  }
  void ProgressPos(int pos) override
  {
    Call("");
    m_positions.push_back(pos);
  }
  void ProgressEnd() override { Call("end"); }
  void Print(const wchar_t* line) override { Call(ON_wString(line).ToUtf8()); }

  std::vector<std::string> m_calls; // every call but the positions
  std::vector<int> m_positions;
  std::vector<std::thread::id> m_threads;

private:
  void Call(const std::string& what)
  {
    m_threads.push_back(std::this_thread::get_id());
    if (!what.empty()) m_calls.push_back(what);
  }
};

// A conduit of another plug-in that sets up the display attributes before ours: it clears
// the display-material flag of every second object it sees, so that ours bakes nothing there.
class CFlagClearingConduit : public CRhinoDisplayConduit
{
public:
  CFlagClearingConduit() : CRhinoDisplayConduit(CSupportChannels::SC_SETUPDISPLAYATTRIBUTES) {}
  bool ExecConduit(CRhinoDisplayPipeline&, unsigned int, bool&) override
  {
    if (m_pDisplayAttrs && m_seen++ % 2 == 0) m_pDisplayAttrs->m_bDisplayMaterial = false;
    return true;
  }

private:
  int m_seen = 0;
};

class FrameBakesTest : public ::testing::Test
{
protected:
  ~FrameBakesTest() override
  {
    CBakingSettings().SetTextureWidth(256);
    CBakingSettings().SetTextureHeight(256);
  }

  struct CFrame
  {
    std::vector<unsigned char> m_pixels;
    std::vector<std::string> m_calls;
    std::vector<int> m_positions;
    bool m_bOneThread = true;                     // every user-interface call came from the frame's thread
    int m_bakes = 0;                              // bakes drawn (not served by the cache)
    std::map<std::string, std::string> m_entries; // the cache's, after the frame
  };
  // One frame of the document, read anew, on `threads` threads with a cache of its own, the
  // display bakes at `size` x `size`; with `bClearing`, behind a CFlagClearingConduit.
  CFrame Draw(int threads, int size, bool bClearing = false)
  {
    const std::filesystem::path cache =
        m_dir / ("cache-" + std::to_string(threads) + (bClearing ? "-c" : ""));
    setenv("VELMORA_CACHE_DIR", cache.c_str(), 1);
    CBakingSettings().SetTextureWidth(size);
    CBakingSettings().SetTextureHeight(size);
    std::string error;
    const std::unique_ptr<CRhinoDoc> doc = CRhinoDocumentFile::Read(kDocument, error);
    EXPECT_TRUE(doc) << error;
    CFrame frame;
    if (!doc) return frame;
    CRhinoViewport viewport;
    EXPECT_TRUE(CRhinoDisplayPipeline::SetupViewport(*doc, L"Top", 240, 32, viewport, error)) << error;
    RhinoApp().ClearWarnings();
    CRecordingUserInterface ui;
    CFlagClearingConduit clearing;
    if (bClearing) clearing.Enable();
    CVelmoraConduit conduit;
    conduit.Enable();
    CRhinoDib dib;
    const std::thread::id frame_thread = std::this_thread::get_id();
    const int bakes_before = CRhRdkTextureCache::BakeCount();
    tbb::task_arena(threads).execute(
        [&] { EXPECT_TRUE(CRhinoDisplayPipeline(*doc).DrawFrame(viewport, dib, error)); });
    frame.m_bakes = CRhRdkTextureCache::BakeCount() - bakes_before;
    conduit.Disable();
    clearing.Disable();
    if (std::filesystem::exists(cache)) frame.m_entries = CacheFiles(cache);
    for (int y = 0; y < dib.Height(); y++)
      frame.m_pixels.insert(frame.m_pixels.end(), dib.Row(y), dib.Row(y) + 3 * dib.Width());
    frame.m_calls = ui.m_calls;
    frame.m_positions = ui.m_positions;
    for (const std::thread::id& thread : ui.m_threads)
      frame.m_bOneThread = frame.m_bOneThread && thread == frame_thread;
    return frame;
  }

  CTestFolder m_dir;
};

TEST_F(FrameBakesTest, OneThreadAndManyDrawAndReportAlike)
{
  // 70000 pixels a side cannot be made: every bake fails, and its object keeps its textures.
  for (const int size : {64, 70000})
  {
    const CFrame one = Draw(1, size);
    const CFrame many = Draw(kManyThreads, size);
    EXPECT_FALSE(one.m_pixels.empty());
    EXPECT_TRUE(many.m_pixels == one.m_pixels) << size;
    EXPECT_TRUE(many.m_bOneThread) << size;
    std::vector<std::string> lines;
    for (const std::string& call : one.m_calls)
      if (call.starts_with("warning:")) lines.push_back(call);
    std::vector<std::string> many_lines;
    for (const std::string& call : many.m_calls)
      if (call.starts_with("warning:")) many_lines.push_back(call);
    EXPECT_EQ(many_lines, lines) << size;
    // The missing images are told by the bakes, or, when no bake could be made, by the
    // pipeline drawing the objects' own textures after the failures' one reason.
    ASSERT_EQ(lines.size(), size == 64 ? 2u : 3u) << size;
    EXPECT_NE(lines.front().find(size == 64 ? "missing-a.png" : "70000x70000"), std::string::npos)
        << lines.front();
  }
}

TEST_F(FrameBakesTest, BehindAConduitThatClearsTheFlagManyThreadsMakeTheBakesOfOne)
{
  const CFrame one = Draw(1, 64, true);
  const CFrame many = Draw(kManyThreads, 64, true);
  EXPECT_GT(one.m_bakes, 0);
  EXPECT_LT(one.m_bakes, Draw(1, 64).m_bakes); // the clearing conduit left some out
  EXPECT_EQ(many.m_bakes, one.m_bakes);
  EXPECT_EQ(many.m_entries.size(), one.m_entries.size());
  EXPECT_TRUE(many.m_entries == one.m_entries) << "the cache entries differ";
  EXPECT_TRUE(many.m_pixels == one.m_pixels) << "the pictures differ";
  EXPECT_EQ(many.m_calls, one.m_calls);
}

TEST_F(FrameBakesTest, TheBakesOfAFrameMoveOneMeter)
{
  const CFrame many = Draw(kManyThreads, 64);
  // Nine bakes draw 64 rows each; the shared entry's second bake, served by the cache,
  // counts its rows at once.
  std::vector<std::string> meter;
  for (const std::string& call : many.m_calls)
    if (!call.starts_with("warning:")) meter.push_back(call);
  EXPECT_EQ(meter, (std::vector<std::string>{"start 0 640", "end"}));
  ASSERT_FALSE(many.m_positions.empty());
  EXPECT_TRUE(std::is_sorted(many.m_positions.begin(), many.m_positions.end()));
  EXPECT_EQ(many.m_positions.back(), 640);
}
} // namespace
