#include "host/rdk/CRhRdkTextureCache.h"

#include "host/rdk/CRhRdkSharedTextureCache.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/ImageDecoding.h"
#include "host/rhino/RhinoFileWriter.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <nettle/sha2.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <vector>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

namespace
{
std::string Normal(const std::string& folder)
{
  return std::filesystem::path(folder).lexically_normal().string();
}

// The values of the variables that name the folder, in this order; unset reads as empty.
using CFolderVariables = std::array<std::string, 3>;
constexpr const char* kFolderVariables[] = {"VELMORA_CACHE_DIR", "XDG_CACHE_HOME", "HOME"};

// True when every variable still has the value in `values`.
bool SameVariables(const CFolderVariables& values)
{
  for (std::size_t i = 0; i < values.size(); i++)
  {
    const char* value = std::getenv(kFolderVariables[i]);
    if (values[i] != (value ? value : "")) return false;
  }
  return true;
}

CFolderVariables FolderVariables()
{
  CFolderVariables values;
  for (std::size_t i = 0; i < values.size(); i++)
    if (const char* value = std::getenv(kFolderVariables[i])) values[i] = value;
  return values;
}

// The folder that the variables name, as written; the user database stands in for an
// unset HOME. Empty without a home folder.
std::string NamedFolder(const CFolderVariables& values)
{
  const auto& [cache_dir, xdg, home_variable] = values;
  if (!cache_dir.empty()) return Normal(cache_dir);
  if (!xdg.empty()) return Normal(xdg + "/velmora/textures");
  std::string home = home_variable;
  if (home.empty())
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  return home.empty() ? "" : Normal(home + "/.cache/velmora/textures");
}

// The folder worked out for the variables' values last seen.
struct CFolderMemo
{
  bool m_bSet = false;
  CFolderVariables m_values;
  std::string m_folder; // as NamedFolder gives it: absolute, or relative to the working folder
};

// A relative folder against the working folder of the moment.
std::string Absolute(const std::string& folder)
{
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  return ec ? folder : absolute.lexically_normal().string();
}

// Whether this process may read the file whose status is `st`: from its mode bits when
// the process's user owns it (the cache's own files), else by asking the system.
bool IsReadable(const std::string& path, const struct stat& st)
{
  static const uid_t user = geteuid();
  if (st.st_uid == user) return user == 0 || (st.st_mode & S_IRUSR) != 0;
  return access(path.c_str(), R_OK) == 0;
}

// Makes `folder` and its missing parents with mode 0700. False with errno's reason in
// `error` when a part cannot be made or is not a folder.
bool MakeFolder(const std::string& folder, std::string& error)
{
  std::string part;
  std::size_t at = 0;
  while (at != std::string::npos)
  {
    at = folder.find('/', at + 1);
    part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
    {
      error = "cannot make the texture cache folder " + part + ": " + std::strerror(errno);
      return false;
    }
  }
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
  {
    error = "cannot make the texture cache folder " + folder + ": " + std::strerror(ENOTDIR);
    return false;
  }
  return true;
}

std::string Hex(const CRhRdkKeyDigest::Value& digest)
{
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : digest)
  {
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

void PutBigEndian(std::vector<unsigned char>& out, std::size_t at, ON__UINT32 value)
{
  for (int i = 0; i < 4; i++)
    out[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

ON__UINT32 GetBigEndian(const unsigned char* p)
{
  return (ON__UINT32(p[0]) << 24) | (ON__UINT32(p[1]) << 16) | (ON__UINT32(p[2]) << 8) | ON__UINT32(p[3]);
}

// A PNG begins with its 8-byte signature and the 25-byte header chunk.
constexpr std::size_t kPngSignature = 8;
constexpr std::size_t kPngHeaderEnd = kPngSignature + 25;
constexpr unsigned char kPngMagic[kPngSignature] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Inserts a text chunk "keyword\0text" right after the header chunk of the PNG `png`.
void InsertTextChunk(std::vector<unsigned char>& png, const std::string& keyword, const std::string& text)
{
  std::vector<unsigned char> chunk(12 + keyword.size() + 1 + text.size());
  PutBigEndian(chunk, 0, static_cast<ON__UINT32>(chunk.size() - 12));
  std::memcpy(&chunk[4], "tEXt", 4);
  std::memcpy(&chunk[8], keyword.data(), keyword.size());
  chunk[8 + keyword.size()] = 0;
  std::memcpy(&chunk[9 + keyword.size()], text.data(), text.size());
  const uLong crc = crc32(0, &chunk[4], static_cast<uInt>(chunk.size() - 8));
  PutBigEndian(chunk, chunk.size() - 4, static_cast<ON__UINT32>(crc));
  png.insert(png.begin() + kPngHeaderEnd, chunk.begin(), chunk.end());
}

// The offset of the first text chunk with `keyword` before the image data, and its data's
// length; npos if none.
std::size_t FindTextChunkAt(const std::vector<unsigned char>& png, const std::string& keyword,
                            std::size_t& length)
{
  if (png.size() < kPngHeaderEnd || std::memcmp(png.data(), kPngMagic, kPngSignature) != 0)
    return std::string::npos;
  for (std::size_t at = kPngSignature; png.size() - at >= 12;)
  {
    length = GetBigEndian(&png[at]);
    if (length > png.size() - at - 12) return std::string::npos;
    const unsigned char* type = &png[at + 4];
    const unsigned char* data = &png[at + 8];
    if (std::memcmp(type, "IDAT", 4) == 0) return std::string::npos;
    if (std::memcmp(type, "tEXt", 4) == 0 && length > keyword.size() &&
        std::memcmp(data, keyword.data(), keyword.size()) == 0 && data[keyword.size()] == 0)
      return at;
    at += 12 + length;
  }
  return std::string::npos;
}

// The text of the first text chunk with `keyword` before the image data; empty if none.
std::string FindTextChunk(const std::vector<unsigned char>& png, const std::string& keyword)
{
  std::size_t length = 0;
  const std::size_t at = FindTextChunkAt(png, keyword, length);
  if (at == std::string::npos) return {};
  return std::string(reinterpret_cast<const char*>(&png[at + 8]) + keyword.size() + 1,
                     length - keyword.size() - 1);
}

// True when `png` is a PNG signature and whole chunks with matching CRCs, the first the
// header of a width x height image, the last IEND with nothing after it. Cheap beside a
// decode (one CRC pass), and enough to catch a truncated or damaged file.
bool IsWholePng(const std::vector<unsigned char>& png, int width, int height)
{
  if (png.size() < kPngHeaderEnd || std::memcmp(png.data(), kPngMagic, kPngSignature) != 0 ||
      std::memcmp(&png[kPngSignature + 4], "IHDR", 4) != 0 ||
      GetBigEndian(&png[kPngSignature + 8]) != ON__UINT32(width) ||
      GetBigEndian(&png[kPngSignature + 12]) != ON__UINT32(height))
    return false;
  for (std::size_t at = kPngSignature; png.size() - at >= 12;)
  {
    const ON__UINT32 length = GetBigEndian(&png[at]);
    if (length > png.size() - at - 12) return false;
    const std::size_t end = at + 12 + std::size_t(length);
    if (libdeflate_crc32(0, &png[at + 4], std::size_t(length) + 4) != GetBigEndian(&png[end - 4]))
      return false;
    if (std::memcmp(&png[at + 4], "IEND", 4) == 0) return end == png.size();
    at = end;
  }
  return false;
}

// Removes the first text chunk with `keyword` before the image data (the one InsertTextChunk
// added), giving back the PNG as it was before.
void RemoveTextChunk(std::vector<unsigned char>& png, const std::string& keyword)
{
  std::size_t length = 0;
  const std::size_t at = FindTextChunkAt(png, keyword, length);
  if (at != std::string::npos)
    png.erase(png.begin() + static_cast<std::ptrdiff_t>(at),
              png.begin() + static_cast<std::ptrdiff_t>(at + 12 + length));
}

// SHA-256 of a PNG file's bytes.
CRhRdkKeyDigest::Value ImageDigest(const std::vector<unsigned char>& png)
{
  CRhRdkKeyDigest digest;
  digest.Bytes(png.data(), png.size());
  return digest.Finish();
}

// The temporary files that killed stores left in `folder`, removed on the first store into
// it in this process (one pass over the folder per process).
void RemoveDeadStores(const std::string& folder)
{
  static std::mutex mutex;
  static std::set<std::string> swept;
  const std::lock_guard lock(mutex);
  if (swept.insert(folder).second) RhinoRemoveDeadWritersFiles(folder);
}

// Bakes counted by CRhRdkTextureCache::CountBake.
std::atomic<int> g_bakes{0};
} // namespace

std::string CRhRdkTextureCache::Folder()
{
  static std::mutex mutex;
  static CFolderMemo memo;
  const std::lock_guard lock(mutex);
  if (!memo.m_bSet || !SameVariables(memo.m_values))
  {
    memo.m_values = FolderVariables();
    memo.m_folder = NamedFolder(memo.m_values);
    memo.m_bSet = true;
  }
  return memo.m_folder.empty() || memo.m_folder.front() == '/' ? memo.m_folder : Absolute(memo.m_folder);
}

struct CRhRdkKeyDigest::CState
{
  sha256_ctx m_context;
};

CRhRdkKeyDigest::CRhRdkKeyDigest() : m_state(std::make_unique<CState>())
{
  sha256_init(&m_state->m_context);
}

CRhRdkKeyDigest::~CRhRdkKeyDigest() = default;

void CRhRdkKeyDigest::Bytes(const void* bytes, std::size_t size)
{
  sha256_update(&m_state->m_context, size, static_cast<const std::uint8_t*>(bytes));
}

CRhRdkKeyDigest::Value CRhRdkKeyDigest::Finish()
{
  Value value{};
  sha256_digest(&m_state->m_context, value.size(), value.data());
  return value;
}

void CRhRdkTextureCache::CountBake()
{
  g_bakes++;
}

int CRhRdkTextureCache::BakeCount()
{
  return g_bakes;
}

CRhRdkTextureCache::CRhRdkTextureCache(int width, int height, unsigned int key)
    : m_width(width), m_height(height), m_folder(Folder())
{
  char name[64];
  std::snprintf(name, sizeof name, "%dx%d-%08x.png", width, height, key);
  m_path = m_folder.empty() ? name : m_folder + "/" + name;
}

std::string CRhRdkTextureCache::Name() const
{
  return m_folder.empty() ? m_path : m_path.substr(m_folder.size() + 1);
}

ON_wString CRhRdkTextureCache::Filename() const
{
  return ON_wString(m_path.c_str());
}

bool CRhRdkTextureCache::CheckFolder()
{
  struct stat st;
  if (stat(m_folder.c_str(), &st) != 0)
  {
    m_error = "cannot use the texture cache folder " + m_folder + ": " + std::strerror(errno);
    return false;
  }
  const char* reason = !S_ISDIR(st.st_mode)                      ? "not a folder"
                       : st.st_uid != geteuid()                  ? "another user owns it"
                       : (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 ? "group or others may write it"
                                                                 : nullptr;
  if (reason) m_error = "cannot use the texture cache folder " + m_folder + ": " + reason;
  return !reason;
}

bool CRhRdkTextureCache::HasCachedTexture() const
{
  struct stat st;
  return !m_folder.empty() && lstat(m_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
         st.st_uid == geteuid() && IsReadable(m_path, st) &&
         const_cast<CRhRdkTextureCache*>(this)->CheckFolder();
}

bool CRhRdkTextureCache::ReadImageFile(std::vector<unsigned char>& bytes)
{
  if (ReadPrivateFile(bytes)) return true;
  CRhRdkSharedTextureCache* shared = CRhRdkSharedTextureCache::Current();
  if (!shared || m_digest == CRhRdkKeyDigest::Value{} || !shared->Read(m_width, m_height, m_digest, bytes))
    return false;
  // A shared hit is copied into the private cache, which later runs read first.
  StorePrivate(bytes);
  m_error.clear();
  return true;
}

bool CRhRdkTextureCache::ReadPrivateFile(std::vector<unsigned char>& bytes)
{
  m_error.clear();
  struct stat st;
  if (m_folder.empty() || lstat(m_path.c_str(), &st) != 0) return false; // not stored
  if (!CheckFolder()) return false;

  // An entry that is not a proved image of this size is removed.
  const auto reject = [&]
  {
    unlink(m_path.c_str());
    return false;
  };
  const int fd = open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? false : reject();
  struct CFd
  {
    int m_fd;
    ~CFd() { close(m_fd); }
  } const owner{fd};
  // A PNG is never much larger than its raw pixels.
  const std::size_t limit = std::size_t(m_width) * std::size_t(m_height) * 4 + (1 << 20);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_size <= 0 ||
      std::size_t(st.st_size) > limit)
    return reject();
  std::vector<unsigned char> read_bytes(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < read_bytes.size())
  {
    const ssize_t n = read(fd, read_bytes.data() + got, read_bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got != read_bytes.size() || !IsWholePng(read_bytes, m_width, m_height)) return reject();
  // The chunk holds the key's digest, then the digest of the image's own file.
  const std::string proof = FindTextChunk(read_bytes, DigestKeyword);
  const std::size_t key_digits = 2 * m_digest.size();
  if (proof.size() != 2 * key_digits ||
      (m_digest != CRhRdkKeyDigest::Value{} && proof.compare(0, key_digits, Hex(m_digest)) != 0))
    return reject();
  RemoveTextChunk(read_bytes, DigestKeyword);
  if (proof.compare(key_digits, key_digits, Hex(ImageDigest(read_bytes))) != 0) return reject();
  bytes = std::move(read_bytes);
  return true;
}

bool CRhRdkTextureCache::ReadTexture(CRhinoDib& image)
{
  std::vector<unsigned char> bytes;
  if (!ReadImageFile(bytes)) return false;
  // Decoded from the bytes already proved, so that what was checked is what is read.
  CRhinoDecodedImage decoded;
  std::string reason;
  CRhinoDib copy;
  if (!RhinoDecodeImage(bytes.data(), bytes.size(), decoded, reason) || decoded.m_width != m_width ||
      decoded.m_height != m_height)
  {
    unlink(m_path.c_str());
    return false;
  }
  if (!copy.CreateDib(m_width, m_height, 24, false))
  {
    m_error = copy.LastError();
    return false;
  }
  const std::size_t row_bytes = std::size_t(m_width) * CRhinoDib::BytesPerPixel;
  for (int y = 0; y < m_height; y++)
    std::memcpy(copy.Row(m_height - 1 - y), &decoded.m_rgb[std::size_t(y) * row_bytes], row_bytes);
  image = std::move(copy);
  return true;
}

bool CRhRdkTextureCache::ReadPng(std::vector<unsigned char>& png)
{
  std::vector<unsigned char> bytes;
  if (!ReadImageFile(bytes)) return false;
  png = std::move(bytes);
  return true;
}

bool CRhRdkTextureCache::AddTexture(const CRhinoDib& bitmap)
{
  if (bitmap.IsEmpty())
  {
    m_error = "cannot store " + Name() + ": the image is empty";
    return false;
  }
  std::vector<unsigned char> png;
  if (!bitmap.Encode(m_path, png))
  {
    m_error = bitmap.LastError();
    return false;
  }
  return AddPng(png);
}

bool CRhRdkTextureCache::AddPng(const std::vector<unsigned char>& png)
{
  const bool bStored = StorePrivate(png);
  CRhRdkSharedTextureCache* shared = CRhRdkSharedTextureCache::Current();
  if (!shared || png.empty() || m_digest == CRhRdkKeyDigest::Value{}) return bStored;
  std::string error;
  if (!shared->Store(m_width, m_height, m_digest, png, error))
    RhinoApp().Warning(error, "shared texture cache");
  return bStored;
}

bool CRhRdkTextureCache::StorePrivate(const std::vector<unsigned char>& png)
{
  if (m_folder.empty())
  {
    m_error = "cannot store " + Name() + ": no texture cache folder (HOME is not set)";
    return false;
  }
  if (png.empty())
  {
    m_error = "cannot store " + Name() + ": the image is empty";
    return false;
  }
  if (!MakeFolder(m_folder, m_error) || !CheckFolder()) return false;
  RemoveDeadStores(m_folder);
  std::vector<unsigned char> stored = png;
  InsertTextChunk(stored, DigestKeyword, Hex(m_digest) + Hex(ImageDigest(png)));
  if (!RhinoWriteFile(m_path, stored.data(), stored.size(), m_error, false)) return false;
  m_error.clear();
  return true;
}
