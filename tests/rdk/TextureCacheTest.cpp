// The texture cache: names and folder, a store and a lookup, concurrent stores of one
// entry, a folder that cannot be made, and entries that are no image file.

#include "host/opennurbs/ON_CRC32.h"
#include "host/rdk/CRhRdkTextureCache.h"
#include "host/rhino/CRhinoDib.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Sets (or, for null, unsets) an environment variable while it lives.
class CScopedEnv
{
public:
  // Copies the old value, because the pointer from getenv may no longer be valid after setenv. An
  // empty m_old means the variable was unset, which is kept apart from one set to an empty string.
  // The name is stored as a pointer and must outlive the object; the tests pass literals.
  CScopedEnv(const char* name, const char* value) : m_name(name)
  {
    if (const char* old = std::getenv(name)) m_old = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~CScopedEnv() { m_old ? setenv(m_name, m_old->c_str(), 1) : unsetenv(m_name); }

private:
  const char* m_name;
  std::optional<std::string> m_old;
};

ON__UINT32 BigEndian(const unsigned char* p)
{
  // Each byte is widened before the shift; as a plain int, a first byte of 128 or more would
  // overflow in the shift by 24. The bytes 0, 0, 1, 2 give 258.
  return (ON__UINT32(p[0]) << 24) | (ON__UINT32(p[1]) << 16) | (ON__UINT32(p[2]) << 8) | ON__UINT32(p[3]);
}

void PutBigEndian(unsigned char* p, ON__UINT32 value)
{
  for (int i = 0; i < 4; i++)
    p[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// The offset of the first chunk of `type` in the PNG `png`, or npos.
std::size_t FindChunk(const std::vector<unsigned char>& png, const char* type)
{
  // Chunks start after the 8-byte signature. Each has a 4-byte length, a 4-byte type, the data and
  // a 4-byte CRC, so the next one is 12 bytes plus the length further on. The bound leaves room
  // for the smallest chunk, which keeps the length and type reads inside the buffer.
  for (std::size_t at = 8; at + 12 <= png.size(); at += 12 + BigEndian(&png[at]))
    if (std::memcmp(&png[at + 4], type, 4) == 0) return at;
  return std::string::npos;
}

CRhinoDib Uniform(float r, float g, float b)
{
  CRhinoDib dib(16, 8);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 16; x++)
      dib.SetPixel(x, y, r, g, b, 1);
  return dib;
}
} // namespace

TEST(TextureCache, NamesEntriesBySizeAndKeyInTheEnvironmentsFolder)
{
  CTestFolder folder;
  const CScopedEnv cache("VELMORA_CACHE_DIR", (folder / "cache").c_str());
  const struct
  {
    int w, h;
    unsigned int key;
    const char* name;
  } cases[] = {
      {256, 256, 0x2b2f49d1u, "256x256-2b2f49d1.png"},
      {8, 4096, 0u, "8x4096-00000000.png"},
      {1, 1, 0xffffffffu, "1x1-ffffffff.png"},
  };
  // The size is written in decimal, width first, and the key as eight lower-case hexadecimal
  // digits, padded with zeros: key 0 becomes 00000000.
  for (const auto& c : cases)
    EXPECT_EQ(CRhRdkTextureCache(c.w, c.h, c.key).Filename().ToUtf8(),
              folder / (std::string("cache/") + c.name));
  EXPECT_FALSE(std::filesystem::exists(folder / "cache")); // naming makes no folder
}

TEST(TextureCache, FolderFallsBackFromCacheDirToXdgToHome)
{
  CTestFolder folder;
  const CScopedEnv home("HOME", folder.Path().c_str());
  {
    // An empty value counts as unset, so the choice falls through to XDG_CACHE_HOME, under which
    // velmora/textures is added. With that unset too, .cache under HOME takes its place.
    const CScopedEnv cache("VELMORA_CACHE_DIR", "");
    const CScopedEnv xdg("XDG_CACHE_HOME", (folder / "xdg").c_str());
    EXPECT_EQ(CRhRdkTextureCache::Folder(), folder / "xdg/velmora/textures");
  }
  {
    const CScopedEnv cache("VELMORA_CACHE_DIR", nullptr);
    const CScopedEnv xdg("XDG_CACHE_HOME", nullptr);
    EXPECT_EQ(CRhRdkTextureCache::Folder(), folder / ".cache/velmora/textures");
  }
  const CScopedEnv cache("VELMORA_CACHE_DIR", "relative/cache");
  EXPECT_EQ(CRhRdkTextureCache::Folder(), (std::filesystem::current_path() / "relative/cache").string());
}

TEST(TextureCache, FolderFollowsTheEnvironmentAndTheWorkingFolderOfTheMoment)
{
  CTestFolder folder;
  {
    const CScopedEnv cache("VELMORA_CACHE_DIR", (folder / "one").c_str());
    EXPECT_EQ(CRhRdkTextureCache(8, 8, 1u).Filename().ToUtf8(), folder / "one/8x8-00000001.png");
  }
  {
    const CScopedEnv cache("VELMORA_CACHE_DIR", (folder / "two").c_str());
    EXPECT_EQ(CRhRdkTextureCache(8, 8, 1u).Filename().ToUtf8(), folder / "two/8x8-00000001.png");
  }
  // A relative folder is resolved against the working folder at each entry.
  const CScopedEnv cache("VELMORA_CACHE_DIR", "cache");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::create_directories(folder / "a");
  std::filesystem::create_directories(folder / "b");
  std::filesystem::current_path(folder / "a");
  // The folders are read into strings while the working folder is changed, and compared only after
  // it is put back, so the rest of the process is not left in the test folder.
  const std::string in_a = CRhRdkTextureCache::Folder();
  std::filesystem::current_path(folder / "b");
  const std::string in_b = CRhRdkTextureCache::Folder();
  std::filesystem::current_path(before);
  EXPECT_EQ(in_a, folder / "a/cache");
  EXPECT_EQ(in_b, folder / "b/cache");
}

TEST(TextureCache, StoresAnImageThatALaterEntryFinds)
{
  CTestFolder folder;
  const CScopedEnv cache("VELMORA_CACHE_DIR", (folder / "a/b/cache").c_str());
  CRhRdkTextureCache entry(16, 8, 0x1234abcdu);
  EXPECT_FALSE(entry.HasCachedTexture());
  ASSERT_TRUE(entry.AddTexture(Uniform(1, 0, 0))) << entry.LastError();

  // Asked of new entry objects, so the answer has to come from the file. A key one higher, or
  // width and height swapped, names another entry.
  EXPECT_TRUE(CRhRdkTextureCache(16, 8, 0x1234abcdu).HasCachedTexture());
  EXPECT_FALSE(CRhRdkTextureCache(16, 8, 0x1234abceu).HasCachedTexture());
  EXPECT_FALSE(CRhRdkTextureCache(8, 16, 0x1234abcdu).HasCachedTexture());

  CRhinoDib read;
  ASSERT_EQ(read.ReadFromFile(entry.Filename()), 1);
  float r = 0, g = 0, b = 0, a = 0;
  ASSERT_TRUE(read.GetPixel(15, 7, r, g, b, a));
  EXPECT_EQ(read.Width(), 16);
  EXPECT_EQ(r, 1.0f);
  EXPECT_EQ(g, 0.0f);

  // The folders it made are private; nothing but the entry is left in the folder.
  for (const char* made : {"a", "a/b", "a/b/cache"})
  {
    struct stat st;
    ASSERT_EQ(stat((folder / made).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "a/b/cache"), {}), 1);

  // A second store replaces the image.
  ASSERT_TRUE(entry.AddTexture(Uniform(0, 0, 1)));
  ASSERT_EQ(read.ReadFromFile(entry.Filename()), 1);
  read.GetPixel(0, 0, r, g, b, a);
  EXPECT_EQ(b, 1.0f);
}

TEST(TextureCache, TwoProcessesStoringOneEntryLeaveOneWholeImage)
{
  CTestFolder folder;
  const CScopedEnv cache("VELMORA_CACHE_DIR", (folder / "cache").c_str());
  const CRhRdkTextureCache entry(16, 8, 7u);
  pid_t children[2];
  for (int i = 0; i < 2; i++)
  {
    children[i] = fork();
    ASSERT_GE(children[i], 0);
    if (children[i] == 0)
    {
      CRhRdkTextureCache mine(16, 8, 7u);
      // Process 0 stores pure green and process 1 pure red, so an image mixed from both would show
      // pixels that differ.
      const CRhinoDib dib = Uniform(i, 1 - i, 0);
      bool ok = true;
      for (int n = 0; n < 25; n++)
        ok = mine.AddTexture(dib) && ok;
      // Leaves without unwinding, so the child does not destroy the test folder object that the
      // parent still uses.
      _exit(ok ? 0 : 1);
    }
  }
  for (pid_t child : children)
  {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  CRhinoDib read;
  ASSERT_EQ(read.ReadFromFile(entry.Filename()), 1);
  float r0, g0, b0, a0, r, g, b, a;
  // Either colour is accepted, since the order of the last stores is not fixed. Each pixel has
  // only to match the first.
  read.GetPixel(0, 0, r0, g0, b0, a0);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 16; x++)
    {
      read.GetPixel(x, y, r, g, b, a);
      EXPECT_TRUE(r == r0 && g == g0) << x << ", " << y;
    }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "cache"), {}), 1); // no temporary left
}

