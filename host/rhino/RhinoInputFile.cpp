/*
 * Opens input paths and turns away whatever is not a regular file. The public functions and
 * CRhinoInputFile::Open all go through OpenRegular, which examines the descriptor it has just
 * opened rather than the path, so the file checked is the file read. Open takes size and identity
 * from one fstat, and Read then counts down from that size. Read needs a successful Open before
 * it, and an object that holds a descriptor must not be opened again.
 */
#include "host/rhino/RhinoInputFile.h"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* KindOf(mode_t mode)
{
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

// The open descriptor of the regular file at `path`, or -1 with the reason.
int OpenRegular(const std::string& path, struct stat& info, std::string& reason)
{
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait here and never reach the
  // fstat below. O_NOCTTY keeps a terminal from becoming the controlling terminal of the process.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
  {
    reason = std::strerror(errno);
    return -1;
  }
  if (::fstat(fd, &info) != 0)
  {
    reason = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(info.st_mode))
  {
    reason = std::string("not a regular file (") + KindOf(info.st_mode) + ")";
    ::close(fd);
    return -1;
  }
  return fd;
}

CRhinoFileIdentity IdentityOf(const struct stat& info)
{
  // The time is folded into one count of nanoseconds: 2 s and 5 ns give 2'000'000'005.
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::int64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}
} // namespace

bool RhinoInputFileIdentity(const std::string& path, CRhinoFileIdentity& identity, std::string& reason)
{
  struct stat info;
  const int fd = OpenRegular(path, info, reason);
  if (fd < 0) return false;
  ::close(fd);
  identity = IdentityOf(info);
  return true;
}

bool RhinoCheckInputFile(const std::string& path, std::string& reason, std::vector<unsigned char>* head)
{
  struct stat info;
  const int fd = OpenRegular(path, info, reason);
  if (fd < 0) return false;
  if (head)
  {
    unsigned char bytes[16];
    ssize_t n;
    do
      n = ::read(fd, bytes, sizeof bytes);
    while (n < 0 && errno == EINTR);
    // A failed read leaves `head` empty and the result still true, since only the kind of file
    // decides it.
    head->assign(bytes, bytes + (n > 0 ? n : 0));
  }
  ::close(fd);
  return true;
}

bool RhinoReadInputFile(const std::string& path, std::vector<unsigned char>& bytes,
                        CRhinoFileIdentity& identity, std::string& reason, std::size_t max_bytes)
{
  CRhinoInputFile file;
  if (!file.Open(path, max_bytes, reason)) return false;
  // Filled locally first, so that a failure halfway leaves the caller's `bytes` and `identity`
  // untouched.
  std::vector<unsigned char> read(file.Remaining());
  if (!file.Read(read.data(), read.size(), reason)) return false;
  identity = file.Identity();
  bytes = std::move(read);
  return true;
}

CRhinoInputFile::~CRhinoInputFile()
{
  if (m_fd >= 0) ::close(m_fd);
}

bool CRhinoInputFile::Open(const std::string& path, std::size_t max_bytes, std::string& reason)
{
  assert(m_fd < 0);
  struct stat info;
  const int fd = OpenRegular(path, info, reason);
  if (fd < 0) return false;
  if (static_cast<std::uint64_t>(info.st_size) > max_bytes)
  {
    // The shift turns bytes into whole MiB: a limit of 1 << 30 reads as 1024 MiB.
    reason = "larger than " + std::to_string(max_bytes >> 20) + " MiB";
    ::close(fd);
    return false;
  }
  m_fd = fd;
  m_remaining = static_cast<std::size_t>(info.st_size);
  m_identity = IdentityOf(info);
  return true;
}

bool CRhinoInputFile::Read(unsigned char* to, std::size_t count, std::string& reason)
{
  assert(m_fd >= 0 && count <= m_remaining);
  std::size_t done = 0;
  while (done < count)
  {
    const ssize_t n = ::read(m_fd, to + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the end came before `count` bytes, so errno holds no reason for it.
    if (n <= 0)
    {
      reason = n < 0 ? std::strerror(errno) : "the file shrank while it was read";
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  m_remaining -= count;
  return true;
}
