#pragma once
// The readers that take outside input, each as one function of raw bytes: the libFuzzer
// targets (one program each) and the regression suite run the same functions.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// What a reader made of an input: taken, or refused with a one-line reason.
struct CFuzzOutcome
{
  bool m_bAccepted = false;
  std::string m_error;
};

struct CFuzzTarget
{
  const char* m_name; // also the folder of its regression inputs, tests/fuzz/regressions/<name>
  CFuzzOutcome (*m_run)(const std::uint8_t* data, std::size_t size);
};

std::span<const CFuzzTarget> VelmoraFuzzTargets();
// The target named `name`, or null.
const CFuzzTarget* VelmoraFindFuzzTarget(const std::string& name);
