#pragma once
// A page drawn by headless Chromium (Debian's chromium), for the tests that hold a glTF's preview
// page against the host's picture.

#include <filesystem>
#include <string>

// Writes the screenshot of `page` at `width` x `height` into `image`, with a browser profile in
// `profile`; empty, or the reason there is none (no chromium on PATH, or it failed).
std::string BrowserScreenshot(const std::filesystem::path& page, const std::filesystem::path& image,
                              const std::filesystem::path& profile, int width, int height);
