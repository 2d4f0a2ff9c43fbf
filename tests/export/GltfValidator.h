#pragma once
// The Khronos glTF validator (npm package gltf-validator, run with Node.js) for the tests.
// When Node.js or the package cannot be found, the report's m_error says so with the line
// that installs them: the tests fail then rather than skip.

#include <string>

struct CValidatorReport
{
  std::string m_error; // empty when the validator ran
  int m_errors = -1, m_warnings = -1, m_infos = -1, m_hints = -1;
  std::string m_messages; // the validator's messages as JSON
};

// Validates the .glb or .gltf (with its side files) at `path`.
CValidatorReport ValidateGltf(const std::string& path);
