// Painting: update areas, the paint cycle (WM_NCPAINT, WM_ERASEBKGND, WM_PAINT), the pictures
// of top-level windows, the default window frame, and reading the screen and a window's
// pixels.

#include "host/win/WinGdi.h"
#include "host/win/WinInternal.h"
#include "host/win/WinUser.h"

#include <algorithm>

namespace
{
// Tracks what each window has yet to paint, as one update rectangle and the invalid, erase and
// frame flags, and works it off through window messages. Invalidating only marks; WinPaintNow
// later sends WM_NCPAINT and WM_PAINT, and BeginPaint takes over the marked area and opens a
// device context for it. Windows that are hidden or have redraw off take no new marks. The pixel
// readers finish pending painting first and then copy from the pictures of the top-level windows.
RECT Union(const RECT& a, const RECT& b)
{
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

bool CanPaint(HWND hwnd)
{
  return WinIsVisibleChain(hwnd) && !WinIsRedrawOff(hwnd);
}

// Visits a window before its children. The list is copied and each child checked again, because fn
// may change the tree.
void ForTree(HWND hwnd, void (*fn)(HWND))
{
  fn(hwnd);
  if (const CWinWindow* w = WinWindowOf(hwnd))
    for (HWND child : std::vector<HWND>(w->children))
      if (WinWindowOf(child)) ForTree(child, fn);
}

// Depth first, parents before children and upper siblings before lower ones. A hidden window or
// one with redraw off cuts off its whole subtree.
HWND FirstNeedingPaint(HWND hwnd)
{
  const CWinWindow* w = WinWindowOf(hwnd);
  if (!w || !(w->style & WS_VISIBLE) || w->noRedraw) return nullptr;
  if (WinNeedsPaint(*w)) return hwnd;
  for (HWND child : w->children)
    if (HWND found = FirstNeedingPaint(child)) return found;
  return nullptr;
}

void PaintPending(HWND root)
{
  // The search starts again from the root after each window, since painting one may invalidate or
  // destroy others. The bound ends the loop when windows keep invalidating each other.
  for (int guard = 0; guard < 100000; ++guard)
  {
    HWND next = FirstNeedingPaint(root);
    if (!next) return;
    WinPaintNow(next);
  }
}

void DrawCaption(HDC dc, const CWinWindow& w, const RECT& frame)
{
  // frame.right is a distance from the window's right edge, not a coordinate: in a window 200 wide
  // with frame.right 3, the bar ends at 197. The last caption row is left for the line drawn below
  // the gradient.
  RECT bar{frame.left, frame.top, Width(w.rect) - frame.right,
           frame.top + GetSystemMetrics(SM_CYCAPTION) - 1};
  const COLORREF a = GetSysColor(COLOR_ACTIVECAPTION), b = GetSysColor(COLOR_GRADIENTACTIVECAPTION);
  for (int x = bar.left; x < bar.right; ++x)
  {
    // Runs from 0 at the left to 255 at the right: in a bar 101 wide, the column at offset 50 gets
    // 50 * 255 / 100 = 127. A bar one pixel wide would divide by zero, hence the test.
    const int t = Width(bar) > 1 ? (x - bar.left) * 255 / (Width(bar) - 1) : 0;
    const COLORREF c = RGB(GetRValue(a) + (GetRValue(b) - GetRValue(a)) * t / 255,
                           GetGValue(a) + (GetGValue(b) - GetGValue(a)) * t / 255,
                           GetBValue(a) + (GetBValue(b) - GetBValue(a)) * t / 255);
    HBRUSH brush = CreateSolidBrush(c);
    RECT column{x, bar.top, x + 1, bar.bottom};
    FillRect(dc, &column, brush);
    DeleteObject(brush);
  }
  RECT below{bar.left, bar.bottom, bar.right, bar.bottom + 1};
  FillRect(dc, &below, GetSysColorBrush(COLOR_BTNFACE));
  LOGFONTW lf{};
  // A negative height asks for the character height, without the internal leading.
  lf.lfHeight = -11;
  lf.lfWeight = FW_BOLD;
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
  RECT text{bar.left + 3, bar.top, bar.right - 2, bar.bottom};
  std::wstring caption = w.text;
  DrawTextW(dc, caption.data(), static_cast<int>(caption.size()), &text,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  // The font must be out of the device context before it is deleted.
  SelectObject(dc, old);
  DeleteObject(font);
}
} // namespace

bool WinNeedsPaint(const CWinWindow& w)
{
  return (w.invalid || w.frame) && CanPaint(w.handle);
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
  if (!hwnd)
  {
    for (HWND top : WinState().topLevel)
      WinInvalidateTree(top, true);
    return TRUE;
  }
  CWinWindow* w = WinWindowOf(hwnd);
  if (!w) return FALSE;
  // The request is dropped, not kept for later, so whoever shows the window or turns redraw on
  // again has to invalidate it anew.
  if (!CanPaint(hwnd)) return TRUE;
  RECT client;
  GetClientRect(hwnd, &client);
  RECT r;
  if (!WinIntersect(r, rect ? *rect : client, client)) return TRUE;
  // One bounding rectangle stands for the whole area: {0,0,10,10} joined with {50,50,60,60}
  // becomes {0,0,60,60}, the gap included.
  w->update = w->invalid ? Union(w->update, r) : r;
  w->invalid = true;
  // Once asked for, erasing stays due even if later calls pass FALSE.
  w->erase = w->erase || erase;
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
  CWinWindow* w = WinWindowOf(hwnd);
  if (!w) return FALSE;
  RECT covered;
  // Validation is all or nothing: with an update area of {0,0,40,40}, validating {0,0,40,20}
  // changes nothing, while a rectangle that covers it all clears it.
  if (!rect || (WinIntersect(covered, *rect, w->update) && covered.left == w->update.left &&
                covered.top == w->update.top && covered.right == w->update.right &&
                covered.bottom == w->update.bottom))
  {
    w->invalid = false;
    w->erase = false;
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL)
{
  const CWinWindow* w = WinWindowOf(hwnd);
  if (!w) return FALSE;
  // update keeps its old value after validation, so it counts only while invalid is set.
  if (rect) *rect = w->invalid ? w->update : RECT{};
  return w->invalid ? TRUE : FALSE;
}

void WinInvalidateTree(HWND hwnd, bool frame)
{
  // The unary plus turns each lambda into a plain function pointer, which gives both branches one
  // type.
  ForTree(hwnd, frame ? +[](HWND h)
                {
                  if (CanPaint(h))
                    WinWindowOf(h)->frame = true;
                  InvalidateRect(h, nullptr, TRUE);
                }
                      : +[](HWND h) { InvalidateRect(h, nullptr, TRUE); });
}

void WinInvalidateParentArea(HWND hwnd)
{
  const CWinWindow* w = WinWindowOf(hwnd);
  // A hidden window is skipped, so call this while WS_VISIBLE is still set when hiding. The
  // window's rect is already in the parent's client coordinates and needs no conversion.
  if (w && w->parent && (w->style & WS_VISIBLE))
  {
    RECT r = w->rect;
    InvalidateRect(w->parent, &r, TRUE);
  }
}

HWND WinNextWindowToPaint()
{
  for (HWND top : WinState().topLevel)
    if (HWND found = FirstNeedingPaint(top)) return found;
  return nullptr;
}

void WinPaintNow(HWND hwnd)
{
  CWinWindow* w = WinWindowOf(hwnd);
  if (!w || !CanPaint(hwnd)) return;
  if (w->frame)
  {
    // Cleared before the message goes out, so a frame marked during WM_NCPAINT stays pending.
    w->frame = false;
    SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  }
  // The procedure may have destroyed the window, so the pointer is looked up again after each
  // message.
  w = WinWindowOf(hwnd);
  if (w && w->invalid)
  {
    SendMessageW(hwnd, WM_PAINT, 0, 0);
    if ((w = WinWindowOf(hwnd)) != nullptr)
      w->invalid = w->erase = false; // a procedure that did not paint must not be asked forever
  }
}

BOOL UpdateWindow(HWND hwnd)
{
  const CWinWindow* w = WinWindowOf(hwnd);
  if (!w) return FALSE;
  if (WinNeedsPaint(*w)) WinPaintNow(hwnd);
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags)
{
  if (!hwnd)
  {
    for (HWND top : std::vector<HWND>(WinState().topLevel))
      RedrawWindow(top, nullptr, nullptr, flags | RDW_ALLCHILDREN);
    return TRUE;
  }
  CWinWindow* w = WinWindowOf(hwnd);
  if (!w) return FALSE;
  if (flags & RDW_INVALIDATE)
  {
    InvalidateRect(hwnd, rect, (flags & RDW_ERASE) ? TRUE : FALSE);
    if ((flags & RDW_FRAME) && CanPaint(hwnd)) w->frame = true;
    // Children are invalidated all over, whatever rect says. The update flags are taken out for
    // them, so painting starts only after the whole tree is marked, from the outermost call.
    if (flags & RDW_ALLCHILDREN)
      for (HWND child : w->children)
        RedrawWindow(child, nullptr, nullptr, (flags & ~(RDW_UPDATENOW | RDW_ERASENOW)) | RDW_ERASE);
  }
  if (flags & RDW_VALIDATE)
  {
    ValidateRect(hwnd, rect);
    if (flags & RDW_ALLCHILDREN)
      for (HWND child : w->children)
        RedrawWindow(child, nullptr, nullptr, RDW_VALIDATE | RDW_ALLCHILDREN);
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
  {
    // Without RDW_NOCHILDREN the subtree is painted until nothing in it is pending. RDW_ERASENOW
    // paints in full as well, not just the background.
    if (flags & RDW_NOCHILDREN)
      UpdateWindow(hwnd);
    else
      PaintPending(hwnd);
  }
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint)
{
  CWinWindow* w = WinWindowOf(hwnd);
  if (!w || !paint) return nullptr;
  // The area and the erase flag are copied out before the window's state is cleared. With nothing
  // pending the area is empty.
  RECT area = w->invalid ? w->update : RECT{};
  const bool erase = w->erase;
  w->invalid = false;
  w->erase = false;
  HDC dc = WinCreateDC(hwnd, true, &area);
  paint->hdc = dc;
  paint->rcPaint = area;
  paint->fErase = TRUE;
  if (erase)
    paint->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint)
{
  if (!paint) return FALSE;
  // BeginPaint creates a device context for each call, so each needs its EndPaint to delete it.
  WinDeleteDC(paint->hdc);
  return TRUE;
}

HDC GetDC(HWND hwnd)
{
  // A null window gives null here, not a device context for the whole screen.
  return WinWindowOf(hwnd) ? WinCreateDC(hwnd, true, nullptr) : nullptr;
}
HDC GetWindowDC(HWND hwnd)
{
  return WinWindowOf(hwnd) ? WinCreateDC(hwnd, false, nullptr) : nullptr;
}
int ReleaseDC(HWND, HDC dc)
{
  WinDeleteDC(dc);
  return 1;
}

// The handle must belong to a live window. A change of size starts a new white picture and copies
// nothing over, so the contents have to be painted again.
void WinEnsureSurface(HWND top)
{
  CWinWindow* w = WinWindowOf(top);
  const int width = Width(w->rect), height = Height(w->rect);
  if (w->surface && w->surface->width == width && w->surface->height == height) return;
  auto surface = std::make_shared<CWinSurface>();
  surface->width = width;
  surface->height = height;
  // Three bytes a pixel, so 100 by 50 takes 15000. The cast comes first so that the product is
  // worked out in size_t, not int.
  surface->rgb.assign(static_cast<size_t>(width) * height * 3, 255);
  w->surface = surface;
}

void WinDrawNonClient(HWND hwnd)
{
  const CWinWindow* w = WinWindowOf(hwnd);
  // Draws from the outside in: r shrinks past each layer, so the order of the steps decides where
  // the next one lands.
  RECT in = WinFrameInsets(*w);
  if (in.left == 0 && in.top == 0) return;
  HDC dc = GetWindowDC(hwnd);
  RECT r{0, 0, Width(w->rect), Height(w->rect)};
  if ((w->style & (WS_THICKFRAME | WS_DLGFRAME)) || (w->exStyle & WS_EX_DLGMODALFRAME))
  {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    // With the two pixels of the raised edge this makes a frame of 4 for sizable windows and 3 for
    // dialog frames.
    const int rest = (w->style & WS_THICKFRAME) ? 2 : 1;
    for (int i = 0; i < rest; ++i)
    {
      FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
  }
  else if (w->style & WS_BORDER)
  {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be compared; a plain
  // test would give a caption to a window that has just a border.
  if ((w->style & WS_CAPTION) == WS_CAPTION)
  {
    RECT frame{r.left, r.top, Width(w->rect) - r.right, 0};
    DrawCaption(dc, *w, frame);
    r.top += GetSystemMetrics(SM_CYCAPTION);
  }
  if (w->exStyle & WS_EX_CLIENTEDGE)
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  else if (w->exStyle & WS_EX_STATICEDGE)
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  ReleaseDC(hwnd, dc);
}

CWinPixels WinReadScreen()
{
  CWinState& s = WinState();
  // Painting runs window procedures that may create or destroy top-level windows, so the loop goes
  // over a copy.
  for (HWND top : std::vector<HWND>(s.topLevel))
    PaintPending(top);
  CWinPixels out;
  out.width = s.screen.cx;
  out.height = s.screen.cy;
  const COLORREF desk = GetSysColor(COLOR_BACKGROUND);
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  for (size_t i = 0; i < out.rgb.size(); i += 3)
  {
    out.rgb[i] = GetRValue(desk);
    out.rgb[i + 1] = GetGValue(desk);
    out.rgb[i + 2] = GetBValue(desk);
  }
  // Copies from the back of the z-order to the front, so upper windows overwrite those below them.
  for (auto it = s.topLevel.rbegin(); it != s.topLevel.rend(); ++it)
  {
    const CWinWindow* w = WinWindowOf(*it);
    if (!(w->style & WS_VISIBLE) || !w->surface) continue;
    const CWinSurface& sf = *w->surface;
    for (int y = 0; y < sf.height; ++y)
    {
      const int sy = w->rect.top + y;
      // Parts of a window that lie off the screen are skipped, which keeps the index below inside
      // the buffer.
      if (sy < 0 || sy >= out.height) continue;
      for (int x = 0; x < sf.width; ++x)
      {
        const int sx = w->rect.left + x;
        if (sx < 0 || sx >= out.width) continue;
        std::copy_n(&sf.rgb[(static_cast<size_t>(y) * sf.width + x) * 3], 3,
                    &out.rgb[(static_cast<size_t>(sy) * out.width + sx) * 3]);
      }
    }
  }
  return out;
}

bool WinReadWindowPixels(HWND hwnd, CWinPixels& pixels)
{
  if (!IsWindowVisible(hwnd)) return false;
  HWND top = WinTopLevelOf(hwnd);
  // The whole top-level window is painted, because its children share its picture.
  PaintPending(top);
  const CWinWindow* t = WinWindowOf(top);
  const CWinWindow* w = WinWindowOf(hwnd);
  POINT o = WinWindowOrigin(hwnd), to = WinWindowOrigin(top);
  pixels.width = Width(w->rect);
  pixels.height = Height(w->rect);
  // Pixels that lie outside the top-level picture keep this black.
  pixels.rgb.assign(static_cast<size_t>(pixels.width) * pixels.height * 3, 0);
  const CWinSurface& sf = *t->surface;
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x)
    {
      // Moves from the window's pixels to the shared picture: a control at screen (110,70) in a
      // top-level window at (100,50) starts at (10,20) there.
      const int sx = o.x - to.x + x, sy = o.y - to.y + y;
      if (sx >= 0 && sy >= 0 && sx < sf.width && sy < sf.height)
        std::copy_n(&sf.rgb[(static_cast<size_t>(sy) * sf.width + sx) * 3], 3,
                    &pixels.rgb[(static_cast<size_t>(y) * pixels.width + x) * 3]);
    }
  return true;
}

void WinSetScreenSize(int width, int height)
{
  // Each side is at least 1, so the screen is never empty.
  WinState().screen = SIZE{std::max(1, width), std::max(1, height)};
  GetDesktopWindow();
}
SIZE WinScreenSize()
{
  return WinState().screen;
}
