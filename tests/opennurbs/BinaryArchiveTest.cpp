/*
 * Pins down the byte format of ON_BinaryArchive and its rules for failure. Written archives are
 * compared byte for byte, then a buffer is handed to a second archive and read back in the order
 * of writing, since the bytes carry no type tags. The last two tests show that a read or write
 * which does not fit fails whole, leaving the position or the buffer as it was.
 */
#include "host/opennurbs/ON_BinaryArchive.h"

#include <gtest/gtest.h>

#include <vector>

using Bytes = std::vector<unsigned char>;

TEST(BinaryArchive, WritesLittleEndianBytes)
{
  ON_BinaryArchive a;
  ASSERT_TRUE(a.WriteInt(1));
  ASSERT_TRUE(a.WriteBool(true));
  ASSERT_TRUE(a.WriteInt(-2));
  ASSERT_TRUE(a.WriteBool(false));
  ASSERT_TRUE(a.WriteInt(0x12345678));
  ASSERT_TRUE(a.WriteDouble(1.0));
  EXPECT_EQ(a.Buffer(), (Bytes{1,    0,    0,    0, 1, 0xFE, 0xFF, 0xFF, 0xFF, 0,    0x78,
                               0x56, 0x34, 0x12, 0, 0, 0,    0,    0,    0,    0xF0, 0x3F}));
}

TEST(BinaryArchive, ReadsBackWhatWasWritten)
{
  ON_BinaryArchive w;
  w.WriteInt(256);
  w.WriteBool(true);
  w.WriteInt(-1);
  w.WriteDouble(-0.125);
  ON_BinaryArchive r(w.Buffer());
  int i = 0;
  bool b = false;
  double d = 0;
  ASSERT_TRUE(r.ReadInt(&i));
  EXPECT_EQ(i, 256);
  ASSERT_TRUE(r.ReadBool(&b));
  EXPECT_TRUE(b);
  ASSERT_TRUE(r.ReadInt(&i));
  EXPECT_EQ(i, -1);
  ASSERT_TRUE(r.ReadDouble(&d));
  EXPECT_EQ(d, -0.125);
  EXPECT_TRUE(r.AtEnd());
}

TEST(BinaryArchive, ReadsPastTheEndFailAndConsumeNothing)
{
  ON_BinaryArchive r(Bytes{7, 0, 0});
  int i = 99;
  EXPECT_FALSE(r.ReadInt(&i));
  EXPECT_EQ(i, 99);
  EXPECT_EQ(r.Position(), 0u);
  bool b = false;
  EXPECT_FALSE(r.ReadBool(&b)); // 7 is no boolean
  unsigned char two[2];
  ASSERT_TRUE(r.ReadByte(2, two));
  // One byte is left, so the read has to fail on length before it touches the null target.
  EXPECT_FALSE(r.ReadDouble(nullptr));
  ASSERT_TRUE(r.ReadBool(&b));
  EXPECT_FALSE(b);
  EXPECT_FALSE(r.ReadBool(&b));
  EXPECT_FALSE(r.ReadInt(&i));
  EXPECT_FALSE(ON_BinaryArchive(Bytes{}).ReadBool(&b));
}

TEST(BinaryArchive, WritesPastTheLimitFailWhole)
{
  ON_BinaryArchive a(6);
  ASSERT_TRUE(a.WriteInt(5));
  EXPECT_FALSE(a.WriteInt(6)); // would end at 8
  // The refused int left 4 bytes in the buffer, so two one-byte bools still fit and fill it to
  // exactly 6.
  ASSERT_TRUE(a.WriteBool(true));
  ASSERT_TRUE(a.WriteBool(false));
  EXPECT_FALSE(a.WriteBool(true));
  EXPECT_EQ(a.Buffer().size(), 6u);
  // A read archive takes no writes.
  ON_BinaryArchive r(Bytes{1});
  EXPECT_FALSE(r.WriteBool(true));
  EXPECT_EQ(r.Buffer(), Bytes{1});
}
