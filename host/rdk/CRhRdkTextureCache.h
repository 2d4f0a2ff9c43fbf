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
//
// Entries prove what they hold: each PNG carries, in a text chunk "velmora-key", the
// SHA-256 of the whole key material that the 32-bit key was made from (SetDigest) and the
// SHA-256 of the image's own file (the PNG without that chunk), and is used only when both
// digests and its pixel size match; the image digest is checked on every read, so an entry
// whose image data was changed (even with its chunk CRCs put right) is a miss. Entries of
// earlier versions, which carry only the key's digest, are misses too, and are baked again.
// A store first removes, once per process, the temporary files that killed stores left in
// the folder (RhinoRemoveDeadWritersFiles). The folder is used only when it is
// owned by this process's user and not writable by group or others; an entry only when it
// is a regular file of that user, opened without following a symbolic link.
//
// When the process has a shared cache (CRhRdkSharedTextureCache::Current), an entry with a
// digest that this cache does not hold is read from the shared one (and copied here), and
// every store also goes to the shared one; a shared store that fails is a warning.

#include "host/opennurbs/ON_wString.h"

#include "host/opennurbs/ON_CRC32.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CRhinoDib;

// SHA-256 of the bytes it is given; it listens to ON_CRC32 through an ON_CRC32Tap, so that
// the digest covers exactly what a CRC-32 key covers.
class CRhRdkKeyDigest : public ON_CRC32Listener
{
public:
  using Value = std::array<unsigned char, 32>;
  CRhRdkKeyDigest();
  ~CRhRdkKeyDigest() override;
  void Bytes(const void* bytes, std::size_t size) override;
  // The digest of every byte given so far; call once.
  Value Finish();

private:
  struct CState;
  std::unique_ptr<CState> m_state;
};

class CRhRdkTextureCache
{
public:
  CRhRdkTextureCache(int width, int height, unsigned int key);

  // The digest entries of this key must carry; without one (all zero) only the size is
  // checked.
  void SetDigest(const CRhRdkKeyDigest::Value& digest) { m_digest = digest; }

  // True when the entry's file exists as a readable, non-empty regular file of this
  // process's user in a folder it may use. False when it does not, also when the folder
  // does not exist. One file-status read; the content is proved by ReadTexture.
  bool HasCachedTexture() const;
  // Reads the entry into `image`. True only for a PNG of this entry's size that carries
  // this entry's digest. An entry that is not such an image (truncated, random bytes,
  // another size, another digest) is removed and false is returned with LastError()
  // empty; false with the reason in LastError() when the folder may not be used or the
  // entry cannot be read. `image` is unchanged on false.
  bool ReadTexture(CRhinoDib& image);
  // Reads the entry's PNG file into `png` without decoding it, as the image's own file
  // without the cache's digest chunk (the bytes AddPng was given). True only for an entry
  // whose chunks are whole with matching CRCs, ending in IEND, whose header gives this
  // entry's size and that carries this entry's digests; otherwise as ReadTexture, `png`
  // unchanged on false.
  bool ReadPng(std::vector<unsigned char>& png);
  // The entry's full path, whether or not it is stored (only the file name when no home
  // folder can be found).
  ON_wString Filename() const;
  // Stores `bitmap` as the entry's image with the digest, replacing an earlier one (a
  // symbolic link at the entry's name is replaced, never followed). False, with the reason
  // in LastError() and any earlier image left as it was, when the bitmap is empty or the
  // folder cannot be made, may not be used or cannot be written.
  bool AddTexture(const CRhinoDib& bitmap);
  // AddTexture for an image already encoded: `png` is a PNG file of the entry's size (as
  // CRhinoDib::Encode gives it); the digest chunk is added to the stored copy only.
  bool AddPng(const std::vector<unsigned char>& png);
  // Why the last read or store failed, as one line; empty otherwise.
  const std::string& LastError() const { return m_error; }

  // The cache folder as the environment names it now (UTF-8, absolute); empty when no home
  // folder can be found. Worked out again only when one of the three variables has changed
  // (or, for a relative folder, resolved against the working folder of the moment).
  static std::string Folder();

  // Channel bakes drawn in this process (CountBake), so that a front can say what a frame
  // or a command baked without looking at the folder.
  static void CountBake();
  static int BakeCount();

  // The keyword of the PNG text chunk that holds an entry's digests: 64 hex digits of the
  // key's, then 64 of the image file's.
  static constexpr const char* DigestKeyword = "velmora-key";

private:
  std::string Name() const;
  // Whether the folder may be used: owned by this user, not writable by group or others.
  bool CheckFolder();
  // The proved entry's image file, without the digest chunk, from this cache or else the
  // shared one; false as ReadTexture.
  bool ReadImageFile(std::vector<unsigned char>& bytes);
  bool ReadPrivateFile(std::vector<unsigned char>& bytes);
  // AddPng into this cache alone.
  bool StorePrivate(const std::vector<unsigned char>& png);

  int m_width;
  int m_height;
  CRhRdkKeyDigest::Value m_digest{};

  std::string m_folder; // empty when no home folder can be found
  std::string m_path;   // m_folder + "/" + the entry's file name; the name alone without a folder
  std::string m_error;
};
