/*
 * Splits a size text at its first x and accepts it only when both halves are whole numbers in
 * range.
 */
#include "app/ImageSize.h"

#include <charconv>

namespace
{
constexpr int max_side = 65536;

// The whole of [first, last) as a side length, or 0.
int ParseSide(const char* first, const char* last)
{
  int value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  // 0 can stand for failure because a valid side is at least 1. In "256x128x2" the second half is
  // "128x2", which fails because parsing stops before `last`.
  return ec == std::errc() && end == last && first != last && value >= 1 && value <= max_side ? value : 0;
}
} // namespace

bool ParseImageSize(const std::string& text, int& width, int& height)
{
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  const char* begin = text.data();
  const int w = ParseSide(begin, begin + x);
  const int h = ParseSide(begin + x + 1, begin + text.size());
  if (w == 0 || h == 0) return false;
  width = w;
  height = h;
  return true;
}
