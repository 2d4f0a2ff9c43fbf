#pragma once
// The texture channels that can be baked, one row each. This is the one channel table: the
// bakers (CTextureBaker with a row), the need checkers (CBakingNeedChecker with a row) and
// the display conduit, which handles the rows in this order, all read it. A new row is
// baked by `velmora render` and the display as soon as it is here.

#include "host/opennurbs/ON_Texture.h"
#include "host/rdk/CRhRdkBasicMaterial.h"

struct CBakeChannel
{
  ON_Texture::TYPE m_type;         // texture type number: the channel's identity
  const wchar_t* m_rdk_child_slot; // child slot of an RDK basic material holding its texture
  unsigned int m_key_seed;         // key seed: the starting remainder of the cache key's CRC
  bool m_bDecals;                  // decals enter the key and the bake, and make the channel need baking
  int m_rdk_slot_kind; // kind of CRhRdkBasicMaterial::TextureSlot for the channel; -1 where it has none
};

// Diffuse, transparency, bump, environment: the order in which the display bakes them and
// adds their textures to the display material. Bump and environment share a seed: their
// keys differ only through the textures of their own type.
inline constexpr CBakeChannel BakeChannels[] = {
    {ON_Texture::bitmap_texture, L"bitmap-texture", 0x2B2F49D1u, true, CRhRdkBasicMaterial::bitmap},
    {ON_Texture::transparency_texture, L"transparency-texture", 0x2BE6AE93u, false,
     CRhRdkBasicMaterial::transparency},
    {ON_Texture::bump_texture, L"bump-texture", 0x8B2E49D4u, false, CRhRdkBasicMaterial::bump},
    {ON_Texture::emap_texture, L"environment-texture", 0x8B2E49D4u, false, CRhRdkBasicMaterial::environment},
};

// The row of texture type `type`; null for a type that names no channel.
constexpr const CBakeChannel* FindBakeChannel(int type)
{
  for (const CBakeChannel& channel : BakeChannels)
    if (channel.m_type == type) return &channel;
  return nullptr;
}

// The rows by name, for the classes that have one channel wired in.
inline constexpr const CBakeChannel& DiffuseChannel = BakeChannels[0];
inline constexpr const CBakeChannel& TransparencyChannel = BakeChannels[1];
inline constexpr const CBakeChannel& BumpChannel = BakeChannels[2];
inline constexpr const CBakeChannel& EmapChannel = BakeChannels[3];
static_assert(DiffuseChannel.m_type == ON_Texture::bitmap_texture &&
              TransparencyChannel.m_type == ON_Texture::transparency_texture &&
              BumpChannel.m_type == ON_Texture::bump_texture &&
              EmapChannel.m_type == ON_Texture::emap_texture);