TEST(TextureCache, AFolderThatCannotBeMadeFailsQuietly)
{
  CTestFolder folder;
  std::ofstream(folder / "file") << "a regular file where a folder should be";
  const CScopedEnv cache("VELMORA_CACHE_DIR", (folder / "file/cache").c_str());
  CRhRdkTextureCache entry(16, 8, 1u);
  EXPECT_EQ(entry.Filename().ToUtf8(), folder / "file/cache/16x8-00000001.png");
  EXPECT_FALSE(entry.AddTexture(Uniform(1, 1, 1)));
  EXPECT_NE(entry.LastError().find("file/cache"), std::string::npos) << entry.LastError();
  EXPECT_FALSE(entry.HasCachedTexture());
}

TEST(TextureCache, RefusesAnEmptyBitmapAndIgnoresEntriesThatAreNoImageFile)
{
  CTestFolder folder;
  const CScopedEnv cache("VELMORA_CACHE_DIR", folder.Path().c_str());
  CRhRdkTextureCache entry(16, 8, 2u);
  EXPECT_FALSE(entry.AddTexture(CRhinoDib()));
  EXPECT_FALSE(entry.LastError().empty());
  std::ofstream(entry.Filename().ToUtf8()).close();
  EXPECT_FALSE(entry.HasCachedTexture()) << "an empty file";

  const CRhRdkTextureCache folder_entry(16, 8, 3u);
  std::filesystem::create_directories(folder_entry.Filename().ToUtf8());
  EXPECT_FALSE(folder_entry.HasCachedTexture()) << "a folder";
}

