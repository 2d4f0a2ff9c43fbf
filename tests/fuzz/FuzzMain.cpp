// One libFuzzer program per reader: VELMORA_FUZZ_TARGET names the target (FuzzTargets.h).
// A refusal is an ordinary result; a reader that breaks its own contract aborts the run.

#include "tests/fuzz/FuzzTargets.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>

// The windowing layer loads and unloads its modules beside the program (the visual-style and
// resources modules); unloading instrumented code would pull coverage counters from under the
// fuzzer. Loaded here once with RTLD_NODELETE, they stay mapped.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  std::error_code ec;
  const auto folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  for (const char* module : {"UxTheme.dll", "OrvLibResources.dll"})
    dlopen((folder / module).c_str(), RTLD_NOW | RTLD_NODELETE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const CFuzzTarget* target = VelmoraFindFuzzTarget(VELMORA_FUZZ_TARGET);
  if (!target) std::abort();
  const CFuzzOutcome outcome = target->m_run(data, size);
  if (!outcome.m_bAccepted && (outcome.m_error.empty() || outcome.m_error.find('\n') != std::string::npos))
  {
    std::fprintf(stderr, "%s: a refusal without a one-line reason: \"%s\"\n", VELMORA_FUZZ_TARGET,
                 outcome.m_error.c_str());
    std::abort();
  }
  return 0;
}
