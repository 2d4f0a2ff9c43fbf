/*
 * Keeps PNG images in a folder that several processes share, each entry a file holding an
 * HMAC-SHA256 followed by the PNG. Open checks the folder and the key before it hands out a cache,
 * and Use makes one the process-wide current cache. Store writes a hidden file, renames it into
 * place and then calls Trim, which evicts the entries with the oldest stamps. Read checks the MAC
 * before it returns an image and refreshes the stamp, so the entries unused for longest go first.
 * The processes take no lock between them: they rely on rename being atomic.
 */
#include "host/rdk/CRhRdkSharedTextureCache.h"

#include <dirent.h>
#include <fcntl.h>
#include <nettle/hmac.h>
#include <nettle/memops.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <tuple>

namespace
{
// What the MAC covers before the size, so that no other use of the key can make an entry.
constexpr char kMacLabel[] = "velmora shared texture cache entry 1";
// Each entry starts with this many bytes of MAC; Read and Store must agree on that layout.
constexpr std::size_t kMacBytes = SHA256_DIGEST_SIZE;
constexpr const char* kEntrySuffix = ".entry";
// Hidden files of writers and evictions; removed by a scan once this old.
constexpr const char* kHiddenPrefix = ".velmora-";
// Measured against the modification time, so a writer still at work keeps its file.
constexpr std::time_t kDeadAfterSeconds = 3600;

// Owns the cache that Current() lends out; replacing it destroys the old one and leaves earlier
// pointers dangling.
std::unique_ptr<CRhRdkSharedTextureCache> g_current;

// Closes the descriptor on every way out of a scope. A copy would close it twice, so it is only
// initialised in place.
struct CFd
{
  int m_fd;
  ~CFd()
  {
    if (m_fd >= 0) close(m_fd);
  }
};

void PutBigEndian(unsigned char* p, std::uint32_t value)
{
  // Highest byte first: 512 becomes 0, 0, 2, 0. The PNG header stores its sizes this way, so
  // IsPngOfSize can compare bytes directly.
  for (int i = 0; i < 4; i++)
    p[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// Reads the whole of the open file `fd`, of `size` bytes. False when it ends early or fails.
bool ReadAll(int fd, std::vector<unsigned char>& bytes, std::size_t size)
{
  bytes.resize(size);
  std::size_t got = 0;
  while (got < size)
  {
    // One read may deliver less than asked for, so the loop goes on from `got`. An interrupted
    // call is repeated; a return of 0 means the file ended before `size` bytes.
    const ssize_t n = read(fd, bytes.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// Repeats short and interrupted writes until all bytes are out. On failure part of the data may
// already be in the file, which is why Store writes to a temporary one.
bool WriteAll(int fd, const unsigned char* data, std::size_t size)
{
  while (size > 0)
  {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool EndsWith(const std::string& text, const std::string& end)
{
  // The length test comes first because the unsigned subtraction would wrap for a text shorter
  // than `end`.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A PNG of width x height by its signature and header; the rest is what the key holder wrote.
bool IsPngOfSize(const std::vector<unsigned char>& png, int width, int height)
{
  // The 8-byte signature, then the length (13) and type of the IHDR chunk; width and height follow
  // at byte 16.
  static const unsigned char start[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                        0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  unsigned char size[8];
  PutBigEndian(size, static_cast<std::uint32_t>(width));
  PutBigEndian(size + 4, static_cast<std::uint32_t>(height));
  // 33 bytes are the signature (8) and the whole IHDR chunk (4 + 4 + 13 + 4), so a file that ends
  // there is refused too.
  return png.size() > 33 && std::memcmp(png.data(), start, sizeof start) == 0 &&
         std::memcmp(png.data() + sizeof start, size, sizeof size) == 0;
}
} // namespace

CRhRdkSharedTextureCache::~CRhRdkSharedTextureCache()
{
  // The key does not outlive its use in this process's memory.
  std::fill(m_key.begin(), m_key.end(), 0);
}

std::unique_ptr<CRhRdkSharedTextureCache> CRhRdkSharedTextureCache::Open(const std::string& folder,
                                                                         const std::string& key_file,
                                                                         std::uint64_t max_bytes,
                                                                         std::string& error)
{
  // The folder: a folder this process may search, that others may not write.
  const std::string in_folder = "cannot use the shared texture cache " + folder + ": ";
  struct stat st;
  if (folder.empty())
  {
    error = "cannot use the shared texture cache: no folder given";
    return nullptr;
  }
  if (stat(folder.c_str(), &st) != 0)
  {
    error = in_folder + std::strerror(errno);
    return nullptr;
  }
  // The first reason that applies is reported. Listing the folder needs read permission and
  // opening entries in it needs search permission, hence both flags.
  const char* folder_reason = !S_ISDIR(st.st_mode) ? "not a folder"
                              : (st.st_mode & S_IWOTH) != 0
                                  ? "others may write it (give it to the farm's group: chmod 2770)"
                              : access(folder.c_str(), R_OK | X_OK) != 0 ? "this user may not read it"
                                                                         : nullptr;
  if (folder_reason)
  {
    error = in_folder + folder_reason;
    return nullptr;
  }

  // The key: a regular file that others may not read and the group may not change.
  const std::string in_key = "cannot use the cache key file " + key_file + ": ";
  if (key_file.empty())
  {
    error = "the shared texture cache needs a farm key: set VELMORA_CACHE_KEY_FILE to a file of at least " +
            std::to_string(MinimumKeyBytes) + " bytes, mode 0600 or 0640";
    return nullptr;
  }
  // O_NONBLOCK keeps the open from hanging on a pipe. The checks below use fstat on this
  // descriptor, so they apply to the very file the key is read from.
  const CFd fd{open(key_file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (fd.m_fd < 0 || fstat(fd.m_fd, &st) != 0)
  {
    error = in_key + std::strerror(errno);
    return nullptr;
  }
  const bool bRegular = S_ISREG(st.st_mode);
  const std::size_t size = bRegular ? static_cast<std::size_t>(st.st_size) : 0;
  // Both texts are named variables because key_reason points into them until the error is put
  // together.
  const std::string too_short = "it has " + std::to_string(size) + " bytes, at least " +
                                std::to_string(MinimumKeyBytes) + " are needed";
  const std::string too_long = "it has more than " + std::to_string(MaximumKeyBytes) + " bytes";
  const char* key_reason = !bRegular                     ? "not a regular file"
                           : (st.st_mode & S_IRWXO) != 0 ? "others may read or write it (chmod 0640)"
                           : (st.st_mode & S_IWGRP) != 0 ? "the group may write it (chmod 0640)"
                           : size < MinimumKeyBytes      ? too_short.c_str()
                           : size > MaximumKeyBytes      ? too_long.c_str()
                                                         : nullptr;
  std::unique_ptr<CRhRdkSharedTextureCache> cache(new CRhRdkSharedTextureCache);
  // Read only after the checks have passed, so `size` is within the key limits here. If the read
  // fails, the cache is destroyed on return and its destructor clears the partial key.
  if (!key_reason && !ReadAll(fd.m_fd, cache->m_key, size)) key_reason = "it cannot be read whole";
  if (key_reason)
  {
    error = in_key + key_reason;
    return nullptr;
  }

  cache->m_folder = folder;
  cache->m_max_bytes = max_bytes;
  // One byte is held back so that the name ends in a zero even if gethostname cuts it short.
  char host[256] = {};
  cache->m_host = gethostname(host, sizeof host - 1) == 0 && host[0] ? host : "host";
  // The host becomes part of a file name in HiddenName, where a slash would point into a
  // subfolder.
  std::replace(cache->m_host.begin(), cache->m_host.end(), '/', '_');
  return cache;
}

CRhRdkSharedTextureCache* CRhRdkSharedTextureCache::Current()
{
  return g_current.get();
}

// Takes ownership; a null `cache` leaves the process without a current one.
void CRhRdkSharedTextureCache::Use(std::unique_ptr<CRhRdkSharedTextureCache> cache)
{
  g_current = std::move(cache);
}

// Splits the text into leading digits and a unit of at most one letter, in either case. `bytes` is
// written only on success.
bool CRhRdkSharedTextureCache::ParseSize(const std::string& text, std::uint64_t& bytes, std::string& error)
{
  struct CUnit
  {
    char m_letter;
    int m_shift;
  };
  static constexpr CUnit kUnits[] = {{'K', 10}, {'M', 20}, {'G', 30}, {'T', 40}};
  constexpr CUnit kNoUnit{0, 0};
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
    digits++;
  const std::string rest = text.substr(digits);
  const CUnit* unit = rest.empty() ? &kNoUnit : nullptr;
  for (const CUnit& row : kUnits)
    if (rest.size() == 1 && (rest[0] == row.m_letter || rest[0] == row.m_letter + ('a' - 'A'))) unit = &row;
  std::uint64_t value = 0;
  // At most 15 digits always fit 64 bits, so stoull cannot throw.
  bool bFits = digits > 0 && digits <= 15;
  if (bFits) value = std::stoull(text.substr(0, digits));
  // Bounding the value by 2^(62 - shift) keeps the shifted result at or below 2^62. For "10G" the
  // shift is 30: 10 is below 2^32, and the result is 10737418240. `unit` is null for an unknown
  // suffix and is tested before it is used.
  bFits = bFits && unit && value > 0 && value <= (std::uint64_t(1) << (62 - unit->m_shift));
  if (!bFits)
  {
    error = "not a size: " + text + " (a positive number of bytes with an optional K, M, G or T: 500M, 10G)";
    return false;
  }
  bytes = value << unit->m_shift;
  return true;
}

// Builds names such as "256x128-3f...entry", two hex digits per digest byte, high half first. The
// same request thus leads every process to the same file.
std::string CRhRdkSharedTextureCache::EntryPath(int width, int height,
                                                const CRhRdkKeyDigest::Value& key_digest) const
{
  static const char digits[] = "0123456789abcdef";
  std::string name = std::to_string(width) + "x" + std::to_string(height) + "-";
  for (unsigned char byte : key_digest)
  {
    name += digits[byte >> 4];
    name += digits[byte & 15];
  }
  return m_folder + "/" + name + kEntrySuffix;
}

// The label, sizes and digest have fixed lengths, so the bytes of one field cannot pass for those
// of another. Because size and digest are covered, an entry copied to another entry's name fails
// the check in Read.
std::vector<unsigned char> CRhRdkSharedTextureCache::Mac(int width, int height,
                                                         const CRhRdkKeyDigest::Value& key_digest,
                                                         const unsigned char* png, std::size_t size) const
{
  hmac_sha256_ctx context;
  hmac_sha256_set_key(&context, m_key.size(), m_key.data());
  unsigned char sizes[8];
  PutBigEndian(sizes, static_cast<std::uint32_t>(width));
  PutBigEndian(sizes + 4, static_cast<std::uint32_t>(height));
  // sizeof includes the label's closing zero; dropping it would change every MAC and make existing
  // entries unreadable.
  hmac_sha256_update(&context, sizeof kMacLabel, reinterpret_cast<const std::uint8_t*>(kMacLabel));
  hmac_sha256_update(&context, sizeof sizes, sizes);
  hmac_sha256_update(&context, key_digest.size(), key_digest.data());
  hmac_sha256_update(&context, size, png);
  std::vector<unsigned char> mac(kMacBytes);
  hmac_sha256_digest(&context, mac.size(), mac.data());
  return mac;
}

bool CRhRdkSharedTextureCache::Read(int width, int height, const CRhRdkKeyDigest::Value& key_digest,
                                    std::vector<unsigned char>& png)
{
  const std::string path = EntryPath(width, height, key_digest);
  // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps a pipe under this name
  // from stalling the caller.
  const CFd fd{open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  const auto reject = [&]
  {
    m_rejected++;
    return false;
  };
  // Anything but a missing entry (a symbolic link, a file this user may not read) is ignored.
  if (fd.m_fd < 0) return errno == ENOENT ? false : reject();
  // A PNG is never much larger than its raw pixels.
  const std::size_t limit = kMacBytes + std::size_t(width) * std::size_t(height) * 4 + (1 << 20);
  struct stat st;
  std::vector<unsigned char> bytes;
  if (fstat(fd.m_fd, &st) != 0 || !S_ISREG(st.st_mode) || std::size_t(st.st_size) <= kMacBytes ||
      std::size_t(st.st_size) > limit || !ReadAll(fd.m_fd, bytes, std::size_t(st.st_size)))
    return reject();
  const std::vector<unsigned char> mac =
      Mac(width, height, key_digest, bytes.data() + kMacBytes, bytes.size() - kMacBytes);
  // memeql_sec takes the same time wherever the bytes differ, so timing does not tell how much of
  // a MAC matched. Nothing in the image is looked at before this passes.
  if (!memeql_sec(mac.data(), bytes.data(), kMacBytes)) return reject();
  bytes.erase(bytes.begin(), bytes.begin() + kMacBytes);
  if (!IsPngOfSize(bytes, width, height)) return reject();
  // The stamp that eviction reads; a member that may not write it leaves it as it was.
  futimens(fd.m_fd, nullptr);
  m_hits++;
  // Set only here, so the caller's `png` is unchanged after a miss or a rejection.
  png = std::move(bytes);
  return true;
}

// Makes a fresh name for each call from the host, process id, a running number and a random salt.
// The host matters because machines sharing the folder can have equal process ids.
std::string CRhRdkSharedTextureCache::HiddenName(const char* kind)
{
  static std::random_device device;
  static std::mutex mutex;
  unsigned salt = 0;
  {
    // The random device is shared by all calls in the process, so its use is serialised.
    const std::lock_guard lock(mutex);
    salt = device();
  }
  char name[64];
  std::snprintf(name, sizeof name, "-%ld-%u-%08x", static_cast<long>(getpid()), m_names++, salt);
  return m_folder + "/" + kHiddenPrefix + kind + "-" + m_host + name;
}

bool CRhRdkSharedTextureCache::Store(int width, int height, const CRhRdkKeyDigest::Value& key_digest,
                                     const std::vector<unsigned char>& png, std::string& error)
{
  const std::string path = EntryPath(width, height, key_digest);
  const std::string temporary = HiddenName("tmp");
  // One line for the folder, whichever entry: a run warns once.
  const auto fail = [&](const std::string& reason)
  {
    error = "cannot store in the shared texture cache " + m_folder + ": " + reason;
    unlink(temporary.c_str());
    return false;
  };
  const std::vector<unsigned char> mac = Mac(width, height, key_digest, png.data(), png.size());
  {
    // O_EXCL refuses a name that already exists. When the open fails there is no file of ours to
    // remove, so that branch returns without calling `fail`. The enclosing block closes the file
    // before the rename.
    const CFd fd{open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660)};
    if (fd.m_fd < 0)
    {
      error = "cannot store in the shared texture cache " + m_folder + ": " + std::strerror(errno);
      return false;
    }
    // 0660 whatever the umask: group members refresh the stamps of the entries they use.
    if (fchmod(fd.m_fd, 0660) != 0 || !WriteAll(fd.m_fd, mac.data(), mac.size()) ||
        !WriteAll(fd.m_fd, png.data(), png.size()) || fsync(fd.m_fd) != 0)
      return fail(std::strerror(errno));
  }
  // The data was synced first, so the final name never refers to a half-written entry. Renaming
  // within one folder replaces an older entry in one step: a reader opens either the old file or
  // the new one, both whole.
  if (rename(temporary.c_str(), path.c_str()) != 0) return fail(std::strerror(errno));
  m_stores++;
  // The new entry counts too: one that alone exceeds the limit is evicted at once, though Store
  // still reports success.
  Trim();
  return true;
}

void CRhRdkSharedTextureCache::Trim()
{
  // Zero means no limit; the scan is then skipped altogether, including the removal of old hidden
  // files.
  if (m_max_bytes == 0) return;
  struct CEntry
  {
    timespec m_stamp;
    std::string m_name;
    std::uint64_t m_bytes;
  };
  std::vector<CEntry> entries;
  std::uint64_t total = 0;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(m_folder.c_str()), closedir);
  if (!dir) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* item = readdir(dir.get()))
  {
    const std::string name = item->d_name;
    const bool bHidden = name.compare(0, std::strlen(kHiddenPrefix), kHiddenPrefix) == 0;
    if (!bHidden && !EndsWith(name, kEntrySuffix)) continue;
    const std::string path = m_folder + "/" + name;
    struct stat st;
    // lstat does not follow links, so a link is skipped and adds nothing to the total.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (bHidden)
    {
      // Hidden files are never counted in `total`; they are only removed once their writer must be
      // presumed gone.
      if (now - st.st_mtime > kDeadAfterSeconds) unlink(path.c_str());
      continue;
    }
    entries.push_back({st.st_mtim, name, std::uint64_t(st.st_size)});
    total += std::uint64_t(st.st_size);
  }
  if (total <= m_max_bytes) return;
  // Oldest stamp first. The name breaks ties, so processes that see the same files evict in the
  // same order.
  std::sort(entries.begin(), entries.end(),
            [](const CEntry& a, const CEntry& b)
            {
              return std::tie(a.m_stamp.tv_sec, a.m_stamp.tv_nsec, a.m_name) <
                     std::tie(b.m_stamp.tv_sec, b.m_stamp.tv_nsec, b.m_name);
            });
  for (const CEntry& entry : entries)
  {
    // With a limit of 100 and entries of 60, 50 and 40 from oldest to newest, the total of 150
    // drops to 90 after the first, and the rest stay.
    if (total <= m_max_bytes) break;
    // Renamed first: of several evicting processes only one takes the entry and counts it.
    const std::string victim = HiddenName("evict");
    if (rename((m_folder + "/" + entry.m_name).c_str(), victim.c_str()) == 0)
    {
      unlink(victim.c_str());
      m_evicted++;
    }
    else if (errno != ENOENT)
      continue;
    total -= entry.m_bytes; // gone, by this process or another
  }
}

// A plain miss appears in none of these numbers, and evictions by other processes are not
// included.
CRhRdkSharedTextureCache::CCounts CRhRdkSharedTextureCache::Counts() const
{
  return {m_hits, m_stores, m_rejected, m_evicted};
}
