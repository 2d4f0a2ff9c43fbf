#include "host/rhino/ObjMeshReader.h"

#include "host/rhino/RhinoInputFile.h"
#include "host/rhino/RhinoLimits.h"
#include "host/rhino/RhinoPoolThreads.h"

#include <tbb/parallel_for.h>
#include <tbb/parallel_pipeline.h>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <streambuf>
#include <string>
#include <string_view>
#include <type_traits>

namespace
{
// The pieces a file is read in: a file's share of each thread within these bounds (measured:
// a cache-hit bake of a 4 MB file runs a tenth faster in fifteen chunks than in four;
// smaller chunks gain nothing more), the upper one on one thread.
constexpr std::size_t kMinPieceBytes = std::size_t(1) << 18;
constexpr std::size_t kMaxPieceBytes = std::size_t(1) << 20;

// A growing list of plain values, grown by realloc: the C library moves a large block by
// remapping its pages, neither copying them nor touching pages before they are written
// (the bulk of a large file's parse is page faults and copies of growing arrays).
template <class T> class CObjList
{
  static_assert(std::is_trivially_copyable_v<T>);

public:
  CObjList() = default;
  CObjList(const CObjList&) = delete;
  CObjList& operator=(const CObjList&) = delete;
  CObjList(CObjList&& src) noexcept { Swap(src); }
  CObjList& operator=(CObjList&& src) noexcept
  {
    CObjList old(std::move(*this));
    Swap(src);
    return *this;
  }
  ~CObjList() { std::free(m_a); }

  void Append(const T& x)
  {
    if (m_count == m_capacity) Grow(std::max<std::size_t>(1024, 2 * m_capacity));
    m_a[m_count++] = x;
  }
  // The count made `count`, values past the old count unset.
  void SetCount(std::size_t count)
  {
    if (count > m_capacity) Grow(count);
    m_count = count;
  }
  // Adds `count` unset values; their first.
  T* Extend(std::size_t count)
  {
    if (m_count + count > m_capacity) Grow(std::max({std::size_t(1024), 2 * m_capacity, m_count + count}));
    m_count += count;
    return m_a + m_count - count;
  }
  std::size_t Count() const { return m_count; }
  T* Array() { return m_a; }
  T& operator[](std::size_t i)
  {
    assert(i < m_count);
    return m_a[i];
  }
  const T& operator[](std::size_t i) const
  {
    assert(i < m_count);
    return m_a[i];
  }
  const T* begin() const { return m_a; }
  const T* end() const { return m_a + m_count; }

private:
  void Swap(CObjList& other)
  {
    std::swap(m_a, other.m_a);
    std::swap(m_count, other.m_count);
    std::swap(m_capacity, other.m_capacity);
  }
  void Grow(std::size_t capacity)
  {
    void* a = std::realloc(m_a, capacity * sizeof(T));
    if (!a) throw std::bad_alloc();
    m_a = static_cast<T*>(a);
    m_capacity = capacity;
  }

  T* m_a = nullptr;
  std::size_t m_count = 0;
  std::size_t m_capacity = 0;
};

// A stream buffer over bytes in memory (only read). Its read position tells the parser's
// callbacks where the line they are called for ends.
class CObjTextBuffer : public std::streambuf
{
public:
  CObjTextBuffer(const char* begin, const char* end)
  {
    setg(const_cast<char*>(begin), const_cast<char*>(begin), const_cast<char*>(end));
  }
  const char* Next() const { return gptr(); }
};

// A face corner's 0-based indices, as far as its chunk can resolve them (see the flags).
struct CObjCorner
{
  int m_v;
  int m_vt;
  int m_vn;
};

// What a corner's indices still lack: a relative index is counted from its chunk's start
// and lacks the counts of the chunks before; an absent UV or normal has no index.
enum : std::uint8_t
{
  kRelativeV = 1,
  kRelativeVt = 2,
  kRelativeVn = 4,
  kNoVt = 8,
  kNoVn = 16,
};

// A `g` or `o` line (or a `usemtl` line, when materials are read): the chunk's face and
// corner counts when it ended the mesh before it.
struct CObjBreak
{
  CObjBreak(std::size_t face, std::size_t corner) : m_face(face), m_corner(corner) {}
  std::size_t m_face;
  std::size_t m_corner;
  bool m_bSetsMaterial = false; // a `usemtl` line: the meshes after it use m_material
  std::string m_material;
  bool m_bSetsName = false; // a `g` or `o` line, when names are kept: the meshes after it are m_name
  std::string m_name;
};

// One chunk of whole lines of the text, as parsed. Faces of fewer than three corners are
// not kept.
struct CObjChunk
{
  CObjList<float> m_positions; // x y z per `v` line
  CObjList<float> m_uvs;       // u v per `vt` line
  CObjList<float> m_normals;   // x y z per `vn` line
  CObjList<CObjCorner> m_corners;
  CObjList<std::uint8_t> m_flags;        // per corner
  CObjList<std::uint32_t> m_faceCorners; // corner count per face
  std::vector<CObjBreak> m_breaks;
  std::vector<std::string> m_libraries; // the material files its `mtllib` lines name, when read
  std::vector<std::uint8_t> m_present;  // scratch: which indices a face line names
  std::size_t m_lineEnds = 0;           // in the text parsed into it
  std::size_t m_zeroIndexLine = 0;      // its first line with a face index 0, from 1; 0 for none
  bool m_bOutOfRange = false;
};

// A piece of whole lines being parsed into a chunk: the callbacks' data.
struct CObjPieceParse
{
  CObjChunk& m_chunk;
  const char* m_begin;
  const CObjTextBuffer& m_buffer;
  const char* m_zeroIndexLine = nullptr; // the start of the piece's first line with a face index 0
  bool m_bMayNameZero = true;            // MayNameIndexZero of the whole piece
  bool m_bMaterials = false;             // `usemtl` lines break meshes; `mtllib` names are kept
};

CObjPieceParse& ParseOf(void* data)
{
  return *static_cast<CObjPieceParse*>(data);
}

CObjChunk& ChunkOf(void* data)
{
  return ParseOf(data).m_chunk;
}

void OnVertex(void* data, tinyobj::real_t x, tinyobj::real_t y, tinyobj::real_t z, tinyobj::real_t)
{
  CObjList<float>& positions = ChunkOf(data).m_positions;
  positions.Append(x);
  positions.Append(y);
  positions.Append(z);
}

void OnNormal(void* data, tinyobj::real_t x, tinyobj::real_t y, tinyobj::real_t z)
{
  CObjList<float>& normals = ChunkOf(data).m_normals;
  normals.Append(x);
  normals.Append(y);
  normals.Append(z);
}

void OnTexcoord(void* data, tinyobj::real_t u, tinyobj::real_t v, tinyobj::real_t)
{
  CObjList<float>& uvs = ChunkOf(data).m_uvs;
  uvs.Append(u);
  uvs.Append(v);
}

void OnBreak(CObjChunk& chunk)
{
  const CObjBreak here{chunk.m_faceCorners.Count(), chunk.m_corners.Count()};
  if (chunk.m_breaks.empty() || chunk.m_breaks.back().m_face != here.m_face) chunk.m_breaks.push_back(here);
}

void OnMaterial(void* data, const char* name, int)
{
  if (!ParseOf(data).m_bMaterials) return;
  CObjChunk& chunk = ChunkOf(data);
  OnBreak(chunk);
  chunk.m_breaks.back().m_bSetsMaterial = true;
  chunk.m_breaks.back().m_material = name ? name : "";
}

// The parser's material reader: keeps each material file's name for the caller, reads none.
class CObjLibraryNames : public tinyobj::MaterialReader
{
public:
  explicit CObjLibraryNames(CObjChunk& chunk) : m_chunk(chunk) {}
  bool operator()(const std::string& name, std::vector<tinyobj::material_t>*, std::map<std::string, int>*,
                  std::string*, std::string*) override
  {
    m_chunk.m_libraries.push_back(name);
    return false; // nothing read: the parser then goes on without materials
  }

private:
  CObjChunk& m_chunk;
};

// A `g` line's names joined by spaces, or an `o` line's name, kept when materials are.
void OnNamedBreak(void* data, const std::string& name)
{
  CObjChunk& chunk = ChunkOf(data);
  OnBreak(chunk);
  if (!ParseOf(data).m_bMaterials) return;
  chunk.m_breaks.back().m_bSetsName = true;
  chunk.m_breaks.back().m_name = name;
}

void OnGroup(void* data, const char** names, int count)
{
  std::string name;
  for (int i = 0; i < count; i++)
    if (names && names[i]) name += (name.empty() ? "" : " ") + std::string(names[i]);
  OnNamedBreak(data, name);
}

void OnObject(void* data, const char* name)
{
  OnNamedBreak(data, name ? name : "");
}

// The line the parser has just read: the read position is past its end (LF, CR LF, CR, or
// the end of the chunk), and a line holds neither CR nor LF.
std::string_view CurrentLine(const CObjPieceParse& parse)
{
  const char* end = parse.m_buffer.Next();
  if (end > parse.m_begin && end[-1] == '\n') end--;
  if (end > parse.m_begin && end[-1] == '\r') end--;
  // The last LF before the line, then the last CR between it and the line.
  const std::size_t before = static_cast<std::size_t>(end - parse.m_begin);
  const void* lf = memrchr(parse.m_begin, '\n', before);
  const char* begin = lf ? static_cast<const char*>(lf) + 1 : parse.m_begin;
  if (const void* cr = memrchr(begin, '\r', static_cast<std::size_t>(end - begin)))
    begin = static_cast<const char*>(cr) + 1;
  return {begin, static_cast<std::size_t>(end - begin)};
}

// Which corners of the face line `line` name a UV (bit 1) and a normal (bit 2), walked
// corner by corner as the parser walks it (i, i/j, i//k, i/j/k): the parser reads an absent
// index as 0.
void FindNamedIndices(std::string_view line, std::vector<std::uint8_t>& named)
{
  named.clear();
  const std::string text(line); // the parser's own walk stops at a NUL, as this one does
  const char* token = text.c_str();
  token += std::strspn(token, " \t") + 2; // past "f "
  token += std::strspn(token, " \t");
  const auto skip_number = [&] { token += std::strcspn(token, "/ \t\r"); };
  while (*token != '\0' && *token != '\r' && *token != '\n')
  {
    std::uint8_t bits = 0;
    skip_number();
    if (*token == '/')
    {
      token++;
      if (*token == '/')
      {
        token++;
        bits = 2;
        skip_number();
      }
      else
      {
        bits = 1;
        skip_number();
        if (*token == '/')
        {
          token++;
          bits |= 2;
          skip_number();
        }
      }
    }
    named.push_back(bits);
    token += std::strspn(token, " \t\r");
  }
}

// A raw OBJ index (not 0) made 0-based; a negative one is counted back from `count`, the
// chunk's own count of its kind so far, and flagged.
int Resolve(int raw, std::size_t count, std::uint8_t relative_flag, std::uint8_t& flags)
{
  if (raw > 0) return raw - 1;
  flags |= relative_flag;
  return static_cast<int>(static_cast<long long>(count) + raw);
}

// Whether a face line in `text` may name a UV or normal index 0, a quick test before the
// full walk of a line: a '/' followed neither by another nor by a number of fewer than ten
// digits starting with 1 to 9 (after an optional '-'), which the parser cannot read as 0.
// Asked of a whole piece first, so that a piece without one needs no test per line.
bool MayNameIndexZero(std::string_view text)
{
  const char* const end = text.data() + text.size();
  const auto digit = [end](const char* p, char low) { return p < end && *p >= low && *p <= '9'; };
  for (const char* p = text.data();
       (p = static_cast<const char*>(std::memchr(p, '/', static_cast<std::size_t>(end - p))));)
  {
    p++;
    if (p < end && *p == '/') continue; // that one is looked at next
    const char* first = p + (p < end && *p == '-');
    if (!digit(first, '1')) return true;
    const char* last = first;
    while (digit(last, '0'))
      last++;
    if (last - first >= 10) return true;
  }
  return false;
}

// Whether the face line just read names an index 0. The parser gives 0 for an absent UV or
// normal too, so the line tells which.
bool NamesIndexZero(CObjPieceParse& parse, const tinyobj::index_t* corners, int count)
{
  std::vector<std::uint8_t>& present = parse.m_chunk.m_present;
  FindNamedIndices(CurrentLine(parse), present);
  assert(present.size() == static_cast<std::size_t>(count));
  for (int k = 0; k < count; k++)
  {
    const std::uint8_t named = present[static_cast<std::size_t>(k)];
    if ((corners[k].texcoord_index == 0 && (named & 1)) || (corners[k].normal_index == 0 && (named & 2)))
      return true;
  }
  return false;
}

void OnFace(void* data, tinyobj::index_t* corners, int count)
{
  CObjPieceParse& parse = ParseOf(data);
  CObjChunk& chunk = parse.m_chunk;
  if (parse.m_zeroIndexLine || chunk.m_zeroIndexLine != 0) return;
  // A position index is always named; a UV or normal index 0 may be an absent one.
  bool bZero = false, bMaybeZero = false;
  for (int k = 0; k < count; k++)
  {
    bZero |= corners[k].vertex_index == 0;
    bMaybeZero |= (corners[k].texcoord_index == 0) | (corners[k].normal_index == 0);
  }
  if (bZero || (bMaybeZero && parse.m_bMayNameZero && MayNameIndexZero(CurrentLine(parse)) &&
                NamesIndexZero(parse, corners, count)))
  {
    parse.m_zeroIndexLine = CurrentLine(parse).data();
    return;
  }
  if (count < 3) return;

  const std::size_t positions = chunk.m_positions.Count() / 3, uvs = chunk.m_uvs.Count() / 2,
                    normals = chunk.m_normals.Count() / 3;
  CObjCorner* out = chunk.m_corners.Extend(static_cast<std::size_t>(count));
  std::uint8_t* out_flags = chunk.m_flags.Extend(static_cast<std::size_t>(count));
  for (int k = 0; k < count; k++)
  {
    const tinyobj::index_t& in = corners[k];
    std::uint8_t flags = 0;
    CObjCorner corner{Resolve(in.vertex_index, positions, kRelativeV, flags), 0, 0};
    if (in.texcoord_index == 0)
      flags |= kNoVt;
    else
      corner.m_vt = Resolve(in.texcoord_index, uvs, kRelativeVt, flags);
    if (in.normal_index == 0)
      flags |= kNoVn;
    else
      corner.m_vn = Resolve(in.normal_index, normals, kRelativeVn, flags);
    out[k] = corner;
    out_flags[k] = flags;
  }
  chunk.m_faceCorners.Append(static_cast<std::uint32_t>(count));
}

// The LFs in [begin, end), counted in blocks short enough for byte counters per lane (a
// loop the compiler turns into vector code, several times faster than std::count).
std::size_t CountLineFeeds(const char* begin, const char* end)
{
  constexpr std::size_t kLanes = 16, kBlock = 255 * kLanes;
  std::size_t count = 0;
  for (const char* p = begin; p < end;)
  {
    const std::size_t block = std::min(kBlock, static_cast<std::size_t>(end - p));
    unsigned char lanes[kLanes] = {};
    std::size_t i = 0;
    for (; i + kLanes <= block; i += kLanes)
      for (std::size_t k = 0; k < kLanes; k++)
        lanes[k] = static_cast<unsigned char>(lanes[k] + (p[i + k] == '\n'));
    for (; i < block; i++)
      count += p[i] == '\n';
    for (const unsigned char lane : lanes)
      count += lane;
    p += block;
  }
  return count;
}

// The line ends in [begin, end): LF, CR LF and a CR alone each end one line, as the parser
// reads them (a CR just before `end` counts as one).
std::size_t LineEnds(const char* begin, const char* end)
{
  if (!std::memchr(begin, '\r', static_cast<std::size_t>(end - begin))) return CountLineFeeds(begin, end);
  std::size_t count = 0;
  for (const char* p = begin; p < end; p++)
    count += *p == '\n' || (*p == '\r' && (p + 1 == end || p[1] != '\n'));
  return count;
}

// The 1-based number of the line that starts at `line` in `text`.
std::size_t LineNumber(const char* text, const char* line)
{
  return 1 + LineEnds(text, line);
}

// Reads the next `count` bytes of a text into `to`; false with a one-line reason.
using CObjRead = std::function<bool(unsigned char* to, std::size_t count, std::string& reason)>;

// A reused block that holds one piece at a time; its bytes are not set when made.
struct CObjPieceBuffer
{
  std::unique_ptr<unsigned char[]> m_bytes;
  std::size_t m_capacity = 0;

