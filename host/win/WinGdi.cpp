// Drawing objects and device contexts, and the drawing that is not text: fills, frames,
// edges, lines and the classic frame controls.

#include "host/win/WinGdi.h"
#include "host/win/WinGdiInternal.h"
#include "host/win/WinInternal.h"
#include "host/win/WinUser.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace
{
// Keeps drawing objects and device contexts in two handle tables and paints fills, lines, bevels
// and frame controls into a surface of three bytes per pixel. A public call turns its handles into
// records, resolves a colour and hands rectangles relative to the DC to Fill, which adds the DC
// origin, clips, and writes through WinPutPixel. WinCreateDC must run first: it fixes the origin,
// the clip and the excluded rectangles that later drawing relies on. Lines, edges, arrows and
// ticks are all built from small Fill calls, so they share the same clipping.
struct CSysColorRow
{
  int index;
  COLORREF color;
};
// The classic palette.
const CSysColorRow kSysColors[] = {
    {COLOR_SCROLLBAR, RGB(212, 208, 200)},
    {COLOR_BACKGROUND, RGB(58, 110, 165)},
    {COLOR_ACTIVECAPTION, RGB(10, 36, 106)},
    {COLOR_INACTIVECAPTION, RGB(128, 128, 128)},
    {COLOR_MENU, RGB(212, 208, 200)},
    {COLOR_WINDOW, RGB(255, 255, 255)},
    {COLOR_WINDOWFRAME, RGB(0, 0, 0)},
    {COLOR_MENUTEXT, RGB(0, 0, 0)},
    {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
    {COLOR_CAPTIONTEXT, RGB(255, 255, 255)},
    {COLOR_ACTIVEBORDER, RGB(212, 208, 200)},
    {COLOR_INACTIVEBORDER, RGB(212, 208, 200)},
    {COLOR_APPWORKSPACE, RGB(128, 128, 128)},
    {COLOR_HIGHLIGHT, RGB(10, 36, 106)},
    {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
    {COLOR_BTNFACE, RGB(212, 208, 200)},
    {COLOR_BTNSHADOW, RGB(128, 128, 128)},
    {COLOR_GRAYTEXT, RGB(128, 128, 128)},
    {COLOR_BTNTEXT, RGB(0, 0, 0)},
    {COLOR_INACTIVECAPTIONTEXT, RGB(212, 208, 200)},
    {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},
    {COLOR_3DDKSHADOW, RGB(64, 64, 64)},
    {COLOR_3DLIGHT, RGB(212, 208, 200)},
    {COLOR_INFOTEXT, RGB(0, 0, 0)},
    {COLOR_INFOBK, RGB(255, 255, 225)},
    {COLOR_HOTLIGHT, RGB(0, 0, 128)},
    {COLOR_GRADIENTACTIVECAPTION, RGB(166, 202, 240)},
    {COLOR_GRADIENTINACTIVECAPTION, RGB(192, 192, 192)},
};

struct CStockRow
{
  int index;
  CWinGdiObject object;
};

// Like the window state, these tables live to the very end of the program.
std::map<HGDIOBJ, std::unique_ptr<CWinGdiObject>>& Objects()
{
  // Built on first use, so the table is ready even if a static initialiser elsewhere asks for an
  // object.
  static auto* objects = new std::map<HGDIOBJ, std::unique_ptr<CWinGdiObject>>;
  return *objects;
}

std::map<HDC, std::unique_ptr<CWinDC>>& DCs()
{
  static auto* dcs = new std::map<HDC, std::unique_ptr<CWinDC>>;
  return *dcs;
}

// Handles come from a counter, not from addresses, so a deleted object's handle is not given out
// again and a stale one finds nothing in the table.
UINT_PTR g_nextObject = 0x100000;

// Stores a copy of the record under a new handle. The first handle is 0x100004, far above the
// values 1 to 31 that WinBrushColor reads as system colours.
HGDIOBJ AddObject(const CWinGdiObject& o)
{
  g_nextObject += 4;
  auto handle = reinterpret_cast<HGDIOBJ>(g_nextObject);
  Objects().emplace(handle, std::make_unique<CWinGdiObject>(o));
  return handle;
}

CWinGdiObject Brush(COLORREF c, bool stock, bool hollow = false)
{
  CWinGdiObject o;
  o.kind = CWinGdiObject::brushKind;
  o.color = c;
  o.stock = stock;
  o.hollow = hollow;
  return o;
}

CWinGdiObject Pen(COLORREF c, int style, int width, bool stock)
{
  CWinGdiObject o;
  o.kind = CWinGdiObject::penKind;
  o.color = c;
  o.penStyle = style;
  // A width of 0 or less becomes 1, so Line has at least one pixel to paint per step.
  o.penWidth = std::max(1, width);
  o.stock = stock;
  return o;
}

// Fills `r` (device coordinates) with one colour.
void Fill(CWinDC& dc, RECT r, COLORREF c)
{
  // From here on the rectangle is in picture coordinates; callers must not add the origin
  // themselves.
  r = WinOffset(r, dc.origin.x, dc.origin.y);
  RECT area;
  // Clipping before the loop keeps a huge rectangle cheap, since only its visible part is walked.
  // WinPutPixel still has to test the excluded rectangles for each pixel.
  if (!WinIntersect(area, r, dc.clip)) return;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      WinPutPixel(dc, x, y, c);
}

// Bresenham's algorithm with one error term for all directions; dy is held negative. From (0,0) to
// (4,2) err starts at 2 and the points painted are (0,0), (1,1), (2,1) and (3,2).
void Line(CWinDC& dc, int x0, int y0, int x1, int y1, COLORREF c, int width)
{
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  // The test comes before the painting, so the end point stays unpainted and a line of zero length
  // paints nothing. Joined lines therefore do not paint their shared point twice.
  while (x0 != x1 || y0 != y1)
  {
    // The square pen covers x0 to x0 for width 1, x0 to x0 + 1 for width 2 and x0 - 1 to x0 + 1
    // for width 3, so an even width leans right and down.
    Fill(dc, RECT{x0 - (width - 1) / 2, y0 - (width - 1) / 2, x0 + width / 2 + 1, y0 + width / 2 + 1}, c);
    const int e2 = 2 * err;
    if (e2 >= dy)
    {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx)
    {
      err += dx;
      y0 += sy;
    }
  }
}

// Edge lines of DrawEdge: light on the top and left, dark on the bottom and right.
void Bevel(CWinDC& dc, RECT& r, COLORREF light, COLORREF dark, UINT flags)
{
  if (flags & BF_TOP) Fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, light);
  if (flags & BF_LEFT) Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, light);
  // The dark sides come after the light ones and so own the shared corners at the top right and
  // bottom left.
  if (flags & BF_BOTTOM) Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, dark);
  if (flags & BF_RIGHT) Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, dark);
  // Shrinks the caller's rectangle by one pixel on each side that was drawn, so a second call
  // nests inside the first: (0,0,10,10) with BF_RECT becomes (1,1,9,9).
  r = RECT{r.left + ((flags & BF_LEFT) ? 1 : 0), r.top + ((flags & BF_TOP) ? 1 : 0),
           r.right - ((flags & BF_RIGHT) ? 1 : 0), r.bottom - ((flags & BF_BOTTOM) ? 1 : 0)};
}

