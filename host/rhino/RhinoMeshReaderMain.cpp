// velmora-mesh-reader --read ADDRESS_SPACE_BYTES CPU_SECONDS PATH: the mesh reader process
// that RhinoReadMeshesInChild (host/rhino/RhinoMeshReaderProcess.h) starts. It closes every
// descriptor above stderr, puts itself under the limits it is given, reads PATH with the
// import library and writes the hand-back to stdout. Running out of memory exits with
// RhinoMeshReaderOutOfMemoryExit; anything else the import library does (abort, crash) ends
// the process, which the host reports.

#include "host/rhino/RhinoAssimpImport.h"
#include "host/rhino/RhinoMeshReaderProcess.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
[[noreturn]] void OutOfMemory()
{
  ::_exit(RhinoMeshReaderOutOfMemoryExit);
}

bool Limit(int resource, rlim_t soft, rlim_t hard)
{
  const rlimit limit{soft, hard};
  return ::setrlimit(resource, &limit) == 0;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 5 || std::strcmp(argv[1], "--read") != 0) return 64;
  ::close_range(3, ~0u, 0);
  const rlim_t address_space = std::strtoull(argv[2], nullptr, 10);
  const rlim_t cpu = std::strtoull(argv[3], nullptr, 10);
  // The CPU limit's signal first, a kill one second later; no core files.
  if (address_space == 0 || cpu == 0 || !Limit(RLIMIT_AS, address_space, address_space) ||
      !Limit(RLIMIT_CPU, cpu, cpu + 1) || !Limit(RLIMIT_CORE, 0, 0))
    return 65;
  std::set_new_handler(OutOfMemory);

  const std::vector<unsigned char> handback = RhinoAssimpReadHandback(argv[4]);
  for (std::size_t done = 0; done < handback.size();)
  {
    const ssize_t n = ::write(1, handback.data() + done, handback.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 66;
    done += static_cast<std::size_t>(n);
  }
  // The import library's exit handlers have nothing to give back.
  ::_exit(0);
}