  // Made `capacity` bytes large, keeping the first `keep`.
  void Grow(std::size_t capacity, std::size_t keep)
  {
    assert(capacity > m_capacity && keep <= m_capacity);
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[capacity]);
    if (keep > 0) std::memcpy(bytes.get(), m_bytes.get(), keep);
    m_bytes = std::move(bytes);
    m_capacity = capacity;
  }
};

// A piece of whole lines on its way from the reader to the parser: the first `m_size` bytes
// of `m_buffer`, to be parsed into `m_chunk`. A null buffer after the last.
struct CObjPiece
{
  CObjPieceBuffer* m_buffer = nullptr;
  std::size_t m_size = 0;
  CObjChunk* m_chunk = nullptr;
};

// How many bytes at the start of `bytes` are whole lines: up to the last LF, else up to the
// last CR that is not the last byte (an LF may follow it); 0 when no line ends in them.
std::size_t WholeLines(const unsigned char* bytes, std::size_t size)
{
  if (const void* lf = memrchr(bytes, '\n', size))
    return static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - bytes) + 1;
  if (size < 2) return 0;
  const void* cr = memrchr(bytes, '\r', size - 1);
  return cr ? static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - bytes) + 1 : 0;
}

// Reads a text in pieces of whole lines into a few reused buffers and parses each piece as
// soon as it is read, while the next ones are read: the bytes after a piece's last line end
// begin the next piece, and a piece grows to hold a line longer than it. On several threads
// each piece is parsed into a chunk of its own, side by side; on one, all into one chunk in
// turn (the file's lists then need no joining). A chunk keeps nothing of a piece once
// parsed.
class CObjPieceReader
{
public:
  // `read` gives the text's `size` bytes in order; pieces are read `piece_bytes` (at least
  // 1) at a time.
  CObjPieceReader(std::size_t size, const CObjRead& read, std::size_t piece_bytes, bool bMaterials)
      : m_remaining(size), m_read(read), m_pieceBytes(std::max<std::size_t>(1, piece_bytes)),
        m_bMaterials(bMaterials)
  {
  }