// A filled arrow head of `size` rows pointing in one of the four scroll directions.
void Arrow(CWinDC& dc, const RECT& box, UINT direction, COLORREF c)
{
  const int side = std::min(Width(box), Height(box));
  // Scales the arrow with the shorter side: a box of 16 by 16 gives 14 / 4 + 1 = 4 rows, the
  // widest 7 pixels. The minimum of 1 keeps a tiny box from losing its arrow.
  const int rows = std::max(1, (side - 2) / 4 + 1);
  const int cx = box.left + Width(box) / 2, cy = box.top + Height(box) / 2;
  for (int i = 0; i < rows; ++i)
  {
    // Row 0 is the tip, and each further row grows by one pixel on both sides. The cases differ
    // only in the axis and the end from which the rows are counted.
    const int half = i;
    switch (direction)
    {
    case DFCS_SCROLLUP:
      Fill(dc, RECT{cx - half, cy - rows / 2 + i, cx + half + 1, cy - rows / 2 + i + 1}, c);
      break;
    case DFCS_SCROLLDOWN:
      Fill(dc, RECT{cx - half, cy + rows / 2 - i, cx + half + 1, cy + rows / 2 - i + 1}, c);
      break;
    case DFCS_SCROLLLEFT:
      Fill(dc, RECT{cx - rows / 2 + i, cy - half, cx - rows / 2 + i + 1, cy + half + 1}, c);
      break;
    default:
      Fill(dc, RECT{cx + rows / 2 - i, cy - half, cx + rows / 2 - i + 1, cy + half + 1}, c);
      break;
    }
  }
}