TEST(TextureCache, IgnoresAnEntryThisUserMayNotRead)
{
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  CTestFolder folder;
  const CScopedEnv cache("VELMORA_CACHE_DIR", folder.Path().c_str());
  CRhRdkTextureCache unreadable(16, 8, 4u);
  ASSERT_TRUE(unreadable.AddTexture(Uniform(1, 1, 1)));
  chmod(unreadable.Filename().ToUtf8().c_str(), 0200);
  EXPECT_FALSE(unreadable.HasCachedTexture()) << "a file this user may not read";
}

TEST(TextureCache, AnEntryIsUsedOnlyWhenItProvesItsDigestAndSize)
{
  CTestFolder folder;
  const CScopedEnv cache("VELMORA_CACHE_DIR", (folder / "cache").c_str());
  CRhRdkKeyDigest::Value digest{}, other{};
  digest[0] = 1;
  other[0] = 2;
  CRhRdkTextureCache entry(16, 8, 7u);
  // The digest is set before the store so that it is written into the entry. The name holds only
  // the size and the key, so a different digest leads to the same file.
  entry.SetDigest(digest);
  ASSERT_TRUE(entry.AddTexture(Uniform(1, 0, 0))) << entry.LastError();

  CRhinoDib read;
  ASSERT_TRUE(entry.ReadTexture(read)) << entry.LastError();
  EXPECT_EQ(read.Width(), 16);

  // Another key material under the same name (a CRC that collides): not used, removed.
  CRhRdkTextureCache colliding(16, 8, 7u);
  colliding.SetDigest(other);
  CRhinoDib untouched;
  EXPECT_FALSE(colliding.ReadTexture(untouched));
  EXPECT_TRUE(untouched.IsEmpty());
  // An entry that fails its proof is treated as a miss: no error, an untouched output, and the
  // file gone so that a new store can take its place.
  EXPECT_EQ(colliding.LastError(), "");
  EXPECT_FALSE(std::filesystem::exists(entry.Filename().ToUtf8()));

  // Files of the entry's name that are not its image: another size, a link, no image.
  const std::string path = entry.Filename().ToUtf8();
  const struct
  {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"another size", [&] { ASSERT_NE(Uniform(1, 0, 0).WriteToFile(entry.Filename()), 0); }},
      {"a link to a good entry",
       [&]
       {
         CRhRdkTextureCache good(16, 8, 8u);
         good.SetDigest(digest);
         ASSERT_TRUE(good.AddTexture(Uniform(0, 1, 0)));
         std::filesystem::create_symlink(good.Filename().ToUtf8(), path);
       }},
      {"random bytes", [&] { std::ofstream(path) << std::string(100, 'x'); }},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Each read below removes the file, so each case starts with a free name and puts its own item
    // there.
    c.make();
    CRhRdkTextureCache again(16, 8, 7u);
    again.SetDigest(digest);
    EXPECT_FALSE(again.ReadTexture(read));
    // symlink_status looks at the link itself. Following the link would report on the good entry
    // it points to and not on whether the link was left behind.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
  }
  // A link at the entry's name is replaced, never written through.
  CRhRdkTextureCache target(16, 8, 9u);
  ASSERT_TRUE(target.AddTexture(Uniform(0, 0, 1)));
  const std::string before = target.Filename().ToUtf8();
  std::filesystem::create_symlink(before, path);
  ASSERT_TRUE(entry.AddTexture(Uniform(1, 0, 0)));
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  CRhinoDib blue;
  ASSERT_EQ(blue.ReadFromFile(target.Filename()), 1);
  float r = 0, g = 0, b = 0, a = 0;
  blue.GetPixel(0, 0, r, g, b, a);
  EXPECT_EQ(b, 1.0f);
}