  // Parses the text into `chunks` (appended in the text's order) with at most `threads`
  // pieces parsed at once, stopping after the pieces in flight once one names a face index
  // 0. False with the reason when reading fails.
  bool Run(int threads, std::deque<CObjChunk>& chunks, std::string& reason)
  {
    const bool bOneChunk = threads <= 1;
    // A few pieces per thread in flight: enough to keep every thread busy, few enough for
    // memory to stay small.
    const std::size_t in_flight = 2 * static_cast<std::size_t>(std::max(1, threads));
    tbb::parallel_pipeline(in_flight,
                           tbb::make_filter<void, CObjPiece>(tbb::filter_mode::serial_in_order,
                                                             [&](tbb::flow_control& control)
                                                             {
                                                               CObjPiece piece;
                                                               if (m_bZeroIndex || !ReadPiece(piece))
                                                               {
                                                                 control.stop();
                                                                 return CObjPiece{};
                                                               }
                                                               if (!bOneChunk || chunks.empty())
                                                                 chunks.emplace_back();
                                                               piece.m_chunk = &chunks.back();
                                                               return piece;
                                                             }) &
                               tbb::make_filter<CObjPiece, void>(
                                   bOneChunk ? tbb::filter_mode::serial_in_order : tbb::filter_mode::parallel,
                                   [&](const CObjPiece& piece) { Parse(piece); }));
    if (!m_bReadFailed) return true;
    reason = m_reason;
    return false;
  }

private:
  // The next piece into a free buffer; false at the text's end or when reading fails.
  bool ReadPiece(CObjPiece& piece)
  {
    if (m_remaining == 0 && m_carry.empty()) return false;
    CObjPieceBuffer& buffer = Acquire();
    if (buffer.m_capacity <= m_carry.size() || buffer.m_capacity < m_pieceBytes)
      buffer.Grow(std::max(m_pieceBytes, 2 * m_carry.size()), 0);
    if (!m_carry.empty()) std::memcpy(buffer.m_bytes.get(), m_carry.data(), m_carry.size());
    std::size_t size = m_carry.size(), whole = 0;
    for (;;)
    {
      if (size == buffer.m_capacity) buffer.Grow(2 * size, size); // a line longer than the piece
      const std::size_t count = std::min(buffer.m_capacity - size, m_remaining);
      if (count > 0 && !m_read(buffer.m_bytes.get() + size, count, m_reason))
      {
        m_bReadFailed = true;
        Release(buffer);
        return false;
      }
      size += count;
      m_remaining -= count;
      whole = m_remaining == 0 ? size : WholeLines(buffer.m_bytes.get(), size);
      if (whole > 0) break;
    }
    m_carry.assign(buffer.m_bytes.get() + whole, buffer.m_bytes.get() + size);
    piece = {&buffer, whole, nullptr};
    return true;
  }

