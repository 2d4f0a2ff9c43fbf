// The one file writer: what it does with each kind of path, and that it reports what a
// device refuses.

#include "host/rhino/RhinoFileWriter.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace
{
// Hands the text to the writer as a pointer and a length, the form in which it takes its bytes.
// With bFollow left at true a link in the path leads to its target; the one call that passes false
// has the link itself replaced. The tests reuse a single error string over several calls and check
// it right after a call that must fail.
bool Write(const std::string& path, const std::string& text, std::string& error, bool bFollow = true)
{
  return RhinoWriteFile(path, text.data(), text.size(), error, bFollow);
}
} // namespace

TEST(FileWriter, LinksAreFollowedAndTheirTargetsReplaced)
{
  CTestFolder folder;
  std::ofstream(folder / "target.png") << "old";
  fs::create_symlink("target.png", folder / "link.png");
  // The first link holds a relative target, which counts from the link's own folder and not from
  // the working directory; this one holds a full path. A write to chain.png therefore has to
  // resolve both kinds on its way to target.png.
  fs::create_symlink(folder / "link.png", folder / "chain.png");
  // new.png does not exist yet, so the write through this link has to create the target rather
  // than report a missing file.
  fs::create_symlink("new.png", folder / "dangling.png");
  std::string error;
  ASSERT_TRUE(Write(folder / "chain.png", "one", error)) << error;
  EXPECT_EQ(ReadFileBytes(folder / "target.png"), "one");
  EXPECT_TRUE(fs::is_symlink(folder / "link.png"));
  EXPECT_TRUE(fs::is_symlink(folder / "chain.png"));
  ASSERT_TRUE(Write(folder / "dangling.png", "two", error)) << error;
  EXPECT_EQ(ReadFileBytes(folder / "new.png"), "two");
  EXPECT_TRUE(fs::is_symlink(folder / "dangling.png"));
  // Left alone where links must not be followed: the link itself is replaced.
  ASSERT_TRUE(Write(folder / "link.png", "three", error, false)) << error;
  EXPECT_FALSE(fs::is_symlink(folder / "link.png"));
  // Still the text of the first write: "three" went to the place of the link and not through it.
  EXPECT_EQ(ReadFileBytes(folder / "target.png"), "one");
  // A loop is an error that names the path.
  fs::create_symlink("loop-b", folder / "loop-a");
  // Closes the loop: the target of loop-a is now itself a link back to loop-a, so following them
  // never reaches a file.
  fs::create_symlink("loop-a", folder / "loop-b");
  EXPECT_FALSE(Write(folder / "loop-a", "x", error));
  EXPECT_EQ(error, "cannot write " + (folder / "loop-a") + ": Too many levels of symbolic links");
}

TEST(FileWriter, DevicesAreWrittenThroughAndTheirErrorsReported)
{
  std::string error;
  EXPECT_TRUE(Write("/dev/null", "bytes", error)) << error;
  EXPECT_FALSE(Write("/dev/full", "bytes", error));
  EXPECT_EQ(error, "cannot write /dev/full: No space left on device");
  struct stat st;
  ASSERT_EQ(stat("/dev/full", &st), 0);
  // A writer that renamed a finished temporary file over its path would leave a regular file here,
  // which a run as root could do to the real device node.
  EXPECT_TRUE(S_ISCHR(st.st_mode)); // still the device
}

TEST(FileWriter, AFifoGetsTheBytesInPlace)
{
  CTestFolder folder;
  const std::string fifo = folder / "pipe.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // The reader needs a thread of its own because a FIFO passes bytes between two open ends: a
  // blocking open for writing waits until someone opens it for reading.
  std::thread reader([&] { received = ReadFileBytes(fifo); });
  std::string error;
  EXPECT_TRUE(Write(fifo, "through the pipe", error)) << error;
  // The join comes before the comparison because the thread assigns the string; until then both
  // threads could touch it.
  reader.join();
  EXPECT_EQ(received, "through the pipe");
  struct stat st;
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(fs::directory_iterator(folder.Path())->path(), fifo); // no temporary file left
}

TEST(FileWriter, FoldersAndEmptyNamesAreRefused)
{
  CTestFolder folder;
  std::string error;
  EXPECT_FALSE(Write(folder.Path().string(), "x", error));
  EXPECT_EQ(error, "cannot write " + folder.Path().string() + ": Is a directory");
  EXPECT_FALSE(Write("", "x", error));
  // The empty path leaves nothing between "write " and the colon, hence the two spaces' worth of
  // gap in the message.
  EXPECT_EQ(error, "cannot write : No such file or directory");
}

