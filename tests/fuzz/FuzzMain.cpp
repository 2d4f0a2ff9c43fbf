// One libFuzzer program per reader: VELMORA_FUZZ_TARGET names the target (FuzzTargets.h).
// A refusal is an ordinary result; a reader that breaks its own contract aborts the run.

#include "tests/fuzz/FuzzTargets.h"

#include <cstdio>
#include <cstdlib>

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