void ButtonFace(CWinDC& dc, RECT r, bool pushed, bool flat)
{
  // A pushed or flat button gets a plain one-pixel shadow frame in place of the two raised bevels.
  // The whole area is filled with shadow first, and the face then covers all but the border.
  if (pushed || flat)
  {
    Fill(dc, r, GetSysColor(COLOR_BTNSHADOW));
    r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  else
  {
    // The outer bevel must come first, because it shrinks r to the place of the inner one.
    Bevel(dc, r, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW), BF_RECT);
    Bevel(dc, r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW), BF_RECT);
  }
  Fill(dc, r, GetSysColor(COLOR_BTNFACE));
}

void CheckBox(CWinDC& dc, RECT r, UINT state)
{
  Bevel(dc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT), BF_RECT);
  Bevel(dc, r, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT), BF_RECT);
  // A box that is held down looks grey like a disabled one, but only the disabled one also gets a
  // grey tick.
  const bool greyed = (state & (DFCS_INACTIVE | DFCS_PUSHED)) != 0;
  Fill(dc, r, GetSysColor(greyed ? COLOR_BTNFACE : COLOR_WINDOW));
  if (!(state & DFCS_CHECKED)) return;
  // The tick: a short stroke down, then a long one up, three pixels thick.
  const COLORREF c = GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
  // Centres the 7 by 7 tick in what the two bevels left over: a 13 by 13 box leaves 9 by 9, so the
  // tick starts one pixel in.
  const int x0 = r.left + (Width(r) - 7) / 2, y0 = r.top + (Height(r) - 7) / 2;
  const int columns[7] = {2, 3, 4, 3, 2, 1, 0};
  for (int i = 0; i < 7; ++i)
    Fill(dc, RECT{x0 + i, y0 + columns[i], x0 + i + 1, y0 + columns[i] + 3}, c);
}
} // namespace

// Drops pixels outside the clip or inside an excluded window. The clip was cut to the surface when
// the DC was made, so the test also keeps the index below within the pixel buffer.
void WinPutPixel(CWinDC& dc, int sx, int sy, COLORREF c)
{
  if (!WinPointIn(dc.clip, POINT{sx, sy})) return;
  for (const RECT& e : dc.excluded)
    if (WinPointIn(e, POINT{sx, sy})) return;
  // Rows are packed without padding, three bytes per pixel in the order red, green, blue. The cast
  // to size_t comes before the multiplication so that it is not done in int.
  BYTE* p = &dc.surface->rgb[(static_cast<size_t>(sy) * dc.surface->width + sx) * 3];
  p[0] = GetRValue(c);
  p[1] = GetGValue(c);
  p[2] = GetBValue(c);
}

// Mixes the colour into what is already there, with coverage running from 0 (no change) to 255
// (full colour). Clipping is the same as in WinPutPixel.
void WinBlendPixel(CWinDC& dc, int sx, int sy, COLORREF c, int coverage)
{
  if (coverage <= 0 || !WinPointIn(dc.clip, POINT{sx, sy})) return;
  for (const RECT& e : dc.excluded)
    if (WinPointIn(e, POINT{sx, sy})) return;
  BYTE* p = &dc.surface->rgb[(static_cast<size_t>(sy) * dc.surface->width + sx) * 3];
  const int a = std::min(coverage, 255);
  // The difference may be negative, so the sum is done in int: 200 towards 0 at coverage 128 gives
  // 200 - 100 = 100.
  p[0] = static_cast<BYTE>(p[0] + (GetRValue(c) - p[0]) * a / 255);
  p[1] = static_cast<BYTE>(p[1] + (GetGValue(c) - p[1]) * a / 255);
  p[2] = static_cast<BYTE>(p[2] + (GetBValue(c) - p[2]) * a / 255);
}

