/*
 * Derives a texture's key and its listing text from the rows its kind supplies, so neither needs
 * to know the kind. TextureKey runs one CRC through the type, the channel, the projection and then
 * the row values, each step starting from the previous result.
 */
#include "host/rdk/CRhRdkTexture.h"

#include "host/opennurbs/ON_CRC32.h"
#include "host/rdk/RdkFileStamp.h"

namespace
{
// The bytes of one parameter's value, continued into the key.
struct CValueCRC
{
  ON__UINT32 m_crc;
  ON__UINT32 operator()(const double* v) const { return ON_CRC32Of(m_crc, *v); }
  ON__UINT32 operator()(const int* v) const { return ON_CRC32Of(m_crc, *v); }
  ON__UINT32 operator()(const CRhRdkColor* v) const
  {
    // Copied into a plain array so that the CRC covers just the four channel values, in this
    // order.
    const float channels[4] = {v->FRed(), v->FGreen(), v->FBlue(), v->FAlpha()};
    return ON_CRC32Of(m_crc, channels);
  }
  ON__UINT32 operator()(const ON_wString* v) const { return RhRdkFileStampCRC(m_crc, *v); }
};

// Projection mode names as listings show them, by mode.
const char* const kProjectionNames[] = {"mapping-channel", "texture-coordinate", "world"};
} // namespace

unsigned int CRhRdkTexture::TextureKey() const
{
  ON__UINT32 crc = ON_CRC32Of(0u, TypeId());
  crc = ON_CRC32Of(crc, m_mapping_channel);
  crc = ON_CRC32Of(crc, m_projection);
  // Row names do not enter the key, so reordering a kind's rows changes its keys.
  for (const CRhRdkParameter& row : ReadParameters())
    crc = std::visit(CValueCRC{crc}, row.m_value);
  return crc;
}

const char* CRhRdkTexture::ProjectionName(int mode)
{
  // world_projection is the last mode and bounds the table; a further mode needs a name there and
  // a new bound here.
  return mode >= 0 && mode <= world_projection ? kProjectionNames[mode] : nullptr;
}

std::string CRhRdkTexture::Description() const
{
  // A mode without a name is listed by its number, such as "projection 7".
  const char* projection = ProjectionName(m_projection);
  std::string text = CRhRdkContent::Description() + ": mapping channel " + std::to_string(m_mapping_channel) +
                     ", projection " + (projection ? projection : std::to_string(m_projection));
  for (const CRhRdkParameter& row : ReadParameters())
    text += std::string(", ") + row.m_name + " " + row.Text();
  return text;
}