  void Parse(const CObjPiece& piece)
  {
    const char* begin = reinterpret_cast<const char*>(piece.m_buffer->m_bytes.get());
    const char* end = begin + piece.m_size;
    CObjChunk& chunk = *piece.m_chunk;
    CObjTextBuffer text(begin, end);
    std::istream stream(&text);
    CObjPieceParse parse{chunk, begin, text};
    parse.m_bMayNameZero = MayNameIndexZero({begin, piece.m_size});
    parse.m_bMaterials = m_bMaterials;
    tinyobj::callback_t callbacks;
    callbacks.vertex_cb = OnVertex;
    callbacks.normal_cb = OnNormal;
    callbacks.texcoord_cb = OnTexcoord;
    callbacks.index_cb = OnFace;
    callbacks.group_cb = OnGroup;
    callbacks.object_cb = OnObject;
    callbacks.usemtl_cb = OnMaterial;
    // The material reader reads no file (it keeps their names), so the parse cannot fail.
    CObjLibraryNames libraries(chunk);
    tinyobj::LoadObjWithCallback(stream, callbacks, &parse, m_bMaterials ? &libraries : nullptr);
    if (parse.m_zeroIndexLine)
    {
      chunk.m_zeroIndexLine = chunk.m_lineEnds + LineNumber(begin, parse.m_zeroIndexLine);
      m_bZeroIndex = true;
    }
    chunk.m_lineEnds += LineEnds(begin, end);
    Release(*piece.m_buffer);
  }

