/*
 * Checks ON_CRC32 against known values and shows that the result of one call can be the first
 * argument of the next, so data may be summed in pieces.
 */
#include "host/opennurbs/ON_CRC32.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CRC32, StandardCheckValue)
{
  EXPECT_EQ(ON_CRC32(0, 9, "123456789"), 0xCBF43926u);
  EXPECT_EQ(ON_CRC32(0, 0, "123456789"), 0u);
  EXPECT_EQ(ON_CRC32(0x1234u, 5, nullptr), 0x1234u); // nothing to add: the value passes on
}

TEST(CRC32, ContinuationEqualsOnePass)
{
  const char* text = "The quick brown fox jumps over the lazy dog";
  const std::size_t n = std::strlen(text);
  const ON__UINT32 whole = ON_CRC32(0, n, text);
  EXPECT_EQ(whole, 0x414FA339u);
  // n is 43, so the pieces are 1 + 42, 7 + 36 and 42 + 1 bytes long.
  for (std::size_t split : {std::size_t{1}, std::size_t{7}, n - 1})
    EXPECT_EQ(ON_CRC32(ON_CRC32(0, split, text), n - split, text + split), whole) << "split at " << split;
}

TEST(CRC32, ValuesEnterAsTheirBytes)
{
  const int value = 0x01020304;
  // Low byte first, as a little-endian machine holds the value in memory.
  const unsigned char bytes[4] = {4, 3, 2, 1};
  EXPECT_EQ(ON_CRC32Of(7u, value), ON_CRC32(7u, 4, bytes));
}
