#pragma once
// Opening a file that comes from outside: only a regular file is taken (opened without
// blocking, then checked with fstat), so a FIFO, a device or a folder is refused at once
// instead of blocking the run or reading without end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What tells one file's content from another's within a run.
struct CRhinoFileIdentity
{
  std::uint64_t m_device = 0;
  std::uint64_t m_inode = 0;
  std::int64_t m_size = 0;
  std::int64_t m_mtime_ns = 0;
  bool operator==(const CRhinoFileIdentity&) const = default;
};

// Reads the whole regular file at `path` (UTF-8) into `bytes`, at most `max_bytes`. False
// with a one-line reason without the path ("No such file or directory", "not a regular
// file (a FIFO)", "larger than 1024 MiB"); `bytes` is then unchanged.
bool RhinoReadInputFile(const std::string& path, std::vector<unsigned char>& bytes,
                        CRhinoFileIdentity& identity, std::string& reason, std::size_t max_bytes);

// The identity of the regular file at `path`, as RhinoReadInputFile gives it, without reading
// the file; false with the same reasons.
bool RhinoInputFileIdentity(const std::string& path, CRhinoFileIdentity& identity, std::string& reason);

// Only checks that `path` names a regular file, as above, for readers that open it
// themselves; `head`, when given, receives the file's first bytes (at most 16).
bool RhinoCheckInputFile(const std::string& path, std::string& reason,
                         std::vector<unsigned char>* head = nullptr);

// A regular file opened, as above, for reading from start to end in pieces of the caller's
// choosing: exactly the size it had when opened is read (what it grows by meanwhile is not).
// The descriptor is owned and closed with the object.
class CRhinoInputFile
{
public:
  CRhinoInputFile() = default;
  CRhinoInputFile(const CRhinoInputFile&) = delete;
  CRhinoInputFile& operator=(const CRhinoInputFile&) = delete;
  ~CRhinoInputFile();

  // Opens the regular file at `path` (UTF-8) of at most `max_bytes`; false with the reasons
  // of RhinoReadInputFile.
  bool Open(const std::string& path, std::size_t max_bytes, std::string& reason);
  // Reads the next `count` bytes into `to`, `count` at most Remaining(). False with a
  // one-line reason when reading fails or the file ends sooner ("the file shrank while it
  // was read"); what was read is then unspecified.
  bool Read(unsigned char* to, std::size_t count, std::string& reason);
  // The bytes left of the size the file had when opened.
  std::size_t Remaining() const { return m_remaining; }
  const CRhinoFileIdentity& Identity() const { return m_identity; }

private:
  int m_fd = -1;
  std::size_t m_remaining = 0;
  CRhinoFileIdentity m_identity;
};