TEST(FileWriter, AWriteRemovesTheTemporaryFilesAKilledWriterOfItsFileLeft)
{
  CTestFolder folder;
  const pid_t dead = fork();
  // The child leaves with _exit so that it runs none of the test program's exit handlers and
  // flushes no copied output buffers.
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  // Reaping the child matters: until it is waited for, it stays as a zombie and its pid still
  // counts as in use.
  waitpid(dead, nullptr, 0);
  const std::string gone = std::to_string(dead), alive = std::to_string(getpid());
  // Each row is a file put beside big.png and whether one write of big.png must remove it. The
  // rows differ from the first in one respect or two: the pid, the file name in front, the marker,
  // or extra characters at the end.
  const struct
  {
    std::string m_name;
    bool m_bRemoved;
  } files[] = {
      {"big.png.velmora-tmp-" + gone + "-1-77", true},
      {"big.png.velmora-tmp-" + alive + "-1-77", false},  // a write still going on
      {"other.png.velmora-tmp-" + gone + "-1-77", false}, // another file's
      {"big.png.tmp-" + gone + "-1-77", true},            // as earlier versions named them
      {"big.png.part-" + gone + "-1-77", false},
      {"big.png.velmora-tmp-" + gone + "-1-77x", false},
      {"big.png.velmora-tmp-" + alive + "-2-77 old", false},
  };
  for (const auto& file : files)
    std::ofstream(folder / file.m_name) << "partial";
  // Untouched for more than an hour: a dead writer's, whatever process has its pid now.
  const std::string stale = "big.png.velmora-tmp-" + alive + "-3-77";
  std::ofstream(folder / stale) << "partial";
  // Set after the stream has closed, since writing the contents would bring the time back to now.
  // Two hours is past the one-hour limit, so the file goes although its pid is that of this
  // running test.
  fs::last_write_time(folder / stale, fs::file_time_type::clock::now() - std::chrono::hours(2));

  std::string error;
  ASSERT_TRUE(Write(folder / "big.png", "image", error)) << error;
  for (const auto& file : files)
    EXPECT_EQ(fs::exists(folder / file.m_name), !file.m_bRemoved) << file.m_name;
  EXPECT_FALSE(fs::exists(folder / stale));
  EXPECT_EQ(ReadFileBytes(folder / "big.png"), "image");
}

TEST(FileWriter, CanWriteTellsWhatAWriteWouldMeetWithoutWriting)
{
  CTestFolder folder;
  std::ofstream(folder / "file") << "x";
  // The link can be made, but its target lies in a folder that does not exist, so the check has to
  // look beyond the link to find the reason.
  fs::create_symlink("missing/a.png", folder / "dangling");
  const struct
  {
    std::string m_path;
    std::string m_reason; // empty: writable
  } cases[] = {
      {folder / "new.png", ""},
      {folder / "file", ""},
      {"/dev/null", ""},
      {folder.Path().string(), "Is a directory"},
      {folder / "missing/a.png", "No such file or directory"},
      {folder / "file/a.png", "Not a directory"},
      {folder / "dangling", "No such file or directory"},
      {"", "No such file or directory"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.m_path);
    std::string error;
    EXPECT_EQ(RhinoCanWriteFile(c.m_path, error), c.m_reason.empty());
    // A writable path must also leave the error empty, not just return true.
    EXPECT_EQ(error, c.m_reason.empty() ? "" : "cannot write " + c.m_path + ": " + c.m_reason);
  }
  EXPECT_FALSE(fs::exists(folder / "new.png"));
  // Root may write to a folder whatever its mode says, so the refusal can be tested only as
  // another user.
  if (geteuid() != 0)
  {
    fs::create_directory(folder / "locked");
    // Read and execute without write: the folder can be entered and listed, but no file can be
    // added to it.
    fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    std::string error;
    EXPECT_FALSE(RhinoCanWriteFile(folder / "locked/a.png", error));
    EXPECT_EQ(error, "cannot write " + (folder / "locked/a.png") + ": Permission denied");
    fs::permissions(folder / "locked", fs::perms::owner_all);
  }
}