  CObjPieceBuffer& Acquire()
  {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_free.empty())
      {
        CObjPieceBuffer* buffer = m_free.back();
        m_free.pop_back();
        return *buffer;
      }
    }
    return *m_buffers.emplace_back(std::make_unique<CObjPieceBuffer>());
  }

  void Release(CObjPieceBuffer& buffer)
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_free.push_back(&buffer);
  }

  // Of the reader's stage, which runs one piece at a time.
  std::size_t m_remaining;
  const CObjRead& m_read;
  const std::size_t m_pieceBytes;
  const bool m_bMaterials;
  std::vector<unsigned char> m_carry; // the bytes read after the last piece's end
  std::vector<std::unique_ptr<CObjPieceBuffer>> m_buffers;
  bool m_bReadFailed = false;
  std::string m_reason;

  std::mutex m_mutex;
  std::vector<CObjPieceBuffer*> m_free; // of m_buffers; guarded by m_mutex
  std::atomic<bool> m_bZeroIndex{false};
};

// The file's lists, each chunk's after the chunks before it.
struct CObjLists
{
  CObjList<float> m_positions;
  CObjList<float> m_uvs;
  CObjList<float> m_normals;
};

// Where each chunk's lists start in the file's.
struct CObjOffsets
{
  std::size_t m_positions = 0;
  std::size_t m_uvs = 0;
  std::size_t m_normals = 0;
};

