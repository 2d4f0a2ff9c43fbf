/*
 * Runs LoadPage.js under node and turns the JSON it prints into a CPageLoad. A test asks
 * NoChromium first so that it can skip; LoadPage puts a failed run in m_error, which ExpectLoaded
 * checks before the page's own results.
 */
#include "tests/export/BrowserPage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

std::string NoChromium()
{
  if (std::system("command -v chromium >/dev/null 2>&1") == 0) return "";
  return "chromium is not on PATH; install it with ./scripts/test, or by hand: apt-get install chromium";
}

CPageLoad LoadPage(const std::filesystem::path& page, const std::filesystem::path& image,
                   const std::filesystem::path& profile, int width, int height)
{
  std::filesystem::remove_all(profile);
  std::filesystem::create_directories(profile);
  std::string command = "node '" VELMORA_SOURCE_DIR "/tests/export/LoadPage.js' '" + page.string() + "' '" +
                        image.string() + "' '" + profile.string() + "' " + std::to_string(width) + " " +
                        std::to_string(height);
  if (geteuid() == 0) command += " --no-sandbox"; // Chromium refuses to run as root in its sandbox
  CPageLoad load;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return {"cannot run " + command, "", {}, ""};
  std::string output;
  char chunk[4096];
  // Reads until the script closes its output; pclose any earlier could cut it off in mid-write.
  while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
    output.append(chunk, n);
  const int status = pclose(pipe);
  // With exceptions off, text that is not JSON gives a discarded value, which fails the is_object
  // test below. Stderr shares the pipe, so a stray warning also fails the parse and shows in the
  // error.
  const nlohmann::json json = nlohmann::json::parse(output, nullptr, false);
  if (status != 0 || !json.is_object() || !std::filesystem::exists(image))
    return {"the browser did not run (" + output + "): " + command, "", {}, ""};
  load.m_title = json.value("title", "");
  load.m_errors = json.value("errors", std::vector<std::string>{});
  for (const std::string& message : json.value("messages", std::vector<std::string>{}))
    load.m_messages += message + "\n";
  return load;
}

void ExpectLoaded(const CPageLoad& load)
{
  // Fatal, since title and errors mean nothing without a run; it leaves this function only, and
  // the calling test goes on.
  ASSERT_EQ(load.m_error, "");
  EXPECT_EQ(load.m_title, "ready") << load.m_messages;
  EXPECT_EQ(load.m_errors, std::vector<std::string>{}) << load.m_messages;
}