// The record belongs to the table; the pointer is good only until WinDeleteDC is called for this
// handle.
CWinDC* WinDCOf(HDC dc)
{
  auto it = DCs().find(dc);
  return it == DCs().end() ? nullptr : it->second.get();
}

CWinGdiObject* WinObjectOf(HGDIOBJ object)
{
  auto it = Objects().find(object);
  return it == Objects().end() ? nullptr : it->second.get();
}

// Resolves both real brush handles and the small system colour values. Callers must look at
// `hollow` before using the colour, since a returned 0 is also plain black.
COLORREF WinBrushColor(HBRUSH brush, bool& hollow)
{
  hollow = false;
  const auto value = reinterpret_cast<UINT_PTR>(brush);
  // The value is the colour index plus one, which keeps index 0 distinct from a null brush: 6
  // means index 5, COLOR_WINDOW.
  if (value >= 1 && value <= 31) return GetSysColor(static_cast<int>(value) - 1);
  const CWinGdiObject* o = WinObjectOf(brush);
  if (!o || o->kind != CWinGdiObject::brushKind)
  {
    // A null or unknown handle, or a pen or font, counts as hollow, so fills with it paint
    // nothing.
    hollow = true;
    return 0;
  }
  hollow = o->hollow;
  return o->color;
}

// Builds a DC on the surface of the top-level window that holds `hwnd`. `client` picks the client
// area or the whole window as the origin, and `clip`, if given, is relative to that origin.
// Answers null if a window is unknown or the top level has no surface; the caller ends the DC with
// WinDeleteDC.
HDC WinCreateDC(HWND hwnd, bool client, const RECT* clip)
{
  static UINT_PTR next = 0x200000;
  HWND top = WinTopLevelOf(hwnd);
  const CWinWindow* t = WinWindowOf(top);
  const CWinWindow* w = WinWindowOf(hwnd);
  if (!t || !w || !t->surface) return nullptr;
  auto dc = std::make_unique<CWinDC>();
  dc->surface = t->surface;
  dc->hwnd = hwnd;
  // The surface starts at the top-level window's own corner, so screen positions become picture
  // positions by subtracting this point.
  const POINT to = WinWindowOrigin(top);
  auto toSurface = [&](HWND h, bool clientArea)
  {
    RECT r;
    if (clientArea)
    {
      GetClientRect(h, &r);
      POINT o = WinClientOrigin(h);
      return WinOffset(r, o.x - to.x, o.y - to.y);
    }
    GetWindowRect(h, &r);
    return WinOffset(r, -to.x, -to.y);
  };
  RECT area = toSurface(hwnd, client);
  // The origin must be taken before any clipping: a window partly outside its parent keeps its
  // true (0, 0) although the visible area starts further in.
  dc->origin = POINT{area.left, area.top};
  RECT bounds{0, 0, t->surface->width, t->surface->height};
  WinIntersect(area, area, bounds);
  // A child shows only within the client area of each of its ancestors, so the area is cut by all
  // of them up to the top.
  for (const CWinWindow* a = WinWindowOf(w->parent); a; a = WinWindowOf(a->parent))
    WinIntersect(area, area, toSurface(a->handle, true));
  if (clip) WinIntersect(area, area, WinOffset(*clip, dc->origin.x, dc->origin.y));
  dc->clip = area;
  // Visible children are left out whole, frame included, so that painting a parent does not wipe
  // them.
  for (HWND child : w->children)
    if (WinWindowOf(child)->style & WS_VISIBLE) dc->excluded.push_back(toSurface(child, false));
  // Climbs the parent chain, because a window in front of an ancestor also covers this one.
  for (const CWinWindow* x = w; x->parent; x = WinWindowOf(x->parent))
    for (HWND sibling : WinWindowOf(x->parent)->children)
    {
      // The list runs from front to back, so only siblings listed before the window itself can
      // cover it.
      if (sibling == x->handle) break;
      if (WinWindowOf(sibling)->style & WS_VISIBLE) dc->excluded.push_back(toSurface(sibling, false));
    }
  dc->font = GetStockObject(SYSTEM_FONT);
  dc->pen = GetStockObject(BLACK_PEN);
  dc->brush = GetStockObject(WHITE_BRUSH);
  next += 4;
  auto handle = reinterpret_cast<HDC>(next);
  DCs().emplace(handle, std::move(dc));
  return handle;
}

