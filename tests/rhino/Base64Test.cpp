/*
 * Checks that bytes survive encoding and decoding, and that malformed text is refused with the
 * output left alone.
 */
#include "host/rhino/RhinoBase64.h"

#include <gtest/gtest.h>

TEST(Base64, RoundTripsAndRefusesWhatIsNotCanonical)
{
  const std::vector<unsigned char> bytes = {0, 1, 2, 0xFD, 0xFE, 0xFF, 'a'};
  // Lengths 0 to 7 cover every remainder modulo 3, hence no, one and two padding signs.
  for (std::size_t n = 0; n <= bytes.size(); n++)
  {
    const std::vector<unsigned char> prefix(bytes.begin(), bytes.begin() + n);
    std::vector<unsigned char> decoded;
    ASSERT_TRUE(RhinoBase64Decode(RhinoBase64Encode(prefix), decoded)) << n;
    EXPECT_EQ(decoded, prefix) << n;
  }
  EXPECT_EQ(RhinoBase64Encode({'M', 'a'}), "TWE=");
  const std::vector<unsigned char> kept = {42};
  for (const char* bad : {"TWE", "TW=E", "T===", "TWE=TWE=", "TW E", "TWE\n", "TW-_", "TWE*"})
  {
    std::vector<unsigned char> out = kept;
    EXPECT_FALSE(RhinoBase64Decode(bad, out)) << bad;
    EXPECT_EQ(out, kept) << bad;
  }
  std::vector<unsigned char> out = kept;
  // The explicit length keeps the embedded NUL; otherwise the string would end after TW.
  EXPECT_FALSE(RhinoBase64Decode(std::string("TW\0=", 4), out));
}
