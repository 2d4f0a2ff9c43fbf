#include "host/rhino/RhinoFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <random>

namespace
{
// Links followed before a chain counts as a loop, as the system's own limit.
constexpr int kMaxLinks = 40;

// A name beside `path` that no other writer picks: pid, a counter and a random number.
std::string TemporaryName(const std::string& path)
{
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  return path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(salt);
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size)
{
  while (size > 0)
  {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0)
    {
      errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The last target of the chain of links starting at `path` (`path` itself when it is no
// link); errno's code in `code` for a loop or an unreadable link.
bool FollowLinks(std::string& path, int& code)
{
  for (int hops = 0; hops <= kMaxLinks; hops++)
  {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0)
    {
      code = errno;
      return false;
    }
    target[n] = '\0';
    const std::filesystem::path next(target);
    path = next.is_absolute() ? next.string() : (std::filesystem::path(path).parent_path() / next).string();
  }
  code = ELOOP;
  return false;
}

// Straight through, for what is not a regular file.
int WriteThrough(const std::string& path, const void* data, std::size_t size)
{
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  int code = 0;
  if (!WriteAll(fd, static_cast<const unsigned char*>(data), size)) code = errno;
  if (close(fd) != 0 && code == 0) code = errno;
  return code;
}

// Through a temporary file beside `path`, renamed over it.
int WriteReplacing(const std::string& path, const void* data, std::size_t size)
{
  const std::string temporary = TemporaryName(path);
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return errno;
  struct stat existing;
  if (lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) fchmod(fd, existing.st_mode & 07777);
  int code = 0;
  if (!WriteAll(fd, static_cast<const unsigned char*>(data), size) || fsync(fd) != 0) code = errno;
  if (close(fd) != 0 && code == 0) code = errno;
  if (code == 0 && rename(temporary.c_str(), path.c_str()) != 0) code = errno;
  if (code != 0) unlink(temporary.c_str());
  return code;
}
} // namespace

bool RhinoWriteFile(const std::string& path, const void* data, std::size_t size, std::string& error,
                    bool bFollowLinks)
{
  auto fail = [&](int code)
  {
    error = "cannot write " + path + ": " + std::strerror(code);
    return false;
  };
  if (path.empty()) return fail(ENOENT);
  std::string target = path;
  int code = 0;
  if (bFollowLinks && !FollowLinks(target, code)) return fail(code);

  struct stat st;
  const bool bExists = (bFollowLinks ? stat(target.c_str(), &st) : lstat(target.c_str(), &st)) == 0;
  if (bExists && S_ISDIR(st.st_mode)) return fail(EISDIR);
  if (bExists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
    code = WriteThrough(target, data, size);
  else
    code = WriteReplacing(target, data, size);
  return code == 0 || fail(code);
}
