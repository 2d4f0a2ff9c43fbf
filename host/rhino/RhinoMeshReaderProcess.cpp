/*
 * Runs the mesh reader program as a child and turns its end into meshes or a one-line reason.
 * RhinoReadMeshesInChild spawns it with a pipe as its stdout, and ReadAll collects the bytes up to
 * a limit. The child is then reaped, and EndReason judges its exit status before the bytes are
 * decoded, so output from a child that ended badly is not used. The pipe must be drained before
 * the wait, as a child blocked on a full pipe would never exit.
 */
#include "host/rhino/RhinoMeshReaderProcess.h"

#include "host/rhino/RhinoLimits.h"
#include "host/rhino/RhinoOnDemandModule.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// Closes a descriptor with the object.
struct CDescriptor
{
  // -1 stands for no descriptor; the destructor and Close both skip it.
  int m_fd = -1;
  ~CDescriptor()
  {
    if (m_fd >= 0) ::close(m_fd);
  }
  void Close()
  {
    if (m_fd >= 0) ::close(m_fd);
    // Keeps the destructor from closing the same number again, which by then may belong to another
    // file.
    m_fd = -1;
  }
};

// Spawn settings, released with the object.
struct CSpawnSettings
{
  posix_spawn_file_actions_t m_actions;
  posix_spawnattr_t m_attributes;
  CSpawnSettings()
  {
    posix_spawn_file_actions_init(&m_actions);
    posix_spawnattr_init(&m_attributes);
  }
  ~CSpawnSettings()
  {
    posix_spawn_file_actions_destroy(&m_actions);
    posix_spawnattr_destroy(&m_attributes);
  }
};

// Everything the child writes until it closes the pipe, at most `max_bytes`; false when it
// writes more (the rest is not read) or reading fails.
bool ReadAll(int fd, std::vector<unsigned char>& bytes, std::size_t max_bytes)
{
  constexpr std::size_t kStep = 1 << 20;
  std::size_t used = 0;
  for (;;)
  {
    // Keeps 1 MiB or more of room, doubling once more than that is in use, up to max_bytes + 1.
    // The extra byte reveals an overrun: with a limit of 10 the buffer holds 11, and an 11th byte
    // puts `used` over the limit.
    if (bytes.size() - used < kStep) bytes.resize(std::min(max_bytes + 1, used + std::max(kStep, used)));
    if (used == bytes.size()) return false;
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    if (used > max_bytes) return false;
  }
  bytes.resize(used);
  return true;
}

double CpuSeconds(const rusage& usage)
{
  // User and system time together, which is what RLIMIT_CPU counts.
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Why the child ended as it did, or empty for a clean exit.
std::string EndReason(int status, const rusage& usage)
{
  const int cpu = RhinoLimits::MaxMeshReaderCpuSeconds;
  if (WIFSIGNALED(status))
  {
    const int signal = WTERMSIG(status);
    // SIGXCPU comes at the soft limit and SIGKILL at the hard one a second later. A SIGKILL with
    // less CPU used came from elsewhere and counts as a crash.
    if (signal == SIGXCPU || (signal == SIGKILL && CpuSeconds(usage) >= cpu))
      return "the mesh reader stopped after " + std::to_string(cpu) + " s of CPU";
    return "the mesh reader crashed (signal " + std::to_string(signal) + ")";
  }
  const int code = WEXITSTATUS(status);
  if (code == RhinoMeshReaderOutOfMemoryExit)
    return "the mesh reader ran out of its " + std::to_string(RhinoLimits::MaxMeshReaderBytes >> 30) +
           " GiB limit";
  if (code != 0) return "the mesh reader failed (exit code " + std::to_string(code) + ")";
  return "";
}
} // namespace

bool RhinoReadMeshesInChild(const std::string& path, CRhinoImportedMeshes& out, std::string& reason)
{
  const std::string program = RhinoHostLibraryFolder() + RhinoMeshReaderFile;
  std::error_code error;
  const std::string absolute = std::filesystem::absolute(path, error).string();
  const std::string address_space = std::to_string(RhinoLimits::MaxMeshReaderBytes);
  const std::string cpu = std::to_string(RhinoLimits::MaxMeshReaderCpuSeconds);
  const char* argv[] = {program.c_str(), "--read",         address_space.c_str(),
                        cpu.c_str(),     absolute.c_str(), nullptr};

  // The child's stdout is the pipe; stdin and stderr /dev/null; every other descriptor closed.
  CDescriptor read_end, write_end;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0)
  {
    reason = std::string("cannot start the mesh reader: ") + std::strerror(errno);
    return false;
  }
  read_end.m_fd = ends[0];
  write_end.m_fd = ends[1];
  CSpawnSettings spawn;
  posix_spawn_file_actions_addopen(&spawn.m_actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&spawn.m_actions, write_end.m_fd, 1);
  posix_spawn_file_actions_addopen(&spawn.m_actions, 2, "/dev/null", O_WRONLY, 0);
  // Actions run in the order added, so the pipe is already on descriptor 1 when those from 3 up
  // are closed.
  posix_spawn_file_actions_addclosefrom_np(&spawn.m_actions, 3);
  // The child starts with no signal blocked and these at their default action, whatever the
  // host ignores or blocks.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (const int signal : {SIGPIPE, SIGXCPU, SIGSEGV, SIGABRT, SIGINT, SIGTERM})
    sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&spawn.m_attributes, &none);
  posix_spawnattr_setsigdefault(&spawn.m_attributes, &defaults);
  // Without these flags posix_spawn ignores the mask and the default set above.
  posix_spawnattr_setflags(&spawn.m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  // posix_spawn returns the error number instead of setting errno, hence strerror(failure).
  if (const int failure = ::posix_spawn(&child, program.c_str(), &spawn.m_actions, &spawn.m_attributes,
                                        const_cast<char* const*>(argv), environ);
      failure != 0)
  {
    reason = "cannot start the mesh reader " + program + ": " + std::strerror(failure);
    return false;
  }
  // While the host holds a write end, ReadAll would never see the end of the pipe.
  write_end.Close();

  std::vector<unsigned char> bytes;
  const bool bComplete = ReadAll(read_end.m_fd, bytes, RhinoLimits::MaxMeshHandbackBytes);
  // A child cut off midway may still be computing or writing; killing it keeps the wait below
  // short.
  if (!bComplete) ::kill(child, SIGKILL);
  read_end.Close();
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR)
  {
  }

  const std::string ended = EndReason(status, usage);
  // A SIGKILL after an incomplete read is taken as the one sent above, so it falls through to the
  // size message instead of being called a crash.
  if (!ended.empty() && !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && !bComplete))
  {
    reason = ended;
    return false;
  }
  if (!bComplete)
  {
    reason = "the mesh reader handed back more than " +
             std::to_string(RhinoLimits::MaxMeshHandbackBytes >> 30) + " GiB";
    return false;
  }
  bool bRefusal = false;
  if (!RhinoReadMeshHandback(bytes.data(), bytes.size(), out, bRefusal, reason))
  {
    // A refusal is already a full sentence; other reasons are worded to follow "handed back a".
    if (!bRefusal) reason = "the mesh reader handed back a " + reason;
    return false;
  }
  return true;
}
