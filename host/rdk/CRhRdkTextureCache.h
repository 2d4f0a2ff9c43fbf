#pragma once
// The texture cache: baked images kept as PNG files, one per image size and 32-bit key,
// named "<W>x<H>-<key as 8 lower-case hex digits>.png" (256x256-2b2f49d1.png).
//
// The folder is $VELMORA_CACHE_DIR, else $XDG_CACHE_HOME/velmora/textures, else
// ~/.cache/velmora/textures (a variable that is set but empty counts as unset); it is
// taken when the entry is made and created, with any missing parents, with mode 0700 when
// an image is stored. Images are written to a temporary file in the folder and renamed
// into place, so a reader never sees a partial file and two processes storing the same
// entry both succeed, leaving one whole image.

#include "host/opennurbs/ON_wString.h"

#include <string>

class CRhinoDib;

class CRhRdkTextureCache
{
public:
  CRhRdkTextureCache(int width, int height, unsigned int key);

  // True when the entry's file exists as a readable, non-empty regular file. False when
  // it does not, also when the folder does not exist or cannot be made. One file-status
  // read for a file of this process's user.
  bool HasCachedTexture() const;
  // The entry's full path, whether or not it is stored (only the file name when no home
  // folder can be found).
  ON_wString Filename() const;
  // Stores `bitmap` as the entry's image, replacing an earlier one. False, with the reason
  // in LastError() and any earlier image left as it was, when the bitmap is empty or the
  // folder cannot be made or written.
  bool AddTexture(const CRhinoDib& bitmap);
  // Why the last AddTexture failed, as one line; empty before any failure.
  const std::string& LastError() const { return m_error; }

  // The cache folder as the environment names it now (UTF-8, absolute); empty when no home
  // folder can be found. Worked out again only when one of the three variables has changed
  // (or, for a relative folder, resolved against the working folder of the moment).
  static std::string Folder();

private:
  std::string Name() const;

  std::string m_folder; // empty when no home folder can be found
  std::string m_path;   // m_folder + "/" + the entry's file name; the name alone without a folder
  std::string m_error;
};