// Gives a chunk's relative indices the counts of the chunks before it and checks every
// index against the file's lists. False when one lies outside.
bool ResolveChunk(CObjChunk& chunk, const CObjOffsets& offset, const CObjOffsets& total)
{
  const auto resolve = [](int& index, bool bRelative, std::size_t offset_, std::size_t count)
  {
    const long long value = index + (bRelative ? static_cast<long long>(offset_) : 0);
    if (value < 0 || value >= static_cast<long long>(count)) return false;
    index = static_cast<int>(value);
    return true;
  };
  for (std::size_t c = 0; c < chunk.m_corners.Count(); c++)
  {
    CObjCorner& corner = chunk.m_corners[c];
    const std::uint8_t flags = chunk.m_flags[c];
    if (!resolve(corner.m_v, flags & kRelativeV, offset.m_positions, total.m_positions) ||
        (!(flags & kNoVt) && !resolve(corner.m_vt, flags & kRelativeVt, offset.m_uvs, total.m_uvs)) ||
        (!(flags & kNoVn) && !resolve(corner.m_vn, flags & kRelativeVn, offset.m_normals, total.m_normals)))
      return false;
  }
  return true;
}

// A run of one mesh's faces within one chunk.
struct CObjSegment
{
  std::size_t m_chunk;
  std::size_t m_faceBegin, m_faceEnd;
  std::size_t m_cornerBegin, m_cornerEnd;
};

// The meshes: the runs of faces between breaks, across chunks; runs without faces are
// none. `names`, when given, gets each mesh's material and group name (the last `usemtl` and
// `g` or `o` line before it).
std::vector<std::vector<CObjSegment>> MeshSegments(const std::deque<CObjChunk>& chunks,
                                                   CRhinoObjMaterialNames* names)
{
  std::vector<std::vector<CObjSegment>> meshes;
  std::vector<CObjSegment> current;
  std::string material, name;
  const auto end_mesh = [&]
  {
    if (!current.empty()) meshes.push_back(std::move(current));
    current.clear();
  };
  for (std::size_t k = 0; k < chunks.size(); k++)
  {
    const CObjChunk& chunk = chunks[k];
    CObjBreak from{0, 0};
    const auto add = [&](const CObjBreak& to)
    {
      if (to.m_face > from.m_face)
      {
        if (current.empty() && names)
        {
          names->m_mesh_materials.push_back(material);
          names->m_mesh_names.push_back(name);
        }
        current.push_back({k, from.m_face, to.m_face, from.m_corner, to.m_corner});
      }
      from = CObjBreak(to.m_face, to.m_corner);
    };
    for (const CObjBreak& at : chunk.m_breaks)
    {
      add(at);
      end_mesh();
      if (at.m_bSetsMaterial) material = at.m_material;
      if (at.m_bSetsName) name = at.m_name;
    }
    add(CObjBreak(chunk.m_faceCorners.Count(), chunk.m_corners.Count()));
  }
  end_mesh();
  return meshes;
}

