// Outside bytes echoed in messages: what is shown as it is and what is quoted.

#include "host/rhino/RhinoPrintableBytes.h"

#include <gtest/gtest.h>

TEST(PrintableBytesTest, ControlAndMalformedBytesAreQuotedAndPrintableTextIsKept)
{
  struct
  {
    std::string m_bytes, m_shown;
  } const cases[] = {
      {"plain a.obj: line 3", "plain a.obj: line 3"},
      {"back\\slash", "back\\slash"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x1b[31mred\x7f", "\\x1B[31mred\\x7F"},
      {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\x89PNG", "\\x89PNG"},
      {"\xc2\x85", "\\xC2\\x85"},                   // C1 control NEL
      {"\xc0\xaf", "\\xC0\\xAF"},                   // overlong "/"
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},          // a surrogate
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, // above U+10FFFF
      {"cut \xe2\x82", "cut \\xE2\\x82"},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(RhinoPrintableBytes(c.m_bytes), c.m_shown) << c.m_shown;
    EXPECT_EQ(RhinoPrintableBytes(RhinoPrintableBytes(c.m_bytes)), c.m_shown) << c.m_shown;
  }
}
