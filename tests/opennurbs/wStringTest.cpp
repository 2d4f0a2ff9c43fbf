/*
 * Checks ON_wString's conversion between UTF-8 and wide text, including malformed bytes, and its
 * printf-style Format.
 */
#include "host/opennurbs/ON_wString.h"

#include <gtest/gtest.h>

TEST(wString, Utf8RoundTrip)
{
  const char* text = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 /tmp/x.png";
  const ON_wString s(text);
  // Four letters, three spaces, the euro sign, the emoji and ten path characters make 19; the
  // emoji counts once, which needs a 32-bit wchar_t.
  EXPECT_EQ(s.Length(), 19);
  EXPECT_EQ(s.Array()[3], L'\u00E9');
  EXPECT_EQ(s.Array()[5], L'\u20AC');
  EXPECT_EQ(s.ToUtf8(), text);
  EXPECT_TRUE(ON_wString(static_cast<const char*>(nullptr)).IsEmpty());
}

TEST(wString, MalformedUtf8BecomesReplacementCharacters)
{
  struct Case
  {
    const char* utf8;
    std::wstring wide;
  };
  // Decoding resumes right after a bad byte, so the "(" in the last case survives. The first
  // literal is split because b would otherwise be read as another hex digit.
  const Case cases[] = {
      {"a\xFF"
       "b",
       L"a\uFFFDb"},                           // not a lead byte
      {"a\xC3", L"a\uFFFD"},                   // cut short
      {"\xC0\xAF", L"\uFFFD\uFFFD"},           // overlong slash
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"}, // surrogate
      {"\xE2\x28\xA1", L"\uFFFD(\uFFFD"},      // bad continuation
  };
  for (const Case& c : cases)
    EXPECT_EQ(ON_WideFromUtf8(c.utf8), c.wide) << c.utf8;
}

TEST(wString, FormatGrowsForLongTextAndReportsFailure)
{
  ON_wString s;
  ASSERT_TRUE(s.Format(L"%d-%ls-%.2f", 42, L"x", 1.5));
  EXPECT_EQ(s, ON_wString(L"42-x-1.50"));
  const std::wstring wide(5000, L'w');
  ASSERT_TRUE(s.Format(L"[%ls]", wide.c_str()));
  // 5000 letters plus two brackets.
  EXPECT_EQ(s.Length(), 5002);
  ON_wString kept(L"kept");
  EXPECT_FALSE(kept.Format(nullptr));
  EXPECT_EQ(kept, ON_wString(L"kept"));
}