// The mesh of one run of faces. Its vertices are its distinct index triples in the order
// of first use, the UV and normal taking part only when every corner has one.
void BuildMesh(const std::deque<CObjChunk>& chunks, const std::vector<CObjSegment>& segments,
               const CObjLists& lists, ON_Mesh& mesh)
{
  // Which lists it takes, the span of positions it uses and its face count.
  bool bUvs = true, bNormals = true;
  int low = INT_MAX, high = -1;
  std::size_t face_count = 0;
  for (const CObjSegment& s : segments)
  {
    const CObjChunk& chunk = chunks[s.m_chunk];
    for (std::size_t c = s.m_cornerBegin; c < s.m_cornerEnd; c++)
    {
      bUvs = bUvs && !(chunk.m_flags[c] & kNoVt);
      bNormals = bNormals && !(chunk.m_flags[c] & kNoVn);
      low = std::min(low, chunk.m_corners[c].m_v);
      high = std::max(high, chunk.m_corners[c].m_v);
    }
    for (std::size_t f = s.m_faceBegin; f < s.m_faceEnd; f++)
      face_count += chunk.m_faceCorners[f] == 4 ? 1 : chunk.m_faceCorners[f] - 2;
  }
  assert(high >= low);

  // The vertices: one per distinct triple, found through a chain per position.
  struct CVertex
  {
    CObjCorner m_key; // the UV and normal -1 when the mesh does not take them
    int m_next;       // the next vertex of the same position, -1 for none
  };
  std::vector<int> first(static_cast<std::size_t>(high - low) + 1, -1);
  CObjList<CVertex> vertices;
  std::vector<int> face; // the vertices of one face's corners
  mesh.m_F.SetCapacity(static_cast<int>(face_count));
  for (const CObjSegment& s : segments)
  {
    const CObjChunk& chunk = chunks[s.m_chunk];
    std::size_t c = s.m_cornerBegin;
    for (std::size_t f = s.m_faceBegin; f < s.m_faceEnd; f++)
    {
      const std::size_t n = chunk.m_faceCorners[f];
      face.resize(n);
      for (std::size_t k = 0; k < n; k++, c++)
      {
        const CObjCorner key{chunk.m_corners[c].m_v, bUvs ? chunk.m_corners[c].m_vt : -1,
                             bNormals ? chunk.m_corners[c].m_vn : -1};
        int* link = &first[static_cast<std::size_t>(key.m_v - low)];
        while (*link >= 0 && (vertices[static_cast<std::size_t>(*link)].m_key.m_vt != key.m_vt ||
                              vertices[static_cast<std::size_t>(*link)].m_key.m_vn != key.m_vn))
          link = &vertices[static_cast<std::size_t>(*link)].m_next;
        int vertex = *link;
        if (vertex < 0)
        {
          // `link` may point into `vertices`: set before the vertex is added.
          vertex = *link = static_cast<int>(vertices.Count());
          vertices.Append({key, -1});
        }
        face[k] = vertex;
      }
      if (n == 4)
        mesh.m_F.Append({{face[0], face[1], face[2], face[3]}});
      else
        for (std::size_t k = 1; k + 1 < n; k++)
          mesh.m_F.Append({{face[0], face[k], face[k + 1], face[k + 1]}});
    }
  }

  const int vertex_count = static_cast<int>(vertices.Count());
  mesh.m_V.SetCapacity(vertex_count);
  if (bUvs)
  {
    mesh.m_T.SetCapacity(vertex_count);
    mesh.m_S.SetCapacity(vertex_count);
  }
  if (bNormals) mesh.m_N.SetCapacity(vertex_count);
  for (const CVertex& vertex : vertices)
  {
    const float* p = &lists.m_positions[3 * static_cast<std::size_t>(vertex.m_key.m_v)];
    mesh.m_V.Append(ON_3fPoint(p[0], p[1], p[2]));
    if (bUvs)
    {
      const float* t = &lists.m_uvs[2 * static_cast<std::size_t>(vertex.m_key.m_vt)];
      mesh.m_T.Append(ON_2fPoint(t[0], t[1]));
      mesh.m_S.Append(ON_2dPoint(t[0], t[1]));
    }
    if (bNormals)
    {
      const float* n = &lists.m_normals[3 * static_cast<std::size_t>(vertex.m_key.m_vn)];
      mesh.m_N.Append(ON_3fVector(n[0], n[1], n[2]));
    }
  }
}

// The file's lists from the chunks' (which are emptied).
CObjLists JoinLists(std::deque<CObjChunk>& chunks, const std::vector<CObjOffsets>& offsets,
                    const CObjOffsets& total)
{
  CObjLists lists;
  if (chunks.size() == 1)
  {
    lists.m_positions = std::move(chunks[0].m_positions);
    lists.m_uvs = std::move(chunks[0].m_uvs);
    lists.m_normals = std::move(chunks[0].m_normals);
    return lists;
  }
  lists.m_positions.SetCount(3 * total.m_positions);
  lists.m_uvs.SetCount(2 * total.m_uvs);
  lists.m_normals.SetCount(3 * total.m_normals);
  const auto copy = [](CObjList<float>& from, CObjList<float>& to, std::size_t at)
  {
    if (from.Count() > 0) std::memcpy(to.Array() + at, from.begin(), from.Count() * sizeof(float));
    from = {};
  };
  tbb::parallel_for(std::size_t(0), chunks.size(),
                    [&](std::size_t k)
                    {
                      copy(chunks[k].m_positions, lists.m_positions, 3 * offsets[k].m_positions);
                      copy(chunks[k].m_uvs, lists.m_uvs, 2 * offsets[k].m_uvs);
                      copy(chunks[k].m_normals, lists.m_normals, 3 * offsets[k].m_normals);
                    });
  return lists;
}

