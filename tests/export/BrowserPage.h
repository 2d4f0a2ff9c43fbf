#pragma once
// A page loaded by headless Chromium (Debian's chromium) through tests/export/LoadPage.js, for
// the tests that hold a glTF's preview page against the host's picture.

#include <filesystem>
#include <string>
#include <vector>

// Why the browser tests cannot run here (Chromium is not installed), or empty.
std::string NoChromium();

// What the page did: its title once it said it was ready or had failed ("ready" once the
// model is drawn, "failed: ..." after any error the page met), the errors it met (console
// errors, uncaught exceptions, the browser's error entries) and its console messages;
// m_error says why there is none of that.
struct CPageLoad
{
  std::string m_error;
  std::string m_title;
  std::vector<std::string> m_errors;
  std::string m_messages; // one a line
};

// Loads `page` at `width` x `height` with a new empty profile in `profile` and writes a
// screenshot to `image`.
CPageLoad LoadPage(const std::filesystem::path& page, const std::filesystem::path& image,
                   const std::filesystem::path& profile, int width, int height);

// The page loaded without an error and drew the model (gtest expectations).
void ExpectLoaded(const CPageLoad& load);
