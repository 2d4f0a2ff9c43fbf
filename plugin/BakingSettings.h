#pragma once
// The three settings of display-time baking. They are module-wide: every instance, even a
// temporary made for one call, reads and writes the same values, which start as (on, 256,
// 256) when the module is loaded. The setters store what they are given without checks;
// only the options page limits what users enter.

class CBakingSettings
{
public:
  // The texture sizes the options page offers, in pixels; a stored record outside them
  // reads as the default.
  static constexpr int MinimumTextureSize = 8;
  static constexpr int MaximumTextureSize = 4096;
  static constexpr int DefaultTextureSize = 256;

  bool IsDisplayBakingEnabled() const;
  void SetDisplayBakingEnabled(bool bEnabled);
  // Texture size of display-time bakes, in pixels.
  int TextureWidth() const;
  void SetTextureWidth(int width);
  int TextureHeight() const;
  void SetTextureHeight(int height);
};
