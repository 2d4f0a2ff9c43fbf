// The plug-in object made directly: identity, version text, and the settings record its
// document hooks write and read.

#include "plugin/VelmoraPlugIn.h"
#include "host/opennurbs/ON_BinaryArchive.h"
#include "host/rhino/CRhinoDoc.h"
#include "plugin/BakingSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// A snapshot of the three settings. The defaulted comparison covers all members, so a single
// EXPECT_EQ checks the whole state.
struct CSettingsValues
{
  bool m_bOn;
  int m_width;
  int m_height;
  bool operator==(const CSettingsValues&) const = default;
};

// A newly made CBakingSettings sees what another instance has set: the values are shared by all
// instances, which is why the fixture has to restore them.
CSettingsValues Current()
{
  const CBakingSettings s;
  return {s.IsDisplayBakingEnabled(), s.TextureWidth(), s.TextureHeight()};
}

void Set(const CSettingsValues& v)
{
  CBakingSettings s;
  s.SetDisplayBakingEnabled(v.m_bOn);
  s.SetTextureWidth(v.m_width);
  s.SetTextureHeight(v.m_height);
}

// The record: version, flag, width, height, little-endian.
Bytes Record(int version, unsigned char flag, int width, int height)
{
  Bytes b;
  // Emits the lowest byte first. Going through unsigned gives negative numbers their two's
  // complement bytes: 1000 becomes E8 03 00 00 and -5 becomes FB FF FF FF.
  auto put_int = [&b](int v)
  {
    for (int k = 0; k < 4; k++)
      b.push_back(static_cast<unsigned char>(static_cast<unsigned>(v) >> (8 * k)));
  };
  put_int(version);
  b.push_back(flag);
  put_int(width);
  put_int(height);
  return b;
}

// The first `count` bytes of a valid record.
Bytes RecordStart(std::size_t count)
{
  // count may be at most 13, the length of a whole record. 5 stops after version and flag; 12
  // lacks only the last byte of the height.
  const Bytes whole = Record(1, 0, 1000, 64);
  return Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(count));
}

class VelmoraPlugInTest : public testing::Test
{
protected:
  // Saves the shared settings so that TearDown can put them back, even when a test fails halfway.
  // Without this, the outcome of later tests would depend on the order they run in.
  void SetUp() override { m_saved = Current(); }
  void TearDown() override { Set(m_saved); }

  Bytes Write()
  {
    ON_BinaryArchive archive;
    EXPECT_TRUE(m_plugin.WriteDocument(m_doc, archive, {}));
    return archive.Buffer();
  }
  // Takes the bytes by value and moves them into the archive, so the caller's record stays intact.
  // The plug-in's own verdict is returned for the test to judge.
  bool Read(Bytes bytes)
  {
    ON_BinaryArchive archive(std::move(bytes));
    return m_plugin.ReadDocument(m_doc, archive, {});
  }

  CSettingsValues m_saved{};
  CVelmoraPlugIn m_plugin;
  CRhinoDoc m_doc;
};
} // namespace

TEST(VelmoraSettings, StartAsOn256By256)
{
  // Needs the settings as the program started with them, so any test that changes them must
  // restore them.
  EXPECT_EQ(Current(), (CSettingsValues{true, 256, 256}));
}

TEST_F(VelmoraPlugInTest, TellsWhoItIs)
{
  EXPECT_EQ(ON_UuidToString(m_plugin.PlugInID()), "34ef4274-e82b-4dc1-b6ce-11642fe700a8");
  EXPECT_STREQ(m_plugin.PlugInName(), L"Velmora");
  EXPECT_EQ(m_plugin.PlugInType(), CRhinoPlugIn::utility_plugin);
  EXPECT_TRUE(m_plugin.CallWriteDocument({}));
}

