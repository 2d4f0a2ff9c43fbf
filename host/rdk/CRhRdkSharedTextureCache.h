#pragma once
// The shared texture cache: a folder on a file system that several machines of a farm bake
// into, beside each user's private cache (CRhRdkTextureCache), which is looked at first.
// Off unless the program opens one (--shared-cache DIR or VELMORA_SHARED_CACHE).
//
// Entries: one file per image size and key digest, "<W>x<H>-<64 hex digits>.entry": a
// 32-byte HMAC-SHA-256, then the image's PNG file. The MAC is taken under the farm key over
// a fixed label, the size and the SHA-256 of the whole key material, then the PNG bytes, so
// an entry proves both what it was baked from and what it holds; one whose MAC fails is
// ignored (a miss, counted) and replaced by the next store of that key.
//
// Writes: a store writes a hidden temporary file ".velmora-tmp-HOST-PID-N-SALT" in the
// folder, flushes it to disk and renames it over the entry, so a reader never sees a partial
// entry and two machines storing one key both succeed, leaving one whole entry. Entries are
// mode 0660 (group members refresh their stamps).
//
// Trust: the folder must not be writable by others (it is meant to be a group's, setgid
// 2770); the key file must be a regular file of at least MinimumKeyBytes that neither others
// may read or write nor the group may write (0600 or 0640). Whoever holds the key can forge
// entries; a group member without it can delete entries or fill the folder (deny service),
// but whatever it writes fails the MAC and is baked again.
//
// Eviction, with a size limit: after each store the folder's entries are summed and the
// least recently used are removed until the total is within the limit. Recency is the
// entry's modification time, set to now on every hit (access times are not kept on most
// mounts). A victim is first renamed to a hidden name, then unlinked: only one evicting
// process wins each victim, and a reader that has opened an entry keeps reading it whole
// (it read the file by its descriptor; POSIX keeps the data until the file is closed).
// Temporary files older than an hour (left by killed writers) are removed in that scan.
// Without a limit, nothing scans the folder.
//
// Thread-safe: bakes on several threads may read and store at once.

#include "host/rdk/CRhRdkTextureCache.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CRhRdkSharedTextureCache
{
public:
  // The shortest farm key accepted, in bytes (the HMAC's own output size).
  static constexpr std::size_t MinimumKeyBytes = 32;
  // The longest key file read, in bytes.
  static constexpr std::size_t MaximumKeyBytes = 4096;

  // Opens the shared cache in `folder` (which must exist) with the farm key in `key_file`
  // and a size limit in bytes (0: none). Null, with one line in `error`, when the folder is
  // no folder this process may read or others may write it, or the key file is missing,
  // unreadable, not private enough or too short.
  static std::unique_ptr<CRhRdkSharedTextureCache>
  Open(const std::string& folder, const std::string& key_file, std::uint64_t max_bytes, std::string& error);

  // The process's shared cache, used by every CRhRdkTextureCache entry; null when off (the
  // default). Set before bakes start; Use(nullptr) turns it off.
  static CRhRdkSharedTextureCache* Current();
  static void Use(std::unique_ptr<CRhRdkSharedTextureCache> cache);

  // A size as "--shared-cache-max" takes it: digits with an optional K, M, G or T (powers of
  // 1024; "10G", "500M", "4096"). False with the reason in `error` for anything else or 0.
  static bool ParseSize(const std::string& text, std::uint64_t& bytes, std::string& error);

  // Reads the entry of a width x height image baked from the key material whose SHA-256 is
  // `key_digest` into `png` (the PNG file as stored). True only when its MAC holds; a hit
  // refreshes the entry's stamp. `png` is unchanged on false.
  bool Read(int width, int height, const CRhRdkKeyDigest::Value& key_digest, std::vector<unsigned char>& png);
  // Stores `png` as that entry, then evicts when there is a limit. False, with one line in
  // `error`, when the folder cannot be written (nothing is left behind).
  bool Store(int width, int height, const CRhRdkKeyDigest::Value& key_digest,
             const std::vector<unsigned char>& png, std::string& error);

  // Removes the least recently used entries until the folder is within the limit (Store
  // does so after each store); nothing without a limit.
  void Trim();

  // The entry's full path.
  std::string EntryPath(int width, int height, const CRhRdkKeyDigest::Value& key_digest) const;
  const std::string& Folder() const { return m_folder; }

  // What this process did with the cache.
  struct CCounts
  {
    int m_hits = 0;
    int m_stores = 0;
    int m_rejected = 0; // entries ignored because their MAC or form failed
    int m_evicted = 0;
  };
  CCounts Counts() const;

  ~CRhRdkSharedTextureCache();

private:
  CRhRdkSharedTextureCache() = default;
  std::vector<unsigned char> Mac(int width, int height, const CRhRdkKeyDigest::Value& key_digest,
                                 const unsigned char* png, std::size_t size) const;
  // A new hidden name in the folder, for a temporary or an evicted file.
  std::string HiddenName(const char* kind);

  std::string m_folder;
  std::vector<unsigned char> m_key;
  std::uint64_t m_max_bytes = 0;
  std::string m_host;
  std::atomic<unsigned> m_names{0};
  std::atomic<int> m_hits{0};
  std::atomic<int> m_stores{0};
  std::atomic<int> m_rejected{0};
  std::atomic<int> m_evicted{0};
};
