// Pointer shapes: the system pointers and cursors from a module's resources, kept for the
// life of the program (shared, never freed by their users).

#include "host/win/WinInternal.h"
#include "host/win/WinResources.h"
#include "host/win/WinUser.h"

#include <map>
#include <utility>

namespace
{
// Turns character drawings into RGBA pictures and hands them out as cursor handles. LoadCursorW
// looks in the map behind Cursors() first; on a miss it picks a shape from kSystem or from the
// module's table, and Make paints it and stores it under the owner and id. A handle is the address
// of the stored CWinCursor, which WinGetCursorPicture compares with the map's entries to get the
// picture back.
struct CWinCursor
{
  CWinCursorPicture picture;
};

const char* const kArrow[] = {
    "#           ", "##          ", "#.#         ", "#..#        ", "#...#       ", "#....#      ",
    "#.....#     ", "#......#    ", "#.......#   ", "#........#  ", "#.........# ", "#......#####",
    "#...#..#    ", "#..# #..#   ", "#.#  #..#   ", "##    #..#  ", "      #..#  ", "       ##   ",
};
const char* const kIBeam[] = {
    "### ###", "   #   ", "   #   ", "   #   ", "   #   ", "   #   ", "   #   ", "   #   ",
    "   #   ", "   #   ", "   #   ", "   #   ", "   #   ", "   #   ", "   #   ", "### ###",
};
const char* const kSizeNS[] = {
    "    #    ", "   #.#   ", "  #...#  ", " #.....# ", "####.####", "   #.#   ", "   #.#   ", "   #.#   ",
    "   #.#   ", "   #.#   ", "####.####", " #.....# ", "  #...#  ", "   #.#   ", "    #    ",
};

struct CSystemRow
{
  WORD id;
  CWinCursorResource resource;
};
const CSystemRow kSystem[] = {
    {32512, {32512, 12, 18, 0, 0, kArrow}},
    {32513, {32513, 7, 16, 3, 8, kIBeam}},
    {32645, {32645, 9, 15, 4, 7, kSizeNS}},
};

std::map<std::pair<HINSTANCE, WORD>, std::unique_ptr<CWinCursor>>& Cursors()
{
  // Allocated once and not deleted, so handles outlast the destruction of static objects at exit.
  // The unique_ptr keeps a cursor at one address while the map grows.
  static auto* cursors = new std::map<std::pair<HINSTANCE, WORD>, std::unique_ptr<CWinCursor>>;
  return *cursors;
}

HCURSOR Make(HINSTANCE owner, const CWinCursorResource& r)
{
  auto cursor = std::make_unique<CWinCursor>();
  CWinCursorPicture& p = cursor->picture;
  p.width = r.width;
  p.height = r.height;
  p.hot = POINT{r.hotX, r.hotY};
  // Zero alpha to begin with: characters other than '#' and '.' are skipped below and stay
  // transparent, as does the rest of a row that ends early.
  p.rgba.assign(static_cast<size_t>(r.width) * r.height * 4, 0);
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width && r.rows[y][x]; ++x)
    {
      const char c = r.rows[y][x];
      if (c != '#' && c != '.') continue;
      // Four bytes a pixel, row by row: at width 12, x 1 and y 2 give (2 * 12 + 1) * 4 = 100.
      BYTE* px = &p.rgba[(static_cast<size_t>(y) * r.width + x) * 4];
      px[0] = px[1] = px[2] = c == '#' ? 0 : 255;
      px[3] = 255;
    }
  auto handle = reinterpret_cast<HCURSOR>(cursor.get());
  Cursors().emplace(std::make_pair(owner, r.id), std::move(cursor));
  return handle;
}
} // namespace

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name)
{
  if (!IS_INTRESOURCE(name)) return nullptr;
  const auto id = static_cast<WORD>(reinterpret_cast<UINT_PTR>(name));
  auto it = Cursors().find(std::make_pair(instance, id));
  if (it != Cursors().end()) return reinterpret_cast<HCURSOR>(it->second.get());
  if (!instance)
  {
    const CWinCursorResource* shape = &kSystem[0].resource; // unknown system pointers look like the arrow
    for (const CSystemRow& row : kSystem)
      if (row.id == id) shape = &row.resource;
    CWinCursorResource r = *shape;
    // Stored under the id asked for, so a second load of an unknown id finds this entry instead of
    // painting another.
    r.id = id;
    return Make(nullptr, r);
  }
  const CWinResourceTable* table = WinFindResources(instance);
  for (int i = 0; table && i < table->cursorCount; ++i)
    if (table->cursors[i].id == id) return Make(instance, table->cursors[i]);
  return nullptr;
}

bool WinGetCursorPicture(HCURSOR cursor, CWinCursorPicture& picture)
{
  // Compares addresses without following the caller's handle, so an unknown one gives false and
  // leaves picture untouched.
  for (const auto& [key, c] : Cursors())
    if (reinterpret_cast<HCURSOR>(c.get()) == cursor)
    {
      picture = c->picture;
      return true;
    }
  return false;
}