// "Jan  1 2009  21:01:05": month, day right-aligned in two places, year, two blanks, time.
TEST_F(VelmoraPlugInTest, VersionIsTheBuildDateAndTimeAndStaysTheSame)
{
  const std::string version = ON_wString(m_plugin.PlugInVersion()).ToUtf8();
  EXPECT_TRUE(std::regex_match(version, std::regex("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                                   "( [1-9]|[12][0-9]|3[01]) [0-9]{4}  "
                                                   "([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]")))
      << version;
  // The first check compares addresses: repeated calls give the same buffer. The next compares
  // characters, as another plug-in object only has to report the same text.
  const wchar_t* first = m_plugin.PlugInVersion();
  EXPECT_EQ(m_plugin.PlugInVersion(), first);
  EXPECT_STREQ(CVelmoraPlugIn().PlugInVersion(), first);
}

TEST_F(VelmoraPlugInTest, WritesThirteenBytesWithWidthAtOffsetFive)
{
  Set({true, 1000, 64});
  EXPECT_EQ(Write(), Record(1, 1, 1000, 64));
  // The width begins after the 4 bytes of the version and the 1 byte of the flag, hence offset 5.
  EXPECT_EQ(Write()[5], 0xE8); // 1000 = 0x03E8, little-endian
  EXPECT_EQ(Write()[6], 0x03);
}

TEST_F(VelmoraPlugInTest, AccessorsKeepZeroAndNegativeValuesAndTheRecordCarriesThem)
{
  // Neither the setters nor the record limit the range, so zero and negative sizes come back
  // exactly as given.
  Set({false, 0, -5});
  EXPECT_EQ(Current(), (CSettingsValues{false, 0, -5}));
  EXPECT_EQ(Write(), Record(1, 0, 0, -5));
}

TEST_F(VelmoraPlugInTest, ReadBackRestoresWhatWasInForceWhenWritten)
{
  Set({false, 1000, 64});
  const Bytes record = Write();
  // All three values differ from the record, so each of them must really be read back.
  Set({true, 8, 4096});
  EXPECT_TRUE(Read(record));
  EXPECT_EQ(Current(), (CSettingsValues{false, 1000, 64}));
}

TEST_F(VelmoraPlugInTest, AFailingWriteReportsFalse)
{
  // Each size runs out in a different field: 0 at the version, 4 at the flag, 5 at the width, and
  // 12 one byte before the end of the height.
  for (std::size_t room : {0, 4, 5, 12})
  {
    ON_BinaryArchive archive(room);
    EXPECT_FALSE(m_plugin.WriteDocument(m_doc, archive, {})) << room << " bytes of room";
  }
}

struct CRefusedRecord
{
  const char* m_what;
  Bytes m_bytes;
};

// Derives from the fixture above, so the shared settings are saved and restored around each
// refused record too.
class VelmoraPlugInRefusal : public VelmoraPlugInTest, public testing::WithParamInterface<CRefusedRecord>
{
};

TEST_P(VelmoraPlugInRefusal, ChangesNoSettingNotEvenTheFlag)
{
  // The flag is on and the sizes occur in none of the records, so a reader that stored fields as
  // it went along would be noticed, for example by the flag of the record that ends after 5 bytes.
  Set({true, 300, 200});
  EXPECT_FALSE(Read(GetParam().m_bytes));
  EXPECT_EQ(Current(), (CSettingsValues{true, 300, 200}));
}

// The last argument names each case after m_what. Test names must be unique and may hold only
// letters, digits and underscores, which is why the names are written as one word.
INSTANTIATE_TEST_SUITE_P(Records, VelmoraPlugInRefusal,
                         testing::Values(CRefusedRecord{"version2", Record(2, 0, 1000, 64)},
                                         CRefusedRecord{"version0", Record(0, 0, 1000, 64)},
                                         CRefusedRecord{"versionNegative", Record(-1, 0, 1000, 64)},
                                         CRefusedRecord{"versionAndFlagOnly", RecordStart(5)},
                                         CRefusedRecord{"heightCutShort", RecordStart(12)},
                                         CRefusedRecord{"flagNotABoolean", Record(1, 2, 1000, 64)},
                                         CRefusedRecord{"empty", {}}),
                         [](const testing::TestParamInfo<CRefusedRecord>& param)
                         { return std::string(param.param.m_what); });
