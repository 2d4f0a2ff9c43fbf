/*
 * Checks that ids survive conversion to text and back, that malformed text is refused without
 * touching the output, and that ids are generated distinct and sorted as their text would be.
 * Parsing and formatting are tested against each other and against known field values. The set in
 * the random test relies on the same ordering that the last test verifies.
 */
#include "host/opennurbs/ON_Uuid.h"

#include <gtest/gtest.h>

#include <set>

TEST(Uuid, TextRoundTripInFieldOrder)
{
  ON_UUID id;
  // Mixed case is accepted on input, while the text written back is lower case.
  ASSERT_TRUE(ON_UuidFromString("34EF4274-e82b-4dc1-b6ce-11642fe700a8", id));
  EXPECT_EQ(id.Data1, 0x34ef4274u);
  EXPECT_EQ(id.Data2, 0xe82b);
  EXPECT_EQ(id.Data3, 0x4dc1);
  EXPECT_EQ(id.Data4[0], 0xb6);
  EXPECT_EQ(id.Data4[7], 0xa8);
  EXPECT_EQ(ON_UuidToString(id), "34ef4274-e82b-4dc1-b6ce-11642fe700a8");
}

TEST(Uuid, MalformedTextIsRefusedAndLeavesTheOutput)
{
  // Not nil, so a parser that clears its output before failing is caught.
  const ON_UUID before = ON_UuidFromLiteral("00000000-0000-0000-0000-000000000001");
  // In order: empty, one digit short, one digit long, a wrong separator, a letter beyond f, and
  // braces.
  for (const char* text : {"", "34ef4274-e82b-4dc1-b6ce-11642fe700a", "34ef4274-e82b-4dc1-b6ce-11642fe700a8f",
                           "34ef4274xe82b-4dc1-b6ce-11642fe700a8", "34ef4274-e82b-4dc1-b6ce-11642fe700g8",
                           "{4ef4274-e82b-4dc1-b6ce-11642fe700a8}"})
  {
    ON_UUID id = before;
    EXPECT_FALSE(ON_UuidFromString(text, id)) << text;
    EXPECT_EQ(id, before) << text;
  }
  ON_UUID id;
  EXPECT_FALSE(ON_UuidFromString(nullptr, id));
}

TEST(Uuid, RandomIdsAreVersionFourDistinctAndRoundTrip)
{
  std::set<ON_UUID> seen;
  for (int i = 0; i < 64; i++)
  {
    const ON_UUID id = ON_CreateUuid();
    // The top four bits of Data3 hold the version, and the top two bits of Data4[0] are binary 10
    // for the standard variant.
    EXPECT_EQ(id.Data3 >> 12, 4);
    EXPECT_EQ(id.Data4[0] & 0xC0, 0x80);
    EXPECT_FALSE(ON_UuidIsNil(id));
    ON_UUID back;
    ASSERT_TRUE(ON_UuidFromString(ON_UuidToString(id).c_str(), back));
    EXPECT_EQ(back, id);
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 64u);
  EXPECT_TRUE(ON_UuidIsNil(ON_nil_uuid));
  EXPECT_EQ(ON_UuidToString(ON_nil_uuid), "00000000-0000-0000-0000-000000000000");
}

TEST(Uuid, OrderFollowsTheTextForm)
{
  // The later fields of a are at their maximum, so a sorts first only if Data1 is compared before
  // them.
  const ON_UUID a = ON_UuidFromLiteral("00000001-ffff-ffff-ffff-ffffffffffff");
  const ON_UUID b = ON_UuidFromLiteral("00000002-0000-0000-0000-000000000000");
  const ON_UUID c = ON_UuidFromLiteral("00000002-0000-0000-0000-000000000001");
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b < c);
  EXPECT_FALSE(c < a);
  EXPECT_NE(a, b);
}