// Drops the DC's hold on its surface. Objects selected into it are not freed, but DeleteObject no
// longer refuses them on its account.
void WinDeleteDC(HDC dc)
{
  DCs().erase(dc);
}

DWORD GetSysColor(int index)
{
  for (const CSysColorRow& r : kSysColors)
    if (r.index == index) return r.color;
  return 0;
}

// Makes one brush per index and reuses it, so repeated calls do not grow the object table. The
// stock flag keeps DeleteObject from removing a brush that the cache still names.
HBRUSH GetSysColorBrush(int index)
{
  static auto* brushes = new std::map<int, HGDIOBJ>;
  auto it = brushes->find(index);
  if (it == brushes->end()) it = brushes->emplace(index, AddObject(Brush(GetSysColor(index), true))).first;
  return static_cast<HBRUSH>(it->second);
}

// Objects are made at the first request and then shared, so the same index gives the same handle
// each time. An unknown index answers null and is not cached.
HGDIOBJ GetStockObject(int index)
{
  static auto* stock = new std::map<int, HGDIOBJ>;
  auto it = stock->find(index);
  if (it != stock->end()) return it->second;
  CWinGdiObject o;
  switch (index)
  {
  case WHITE_BRUSH:
    o = Brush(RGB(255, 255, 255), true);
    break;
  case LTGRAY_BRUSH:
    o = Brush(RGB(192, 192, 192), true);
    break;
  case GRAY_BRUSH:
    o = Brush(RGB(128, 128, 128), true);
    break;
  case BLACK_BRUSH:
    o = Brush(0, true);
    break;
  case NULL_BRUSH:
    o = Brush(0, true, true);
    break;
  case WHITE_PEN:
    o = Pen(RGB(255, 255, 255), PS_SOLID, 1, true);
    break;
  case BLACK_PEN:
    o = Pen(0, PS_SOLID, 1, true);
    break;
  case NULL_PEN:
    o = Pen(0, PS_NULL, 1, true);
    break;
  case SYSTEM_FONT:
  case DEFAULT_GUI_FONT:
    o.kind = CWinGdiObject::fontKind;
    o.stock = true;
    // A negative height asks for the character height in pixels, not the height of the whole cell.
    o.logfont.lfHeight = index == SYSTEM_FONT ? -13 : -11;
    o.logfont.lfWeight = index == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
    std::wcsncpy(o.logfont.lfFaceName, index == SYSTEM_FONT ? L"System" : L"MS Shell Dlg", LF_FACESIZE - 1);
    break;
  default:
    return nullptr;
  }
  return stock->emplace(index, AddObject(o)).first->second;
}

HFONT WinDefaultGuiFont()
{
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
  return static_cast<HBRUSH>(AddObject(Brush(color, false)));
}

HPEN CreatePen(int style, int width, COLORREF color)
{
  return static_cast<HPEN>(AddObject(Pen(color, style, width, false)));
}

HFONT CreateFontIndirectW(const LOGFONTW* font)
{
  if (!font) return nullptr;
  CWinGdiObject o;
  o.kind = CWinGdiObject::fontKind;
  o.logfont = *font;
  // The caller's name may fill the whole array; this guarantees a terminator for later readers.
  o.logfont.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(AddObject(o));
}

BOOL DeleteObject(HGDIOBJ object)
{
  const CWinGdiObject* o = WinObjectOf(object);
  // A stock object reports success but stays in the table, as other holders share its handle. An
  // unknown handle reports failure.
  if (!o || o->stock) return o ? TRUE : FALSE;
  // Refusing here keeps DCs from holding a handle without a record. Callers select the old object
  // back first, then delete.
  for (const auto& [handle, dc] : DCs())
    if (dc->font == object || dc->pen == object || dc->brush == object) return FALSE; // still selected
  Objects().erase(object);
  return TRUE;
}

