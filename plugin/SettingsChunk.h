#pragma once
// The plug-in's record in a document: the three display-baking settings, 13 bytes through the
// host's binary archive (version int 1, flag byte, width int, height int; little-endian).
// The plug-in's document hooks and the program's document report share it, so that both
// accept and refuse exactly the same records.

class ON_BinaryArchive;

struct CSettingsChunk
{
  // The only version written and accepted; 0, negatives and later versions are refused.
  static constexpr int current_version = 1;
  static constexpr int byte_count = 13;

  bool m_bDisplayBaking = true;
  int m_width = 256;  // pixels
  int m_height = 256; // pixels
  // Set by Read when a stored size lay outside the options page's range
  // (CBakingSettings::MinimumTextureSize..MaximumTextureSize) and was read as the default.
  bool m_bSizeReplaced = false;

  // The module-wide values in force now, and their replacement by this record's.
  static CSettingsChunk FromSettings();
  void ApplyToSettings() const;

  // Writes the record; false at the first failing write (the archive may then hold part of it).
  bool Write(ON_BinaryArchive& archive) const;
  // Reads a whole record into `chunk`. All or nothing: on a short record or a refused version
  // it returns false and `chunk` is unchanged. A size outside the page's range (zero,
  // negative, 18000) reads as the default, 256, so that what is in force is what the page shows.
  static bool Read(ON_BinaryArchive& archive, CSettingsChunk& chunk);
};
