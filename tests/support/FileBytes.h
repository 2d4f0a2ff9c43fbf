#pragma once
// A whole file's bytes, for tests that compare or search what a run wrote. Empty when the
// file cannot be read (the comparison that follows then fails and says so).

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadFileBytes(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}
