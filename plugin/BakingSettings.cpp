/*
 * Backs the getters and setters with three plain globals of this file. Objects carry no state of
 * their own, so making, copying or destroying one changes no setting.
 */
#include "plugin/BakingSettings.h"

namespace
{
bool g_bDisplayBaking = true;
int g_texture_width = 256;
int g_texture_height = 256;
} // namespace

bool CBakingSettings::IsDisplayBakingEnabled() const
{
  return g_bDisplayBaking;
}
void CBakingSettings::SetDisplayBakingEnabled(bool bEnabled)
{
  g_bDisplayBaking = bEnabled;
}
int CBakingSettings::TextureWidth() const
{
  return g_texture_width;
}
void CBakingSettings::SetTextureWidth(int width)
{
  g_texture_width = width;
}
int CBakingSettings::TextureHeight() const
{
  return g_texture_height;
}
void CBakingSettings::SetTextureHeight(int height)
{
  g_texture_height = height;
}
