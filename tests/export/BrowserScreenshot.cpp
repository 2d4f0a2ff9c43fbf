/*
 * Builds one chromium command line, runs it through the shell and judges it by its exit status and
 * the image on disk.
 */
#include "tests/export/BrowserScreenshot.h"

#include <cstdlib>
#include <unistd.h>

std::string BrowserScreenshot(const std::filesystem::path& page, const std::filesystem::path& image,
                              const std::filesystem::path& profile, int width, int height)
{
  if (std::system("command -v chromium >/dev/null 2>&1") != 0)
    return "chromium is not on PATH; install it with ./scripts/test, or by hand: apt-get install chromium";
  std::filesystem::create_directories(profile);
  // A browser that hangs is ended after 120 seconds; timeout then exits with 124, which counts as
  // a failure below.
  std::string command =
      "timeout 120 chromium --headless --disable-gpu --no-first-run --disable-background-networking "
      "--disable-component-update --disable-sync --user-data-dir='" +
      profile.string() + "'";
  if (geteuid() == 0) command += " --no-sandbox"; // Chromium refuses to run as root in its sandbox
  // The budget is in virtual milliseconds, so the page's timers can advance 20 seconds without
  // that long a real wait.
  command += " --window-size=" + std::to_string(width) + "," + std::to_string(height) +
             " --virtual-time-budget=20000 --screenshot='" + image.string() + "' 'file://" + page.string() +
             "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 || !std::filesystem::exists(image))
    return "chromium failed: " + command;
  return "";
}