TEST(TextureCache, AFolderOthersMayWriteIsNotUsed)
{
  CTestFolder folder;
  const CScopedEnv cache("VELMORA_CACHE_DIR", (folder / "cache").c_str());
  CRhRdkTextureCache entry(16, 8, 7u);
  ASSERT_TRUE(entry.AddTexture(Uniform(1, 0, 0)));
  // 0770 lets the group write and 0707 lets others write; either alone is enough for a refusal.
  for (const mode_t mode : {0770, 0707})
  {
    ASSERT_EQ(chmod((folder / "cache").c_str(), mode), 0);
    CRhinoDib read;
    EXPECT_FALSE(entry.HasCachedTexture());
    EXPECT_FALSE(entry.ReadTexture(read));
    // Here the read does set an error, unlike a miss, because the whole folder is refused.
    EXPECT_EQ(entry.LastError(),
              "cannot use the texture cache folder " + (folder / "cache") + ": group or others may write it");
    EXPECT_FALSE(entry.AddTexture(Uniform(1, 0, 0)));
    EXPECT_TRUE(std::filesystem::exists(entry.Filename().ToUtf8())); // left alone
  }
}

TEST(TextureCache, ReadPngGivesBackTheStoredFileAndRefusesADamagedOne)
{
  CTestFolder folder;
  const CScopedEnv cache("VELMORA_CACHE_DIR", (folder / "cache").c_str());
  CRhRdkKeyDigest::Value digest{};
  digest[0] = 1;
  std::vector<unsigned char> png;
  ASSERT_TRUE(Uniform(0, 1, 0).Encode("a.png", png));
  CRhRdkTextureCache entry(16, 8, 7u);
  entry.SetDigest(digest);
  ASSERT_TRUE(entry.AddPng(png)) << entry.LastError();

  const std::string path = entry.Filename().ToUtf8();
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> stored{std::istreambuf_iterator<char>(in), {}};
  in.close();
  // 12 bytes frame a chunk: length, type and CRC. Its data is the keyword, a zero byte and 128
  // characters of text.
  EXPECT_EQ(stored.size(), png.size() + 12 + std::strlen(CRhRdkTextureCache::DigestKeyword) + 1 + 128)
      << "only the digest chunk is added";
  std::vector<unsigned char> read;
  ASSERT_TRUE(entry.ReadPng(read)) << entry.LastError();
  EXPECT_EQ(read, png);

  // Damage that a decode would find is found without one; the entry is removed.
  const struct
  {
    const char* what;
    // Edits a copy of the stored file. Byte 8 + 8 + 3 is the last byte of the width, after the
    // signature and the header chunk's length and type, so setting it to 17 turns a width of 16
    // into 17. The byte 20 from the end lies before the 12-byte end chunk and the 4-byte CRC ahead
    // of it.
    std::function<void(std::vector<unsigned char>&)> damage;
  } cases[] = {
      {"truncated", [](auto& bytes) { bytes.pop_back(); }},
      {"a changed byte in the image data", [](auto& bytes) { bytes[bytes.size() - 20] ^= 1; }},
      {"bytes after the end", [](auto& bytes) { bytes.push_back(0); }},
      {"another size in the header", [](auto& bytes) { bytes[8 + 8 + 3] = 17; }},
      {"a changed byte in the image data with its chunk's CRC put right",
       [](auto& bytes)
       {
         const std::size_t at = FindChunk(bytes, "IDAT");
         ASSERT_NE(at, std::string::npos);
         const std::size_t length = BigEndian(&bytes[at]);
         bytes[at + 8 + length / 2] ^= 0x10;
         // The CRC covers the type and the data, hence length + 4 bytes from offset 4, and is
         // stored after the data. With it corrected, only a check over the content can still tell
         // the change.
         PutBigEndian(&bytes[at + 8 + length], ON_CRC32(0, length + 4, &bytes[at + 4]));
       }},
      {"an entry of an earlier version, with the key's digest alone",
       [&digest](auto& bytes)
       {
         const std::size_t at = FindChunk(bytes, "tEXt");
         ASSERT_NE(at, std::string::npos);
         bytes.erase(bytes.begin() + at, bytes.begin() + at + 12 + BigEndian(&bytes[at]));
         // Adding the character keeps the zero byte that ends the keyword in a tEXt chunk; from a
         // string literal it would be lost.
         std::string text = std::string(CRhRdkTextureCache::DigestKeyword) + '\0';
         for (unsigned char byte : digest)
         {
           char hex[3];
           std::snprintf(hex, sizeof hex, "%02x", byte);
           text += hex;
         }
         std::vector<unsigned char> chunk(12 + text.size());
         PutBigEndian(&chunk[0], static_cast<ON__UINT32>(text.size()));
         std::memcpy(&chunk[4], "tEXt", 4);
         std::memcpy(&chunk[8], text.data(), text.size());
         // The rebuilt chunk is well formed, with correct length and CRC, so it can be refused
         // only for what its text leaves out.
         PutBigEndian(&chunk[8 + text.size()], ON_CRC32(0, text.size() + 4, &chunk[4]));
         bytes.insert(bytes.begin() + at, chunk.begin(), chunk.end());
       }},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> bytes = stored;
    c.damage(bytes);
    for (const bool bPixels : {false, true})
    {
      // Written again for each reader, because the one before has removed it. The temporary stream
      // closes at the end of the statement, before the read.
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      CRhRdkTextureCache again(16, 8, 7u);
      again.SetDigest(digest);
      std::vector<unsigned char> untouched;
      CRhinoDib image;
      EXPECT_FALSE(bPixels ? again.ReadTexture(image) : again.ReadPng(untouched));
      EXPECT_TRUE(untouched.empty() && image.IsEmpty());
      EXPECT_EQ(again.LastError(), "");
      EXPECT_FALSE(std::filesystem::exists(path));
    }
  }
}