// Parses the text that `read` gives (`size` bytes) in pieces of `piece_bytes` and appends
// its meshes to `meshes`; false, `meshes` unchanged, with the reason.
bool ReadObjText(std::size_t size, const CObjRead& read, std::size_t piece_bytes,
                 std::vector<ON_Mesh>& meshes, std::string& reason, CRhinoObjMaterialNames* names)
{
  std::deque<CObjChunk> chunks;
  if (!CObjPieceReader(size, read, piece_bytes, names != nullptr).Run(RhinoPoolThreads(), chunks, reason))
    return false;
  std::size_t lines_before = 0;
  for (const CObjChunk& chunk : chunks)
  {
    if (chunk.m_zeroIndexLine != 0)
    {
      reason = "OBJ: line " + std::to_string(lines_before + chunk.m_zeroIndexLine) +
               ": face index 0 (OBJ indices start at 1)";
      return false;
    }
    lines_before += chunk.m_lineEnds;
  }

  std::vector<CObjOffsets> offsets(chunks.size());
  CObjOffsets total;
  for (std::size_t k = 0; k < chunks.size(); k++)
  {
    offsets[k] = total;
    total.m_positions += chunks[k].m_positions.Count() / 3;
    total.m_uvs += chunks[k].m_uvs.Count() / 2;
    total.m_normals += chunks[k].m_normals.Count() / 3;
  }
  tbb::parallel_for(std::size_t(0), chunks.size(),
                    [&](std::size_t k)
                    { chunks[k].m_bOutOfRange = !ResolveChunk(chunks[k], offsets[k], total); });
  if (std::any_of(chunks.begin(), chunks.end(), [](const CObjChunk& chunk) { return chunk.m_bOutOfRange; }))
  {
    reason = "OBJ: vertex index out of range";
    return false;
  }
  CRhinoObjMaterialNames found;
  const std::vector<std::vector<CObjSegment>> segments = MeshSegments(chunks, names ? &found : nullptr);
  if (segments.empty())
  {
    reason = "the file holds no mesh with faces";
    return false;
  }

  const CObjLists lists = JoinLists(chunks, offsets, total);
  const std::size_t start = meshes.size();
  meshes.resize(start + segments.size());
  tbb::parallel_for(std::size_t(0), segments.size(),
                    [&](std::size_t m) { BuildMesh(chunks, segments[m], lists, meshes[start + m]); });
  if (names)
  {
    for (const CObjChunk& chunk : chunks)
      found.m_libraries.insert(found.m_libraries.end(), chunk.m_libraries.begin(), chunk.m_libraries.end());
    *names = std::move(found);
  }
  return true;
}
} // namespace

bool RhinoParseObjText(std::vector<unsigned char> text, std::size_t piece_bytes, std::vector<ON_Mesh>& meshes,
                       std::string& reason, CRhinoObjMaterialNames* names)
{
  std::size_t done = 0;
  const CObjRead read = [&](unsigned char* to, std::size_t count, std::string&)
  {
    std::memcpy(to, text.data() + done, count);
    done += count;
    if (done == text.size()) text = {};
    return true;
  };
  const std::size_t size = text.size();
  return ReadObjText(size, read, piece_bytes == 0 ? size : piece_bytes, meshes, reason, names);
}

bool RhinoReadObjMeshes(const std::string& path, std::vector<ON_Mesh>& meshes, std::string& reason,
                        CRhinoObjMaterialNames* names)
{
  CRhinoInputFile file;
  if (!file.Open(path, RhinoLimits::MaxInputFileBytes, reason)) return false;
  const std::size_t size = file.Remaining(), threads = static_cast<std::size_t>(RhinoPoolThreads());
  const std::size_t piece_bytes =
      threads == 1 ? kMaxPieceBytes : std::clamp(size / threads, kMinPieceBytes, kMaxPieceBytes);
  const CObjRead read = [&file](unsigned char* to, std::size_t count, std::string& why)
  { return file.Read(to, count, why); };
  return ReadObjText(size, read, piece_bytes, meshes, reason, names);
}
