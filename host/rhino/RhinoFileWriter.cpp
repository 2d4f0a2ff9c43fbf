#include "host/rhino/RhinoFileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>

namespace
{
// Links followed before a chain counts as a loop, as the system's own limit.
constexpr int kMaxLinks = 40;

// What the name of a temporary file carries after the name of the file it will replace.
constexpr const char* kTemporaryMarker = ".velmora-tmp-";
// What writers of earlier versions put there.
constexpr const char* kEarlierTemporaryMarker = ".tmp-";
// A temporary file untouched for this long is a dead writer's, whatever its pid now names.
constexpr time_t kStaleSeconds = 3600;

// A name beside `path` that no other writer picks: pid, a counter and a random number.
std::string TemporaryName(const std::string& path)
{
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  return path + kTemporaryMarker + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(salt);
}

// Reads the digits at `at` in `text` (at least one, at most 18) into `value`, moving `at` past them.
bool ReadNumber(const std::string& text, std::size_t& at, long long& value)
{
  const std::size_t start = at;
  value = 0;
  while (at < text.size() && at - start < 18 && text[at] >= '0' && text[at] <= '9')
    value = value * 10 + (text[at++] - '0');
  return at > start && (at == text.size() || text[at] < '0' || text[at] > '9');
}

// The writer's pid when `name` is a temporary file's name, "FILE" + `marker` + "PID-N-SALT", whose
// FILE is `file` (any FILE when `file` is empty); else 0.
long long TemporaryWriter(const std::string& name, const std::string& file, const char* marker)
{
  const std::size_t at = file.empty() ? name.rfind(marker) : file.size();
  if (at == std::string::npos || at == 0 || name.compare(0, file.size(), file) != 0 ||
      name.compare(at, std::strlen(marker), marker) != 0)
    return 0;
  std::size_t next = at + std::strlen(marker);
  long long pid = 0, number = 0;
  for (int field = 0; field < 3; field++)
  {
    if (field > 0 && (next >= name.size() || name[next++] != '-')) return 0;
    if (!ReadNumber(name, next, field == 0 ? pid : number)) return 0;
  }
  return next == name.size() && pid > 0 && pid <= INT_MAX ? pid : 0;
}

// Whether the process `pid` is alive (also when it is another user's).
bool ProcessAlive(long long pid)
{
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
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

// Through a temporary file beside `path`, renamed over it; with bSweep a dead writer's
// leftovers of `path` go first.
int WriteReplacing(const std::string& path, const void* data, std::size_t size, bool bSweep)
{
  if (bSweep)
  {
    const std::filesystem::path place(path);
    const std::string folder = place.parent_path().string();
    RhinoRemoveDeadWritersFiles(folder.empty() ? "." : folder, place.filename().string());
  }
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

int RhinoRemoveDeadWritersFiles(const std::string& folder, const std::string& file)
{
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  const time_t now = time(nullptr);
  int removed = 0;
  while (const dirent* entry = readdir(dir))
  {
    const std::string name = entry->d_name;
    long long pid = TemporaryWriter(name, file, kTemporaryMarker);
    if (pid == 0) pid = TemporaryWriter(name, file, kEarlierTemporaryMarker);
    struct stat st;
    if (pid == 0 || fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode) || st.st_uid != geteuid())
      continue;
    if ((ProcessAlive(pid) && now - st.st_mtime < kStaleSeconds) ||
        unlinkat(dirfd(dir), name.c_str(), 0) != 0)
      continue;
    removed++;
  }
  closedir(dir);
  return removed;
}

std::string RhinoWrittenFile(const std::string& path)
{
  std::string target = path;
  int code = 0;
  return FollowLinks(target, code) ? target : path;
}

bool RhinoCanWriteFile(const std::string& path, std::string& error)
{
  auto fail = [&](int code)
  {
    error = "cannot write " + path + ": " + std::strerror(code);
    return false;
  };
  if (path.empty()) return fail(ENOENT);
  std::string target = path;
  int code = 0;
  if (!FollowLinks(target, code)) return fail(code);
  struct stat st;
  if (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fail(EISDIR);
  if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return access(target.c_str(), W_OK) == 0 || fail(errno);
  // The temporary file is made in the folder.
  std::string folder = std::filesystem::path(target).parent_path().string();
  if (folder.empty()) folder = ".";
  if (stat(folder.c_str(), &st) != 0) return fail(errno);
  if (!S_ISDIR(st.st_mode)) return fail(ENOTDIR);
  return access(folder.c_str(), W_OK | X_OK) == 0 || fail(errno);
}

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
    code = WriteReplacing(target, data, size, bFollowLinks);
  return code == 0 || fail(code);
}