// The kind of the object decides which slot it replaces. Callers keep the answer to restore the
// slot later; the DC does not own what is selected.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
  CWinDC* dc = WinDCOf(hdc);
  const CWinGdiObject* o = WinObjectOf(object);
  if (!dc || !o) return nullptr;
  HGDIOBJ* slot = o->kind == CWinGdiObject::fontKind  ? &dc->font
                  : o->kind == CWinGdiObject::penKind ? &dc->pen
                                                      : &dc->brush;
  HGDIOBJ old = *slot;
  *slot = object;
  return old;
}

// All or nothing: a buffer smaller than a LOGFONTW gets no partial copy.
int GetObjectW(HGDIOBJ object, int size, void* buffer)
{
  const CWinGdiObject* o = WinObjectOf(object);
  if (!o || o->kind != CWinGdiObject::fontKind || !buffer || size < static_cast<int>(sizeof(LOGFONTW)))
    return 0;
  *static_cast<LOGFONTW*>(buffer) = o->logfont;
  return sizeof(LOGFONTW);
}

// An unknown mode changes nothing and answers 0, like an unknown DC.
int SetBkMode(HDC hdc, int mode)
{
  CWinDC* dc = WinDCOf(hdc);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(dc->bkMode, mode);
}
int GetBkMode(HDC hdc)
{
  CWinDC* dc = WinDCOf(hdc);
  return dc ? dc->bkMode : 0;
}
COLORREF SetBkColor(HDC hdc, COLORREF color)
{
  CWinDC* dc = WinDCOf(hdc);
  return dc ? std::exchange(dc->bk, color) : 0xFFFFFFFF;
}
COLORREF SetTextColor(HDC hdc, COLORREF color)
{
  CWinDC* dc = WinDCOf(hdc);
  return dc ? std::exchange(dc->text, color) : 0xFFFFFFFF;
}
COLORREF GetTextColor(HDC hdc)
{
  CWinDC* dc = WinDCOf(hdc);
  return dc ? dc->text : 0xFFFFFFFF;
}

// A hollow brush is a success that paints nothing; 0 is kept for a missing DC or rectangle.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
  CWinDC* dc = WinDCOf(hdc);
  bool hollow = false;
  const COLORREF c = WinBrushColor(brush, hollow);
  if (!dc || !rect) return 0;
  if (!hollow) Fill(*dc, *rect, c);
  return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
  CWinDC* dc = WinDCOf(hdc);
  bool hollow = false;
  const COLORREF c = WinBrushColor(brush, hollow);
  if (!dc || !rect) return 0;
  // An empty rectangle has to stop here, since Bevel would still draw its one-pixel sides: with
  // left and right both 5 it would paint column 5.
  if (hollow || rect->right <= rect->left || rect->bottom <= rect->top) return 1;
  // Bevel shrinks what it is given, so it works on a copy of the caller's rectangle.
  RECT r = *rect;
  Bevel(*dc, r, c, c, BF_RECT);
  return 1;
}

// Draws up to two nested bevels, the outer one first. With both rings, BF_RECT and BF_ADJUST,
// (0,0,20,20) comes back as (2,2,18,18), the room left inside the edge.
BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags)
{
  CWinDC* dc = WinDCOf(hdc);
  if (!dc || !rect) return FALSE;
  RECT r = *rect;
  if (edge & BDR_RAISEDOUTER)
    Bevel(*dc, r, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW), flags);
  else if (edge & BDR_SUNKENOUTER)
    Bevel(*dc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT), flags);
  if (edge & BDR_RAISEDINNER)
    Bevel(*dc, r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW), flags);
  else if (edge & BDR_SUNKENINNER)
    Bevel(*dc, r, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT), flags);
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

