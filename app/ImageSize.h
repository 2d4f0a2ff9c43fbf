#pragma once
// Image sizes as the command line and the prompts write them: "WxH" in pixels.

#include <string>

// Parses "256x128" (or "256X128") into `width` and `height`, each 1 to 65536; false and
// both unchanged for anything else.
bool ParseImageSize(const std::string& text, int& width, int& height);
