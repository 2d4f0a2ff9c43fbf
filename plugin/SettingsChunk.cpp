/*
 * Carries the display-baking settings between CBakingSettings and a document archive, with a
 * CSettingsChunk value as the step between. Write and Read must go through the same fields in the
 * same order, because the record holds no field names.
 */
#include "plugin/SettingsChunk.h"

#include "host/opennurbs/ON_BinaryArchive.h"
#include "plugin/BakingSettings.h"

CSettingsChunk CSettingsChunk::FromSettings()
{
  const CBakingSettings settings;
  return {settings.IsDisplayBakingEnabled(), settings.TextureWidth(), settings.TextureHeight()};
}

void CSettingsChunk::ApplyToSettings() const
{
  CBakingSettings settings;
  settings.SetDisplayBakingEnabled(m_bDisplayBaking);
  settings.SetTextureWidth(m_width);
  settings.SetTextureHeight(m_height);
}

bool CSettingsChunk::Write(ON_BinaryArchive& archive) const
{
  return archive.WriteInt(current_version) && archive.WriteBool(m_bDisplayBaking) &&
         archive.WriteInt(m_width) && archive.WriteInt(m_height);
}

bool CSettingsChunk::Read(ON_BinaryArchive& archive, CSettingsChunk& chunk)
{
  int version = 0;
  if (!archive.ReadInt(&version) || version != current_version) return false;
  // Filled apart from `chunk`, which is assigned only after the last field has been read.
  CSettingsChunk read;
  if (!archive.ReadBool(&read.m_bDisplayBaking) || !archive.ReadInt(&read.m_width) ||
      !archive.ReadInt(&read.m_height))
    return false;
  // Each size is judged alone: a width of 18000 becomes 256 while a height within range is kept,
  // and the read still succeeds.
  for (int* size : {&read.m_width, &read.m_height})
    if (*size < CBakingSettings::MinimumTextureSize || *size > CBakingSettings::MaximumTextureSize)
    {
      *size = CBakingSettings::DefaultTextureSize;
      read.m_bSizeReplaced = true;
    }
  chunk = read;
  return true;
}