TEST(TextureCache, AStoreRemovesTheTemporaryFilesOfKilledStores)
{
  CTestFolder folder;
  const CScopedEnv cache("VELMORA_CACHE_DIR", (folder / "cache").c_str());
  std::filesystem::create_directories(folder / "cache");
  // The umask may leave a new folder open to the group, and such a folder would be refused. The
  // mode is therefore set outright.
  ASSERT_EQ(chmod((folder / "cache").c_str(), 0700), 0);
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  // Until it is waited for, an ended child still holds its process id. After this the id belongs
  // to no process, as with a killed store.
  waitpid(dead, nullptr, 0);
  const std::string gone = std::to_string(dead), alive = std::to_string(getpid());
  const struct
  {
    std::string m_name;
    // A name is removed only if it has the full form and its process id is dead. The third names
    // this running process, and the fourth lacks the last number, so both stay.
    bool m_bRemoved;
  } files[] = {
      {"16x8-00000001.png.velmora-tmp-" + gone + "-0-42", true},
      {"16x8-00000002.png.tmp-" + gone + "-3-42", true}, // an earlier version's name
      {"16x8-00000003.png.velmora-tmp-" + alive + "-0-42", false},
      {"16x8-00000004.png.velmora-tmp-" + gone + "-0", false},
      {"notes.txt", false},
  };
  for (const auto& file : files)
    std::ofstream(folder / "cache/" + file.m_name) << "partial";
  // Stores an unrelated entry: the clean-up covers the whole folder and not just leftovers of the
  // same name.
  CRhRdkTextureCache entry(16, 8, 7u);
  ASSERT_TRUE(entry.AddTexture(Uniform(1, 0, 0))) << entry.LastError();
  for (const auto& file : files)
    EXPECT_EQ(std::filesystem::exists(folder / "cache/" + file.m_name), !file.m_bRemoved) << file.m_name;
}