// Inverting twice restores a pixel, as 255 - (255 - p) = p, so a second call with the same
// rectangle and clipping removes the focus mark.
BOOL DrawFocusRect(HDC hdc, const RECT* rect)
{
  CWinDC* dc = WinDCOf(hdc);
  if (!dc || !rect) return FALSE;
  // Dotted, every other pixel inverted.
  auto invert = [dc](int x, int y)
  {
    const int sx = x + dc->origin.x, sy = y + dc->origin.y;
    // The old pixel is read before WinPutPixel does its own test, so the bounds must be checked
    // here as well.
    if (!WinPointIn(dc->clip, POINT{sx, sy})) return;
    BYTE* p = &dc->surface->rgb[(static_cast<size_t>(sy) * dc->surface->width + sx) * 3];
    WinPutPixel(*dc, sx, sy, RGB(255 - p[0], 255 - p[1], 255 - p[2]));
  };
  for (int x = rect->left; x < rect->right; x += 2)
  {
    invert(x, rect->top);
    invert(x, rect->bottom - 1);
  }
  // Starts two rows down because the corner belongs to the horizontal run, where a second
  // inversion would undo it.
  for (int y = rect->top + 2; y < rect->bottom - 1; y += 2)
  {
    invert(rect->left, y);
    invert(rect->right - 1, y);
  }
  return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
  CWinDC* dc = WinDCOf(hdc);
  if (!dc) return 0xFFFFFFFF;
  WinPutPixel(*dc, x + dc->origin.x, y + dc->origin.y, color);
  return color;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
  CWinDC* dc = WinDCOf(hdc);
  // The same clip test that guards writing keeps this read inside the surface.
  if (!dc || !WinPointIn(dc->clip, POINT{x + dc->origin.x, y + dc->origin.y})) return 0xFFFFFFFF;
  const BYTE* p =
      &dc->surface->rgb[(static_cast<size_t>(y + dc->origin.y) * dc->surface->width + x + dc->origin.x) * 3];
  return RGB(p[0], p[1], p[2]);
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous)
{
  CWinDC* dc = WinDCOf(hdc);
  if (!dc) return FALSE;
  if (previous) *previous = dc->pos;
  dc->pos = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
  CWinDC* dc = WinDCOf(hdc);
  if (!dc) return FALSE;
  const CWinGdiObject* pen = WinObjectOf(dc->pen);
  // A null pen paints nothing, yet the position below still moves, so a chain of LineTo calls
  // keeps its shape.
  if (pen && pen->penStyle != PS_NULL) Line(*dc, dc->pos.x, dc->pos.y, x, y, pen->color, pen->penWidth);
  dc->pos = POINT{x, y};
  return TRUE;
}

BOOL DrawFrameControl(HDC hdc, RECT* rect, UINT type, UINT state)
{
  CWinDC* dc = WinDCOf(hdc);
  if (!dc || !rect) return FALSE;
  const bool pushed = (state & DFCS_PUSHED) != 0;
  if (type == DFC_SCROLL)
  {
    ButtonFace(*dc, *rect, pushed, (state & DFCS_FLAT) != 0);
    // The arrow moves one pixel right and down with a pushed button, which makes it seem to sink.
    RECT glyph = WinOffset(*rect, pushed ? 1 : 0, pushed ? 1 : 0);
    // The two low bits hold the direction; flags such as pushed or inactive lie above them and
    // would spoil the comparison in Arrow.
    const UINT direction = state & 0x3;
    if (state & DFCS_INACTIVE)
    {
      // The light copy goes down first, one pixel off, and the shadow copy covers most of it,
      // leaving an engraved look.
      Arrow(*dc, WinOffset(glyph, 1, 1), direction, GetSysColor(COLOR_BTNHIGHLIGHT));
      Arrow(*dc, glyph, direction, GetSysColor(COLOR_BTNSHADOW));
    }
    else
      Arrow(*dc, glyph, direction, GetSysColor(COLOR_BTNTEXT));
    return TRUE;
  }
  if (type == DFC_BUTTON)
  {
    if (state & DFCS_BUTTONPUSH)
      ButtonFace(*dc, *rect, pushed, false);
    else
      CheckBox(*dc, *rect, state);
    return TRUE;
  }
  return FALSE;
}
