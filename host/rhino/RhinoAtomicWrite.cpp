/*
 * Replaces a file in one step by writing a temporary sibling and renaming it over the target.
 * RhinoWriteFileAtomic rejects an empty path or a directory before creating anything, then writes
 * through WriteAll, syncs, closes and renames. Each step runs only if the earlier ones succeeded,
 * except that the descriptor is closed either way.
 */
#include "host/rhino/RhinoAtomicWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

namespace
{
// A name beside `path` that no other writer picks: pid, a counter and a random number.
std::string TemporaryName(const std::string& path)
{
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  return path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(salt);
}

// A write may take fewer bytes than asked, so the loop advances by the count returned. A call
// interrupted by a signal is retried; size 0 succeeds without a write.
bool WriteAll(int fd, const unsigned char* data, std::size_t size)
{
  while (size > 0)
  {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}
} // namespace

bool RhinoWriteFileAtomic(const std::string& path, const void* data, std::size_t size, std::string& error)
{
  auto fail = [&](int code)
  {
    error = "cannot write " + path + ": " + std::strerror(code);
    return false;
  };
  if (path.empty()) return fail(ENOENT);
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return fail(EISDIR);

  const std::string temporary = TemporaryName(path);
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return fail(errno);

  struct stat existing;
  // The umask trims the mode given to open, so the replaced file's permission bits are set
  // explicitly.
  if (stat(path.c_str(), &existing) == 0) fchmod(fd, existing.st_mode & 07777);
  bool ok = WriteAll(fd, static_cast<const unsigned char*>(data), size) && fsync(fd) == 0;
  // Saved before close and unlink, which may overwrite errno; it has meaning only when ok is
  // false.
  int code = errno;
  if (close(fd) != 0 && ok)
  {
    ok = false;
    code = errno;
  }
  if (ok && rename(temporary.c_str(), path.c_str()) != 0)
  {
    ok = false;
    code = errno;
  }
  if (!ok)
  {
    unlink(temporary.c_str());
    return fail(code);
  }
  return true;
}
