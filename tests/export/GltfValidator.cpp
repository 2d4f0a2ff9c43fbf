/*
 * Runs a Node.js script over one glTF file through the shell and turns the JSON it prints into a
 * report. The output is read to its end, then the exit status and the shape of the JSON are
 * checked in that order. A step that fails fills m_error and returns at once, with the counts
 * still at -1.
 */
#include "tests/export/GltfValidator.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace
{
const char* const kInstallLine =
    "install Node.js and the validator with ./scripts/test, or by hand: apt-get install "
    "nodejs npm && (cd " VELMORA_SOURCE_DIR " && npm ci)";

// The path quoted for the shell.
std::string Quoted(const std::string& text)
{
  // Within single quotes the shell takes all but a single quote literally, so each one closes the
  // string, adds an escaped quote and reopens it.
  std::string out = "'";
  for (char c : text)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
} // namespace

CValidatorReport ValidateGltf(const std::string& path)
{
  CValidatorReport report;
  const std::string command = "node " + Quoted(VELMORA_SOURCE_DIR "/tests/export/ValidateGltf.js") + " " +
                              Quoted(VELMORA_SOURCE_DIR "/node_modules") + " " + Quoted(path) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
  {
    report.m_error = "cannot run node; " + std::string(kInstallLine);
    return report;
  }
  std::string output;
  std::array<char, 4096> chunk;
  while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
    output.append(chunk.data(), n);
  const int status = pclose(pipe);
  // A missing node ends up here, not at popen: the shell starts and exits with 127.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
  {
    report.m_error = "the glTF validator did not run (" + output + "); " + kInstallLine;
    return report;
  }
  const nlohmann::json issues = nlohmann::json::parse(output, nullptr, false);
  if (issues.is_discarded() || !issues.is_object())
  {
    report.m_error = "the glTF validator said: " + output;
    return report;
  }
  report.m_errors = issues.value("numErrors", -1);
  report.m_warnings = issues.value("numWarnings", -1);
  report.m_infos = issues.value("numInfos", -1);
  report.m_hints = issues.value("numHints", -1);
  report.m_messages = issues["messages"].dump();
  return report;
}
