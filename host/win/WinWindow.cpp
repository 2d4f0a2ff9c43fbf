// Windows and classes: the records behind the handles, creation and destruction, the
// window's properties and geometry, and the default window procedure.

#include "host/win/WinGdi.h"
#include "host/win/WinInternal.h"
#include "host/win/WinUser.h"

#include <algorithm>
#include <cwctype>

namespace
{
// A window's rectangle: sides 0 to 8192 pixels (top-level windows have a painting surface of
// their size) and a position within a million pixels, as the system limits tracking sizes.
RECT WindowRect(int x, int y, int width, int height)
{
  constexpr int kMaxSide = 8192, kMaxPosition = 1 << 20;
  x = std::clamp(x, -kMaxPosition, kMaxPosition);
  y = std::clamp(y, -kMaxPosition, kMaxPosition);
  // The far sides are added after clamping, so they cannot overflow: the largest is 1048576 +
  // 8192. A width of -5 becomes 0 and one of 10000 becomes 8192.
  return RECT{x, y, x + std::clamp(width, 0, kMaxSide), y + std::clamp(height, 0, kMaxSide)};
}

// One slot per hook; null means nobody is told. CreateWindowExW fires the first before
// WM_NCCREATE, DestroyTree fires the second once the record is gone.
CWinWindowHook g_createHook = nullptr;
CWinWindowHook g_destroyedHook = nullptr;

bool SameName(const std::wstring& a, LPCWSTR b)
{
  if (!b) return false;
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  // Both names must end together: "Edit" against "Editor" leaves the loop at i = 4 with 'o' still
  // to come, so they differ.
  return i == a.size() && b[i] == 0;
}

// An exact match on the instance wins at once. Failing that, the last class in the list that has
// no instance or carries CS_GLOBALCLASS is taken. Integer names (atoms) are refused before the
// search.
std::shared_ptr<CWinClass> FindClass(HINSTANCE instance, LPCWSTR name)
{
  if (!name || IS_INTRESOURCE(name)) return nullptr;
  std::shared_ptr<CWinClass> global;
  for (const auto& c : WinState().classes)
  {
    if (!SameName(c->name, name)) continue;
    if (c->instance == instance) return c;
    if (!c->instance || (c->style & CS_GLOBALCLASS)) global = c;
  }
  return global;
}

// Handles count upwards in steps of 4 and are not handed out again after destruction, so a stale
// handle finds no record instead of some newer window.
HWND NewHandle()
{
  CWinState& s = WinState();
  s.nextHandle += 4;
  return reinterpret_cast<HWND>(s.nextHandle);
}

// Needs the parent's record to exist still, as it is used without a test. DestroyTree keeps to
// this by removing children before their parent.
void Unlink(CWinWindow& w)
{
  CWinState& s = WinState();
  std::vector<HWND>& list = w.parent ? WinWindowOf(w.parent)->children : s.topLevel;
  list.erase(std::remove(list.begin(), list.end(), w.handle), list.end());
}

// Flags the whole subtree before any message goes out. A WM_DESTROY handler that calls
// DestroyWindow on itself or a descendant then gets FALSE instead of starting a second teardown.
void MarkDestroying(HWND hwnd)
{
  CWinWindow* w = WinWindowOf(hwnd);
  w->destroying = true;
  for (HWND child : w->children)
    MarkDestroying(child);
}

// WM_DESTROY travels from the parent down, WM_NCDESTROY and the removal of records from the leaves
// up. Handlers run inside both sends, so the record is looked up again after each one.
void DestroyTree(HWND hwnd)
{
  CWinState& s = WinState();
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  CWinWindow* w = WinWindowOf(hwnd);
  if (!w) return;
  // Walks a copy, because each child's Unlink erases it from w->children during the loop.
  for (HWND child : std::vector<HWND>(w->children))
    if (WinWindowOf(child)) DestroyTree(child);
  SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
  w = WinWindowOf(hwnd);
  if (!w) return;
  std::erase_if(s.timers, [hwnd](const CWinTimer& t) { return t.hwnd == hwnd; });
  WinRemoveWindowFromQueues(hwnd);
  Unlink(*w);
  s.windows.erase(hwnd);
  // The handlers called above could have given this window the focus, so the shared focus is
  // cleared once more after the record has gone.
  if (s.focus == hwnd) s.focus = nullptr;
  // By now WinWindowOf answers null for this handle, so the hook can use it as a key but cannot
  // read the window's properties.
  WinCallDestroyedHook(hwnd);
}

// Takes a point in screen coordinates, as WM_NCHITTEST carries it, and makes it relative to the
// window. With a plain WS_CAPTION frame the client starts at (3, 21): the point (1, 10) gives
// HTCAPTION, (1, 30) gives HTBORDER.
LRESULT HitTest(HWND hwnd, LPARAM lParam)
{
  const CWinWindow* w = WinWindowOf(hwnd);
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  POINT origin = WinWindowOrigin(hwnd);
  p.x -= origin.x;
  p.y -= origin.y;
  if (!WinPointIn(RECT{0, 0, Width(w->rect), Height(w->rect)}, p)) return HTNOWHERE;
  RECT client = WinClientInWindow(*w);
  if (WinPointIn(client, p)) return HTCLIENT;
  if ((w->style & WS_CAPTION) == WS_CAPTION && p.y < client.top) return HTCAPTION;
  return HTBORDER;
}

// `count` includes the terminator: 5 with the text "Window" stores "Wind" plus the zero and
// answers 4. The test for 0 comes first because count - 1 is unsigned and would wrap.
LRESULT CopyText(const std::wstring& text, WPARAM count, LPARAM buffer)
{
  auto* out = reinterpret_cast<wchar_t*>(buffer);
  if (!out || count == 0) return 0;
  size_t n = std::min<size_t>(text.size(), count - 1);
  std::copy_n(text.data(), n, out);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}
} // namespace

// The layer's state outlives every module-wide object that may still use it at exit.
CWinState& WinState()
{
  static CWinState* state = new CWinState;
  return *state;
}

// The pointer holds until the window is destroyed, and adding other windows does not move the
// record. Sending a message can run a handler that destroys the window, so callers look it up
// again afterwards rather than keep the pointer.
CWinWindow* WinWindowOf(HWND hwnd)
{
  if (!hwnd) return nullptr;
  CWinState& s = WinState();
  auto it = s.windows.find(hwnd);
  return it == s.windows.end() ? nullptr : it->second.get();
}

void WinSetCreateHook(CWinWindowHook hook)
{
  g_createHook = hook;
}
void WinSetDestroyedHook(CWinWindowHook hook)
{
  g_destroyedHook = hook;
}
void WinCallCreateHook(HWND hwnd)
{
  if (g_createHook) g_createHook(hwnd);
}
void WinCallDestroyedHook(HWND hwnd)
{
  if (g_destroyedHook) g_destroyedHook(hwnd);
}

// Takes ownership. Earlier data of the window is freed by the assignment, and for a stale handle
// the new data is freed on return.
void WinSetControlData(HWND hwnd, std::unique_ptr<CWinControlData> data)
{
  if (CWinWindow* w = WinWindowOf(hwnd)) w->control = std::move(data);
}

// A name is unique per instance, compared without regard to case; two modules may register the
// same one. A missing name, an integer name or a missing window procedure gives 0.
ATOM RegisterClassW(const WNDCLASSW* wc)
{
  WinRegisterStandardClasses();
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc) return 0;
  CWinState& s = WinState();
  for (const auto& c : s.classes)
    if (c->instance == wc->hInstance && SameName(c->name, wc->lpszClassName))
      return 0; // already registered for this module
  auto c = std::make_shared<CWinClass>();
  c->name = wc->lpszClassName;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->wndExtra = std::max(0, wc->cbWndExtra);
  c->instance = wc->hInstance;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  s.classes.push_back(c);
  return static_cast<ATOM>(0xC000 + s.classes.size());
}

// Classes registered with a null instance cannot be removed here, even when null is passed.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance)
{
  auto& classes = WinState().classes;
  auto it = std::find_if(classes.begin(), classes.end(),
                         [&](const auto& c)
                         { return c->instance && c->instance == instance && SameName(c->name, className); });
  if (it == classes.end()) return FALSE;
  classes.erase(it); // windows of the class keep their record of it
  return TRUE;
}

BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* wc)
{
  WinRegisterStandardClasses();
  std::shared_ptr<CWinClass> c = FindClass(instance, className);
  if (!c || !wc) return FALSE;
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbWndExtra = c->wndExtra;
  wc->hInstance = c->instance;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  // Hands back the caller's own pointer, so the name lasts as long as the caller's string and
  // keeps its spelling, not the registered one.
  wc->lpszClassName = className;
  return TRUE;
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int count)
{
  const CWinWindow* w = WinWindowOf(hwnd);
  if (!w || count <= 0) return 0;
  return static_cast<int>(CopyText(w->cls->name, count, reinterpret_cast<LPARAM>(buffer)));
}

// The record is listed and findable before the first message, so handlers can already use the
// handle. Null comes back for an unknown class, a stale parent, a refusal by WM_NCCREATE or
// WM_CREATE, or when a handler destroyed the window on the way.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR text, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param)
{
  WinRegisterStandardClasses();
  CWinState& s = WinState();
  std::shared_ptr<CWinClass> cls = FindClass(instance, className);
  if (!cls) return nullptr;
  // The desktop counts as no parent: a top-level window simply has no owner then, while a WS_CHILD
  // window is refused by the test below.
  if (parent == s.desktop) parent = nullptr;
  const bool child = (style & WS_CHILD) != 0;
  if ((child && !WinWindowOf(parent)) || (parent && !WinWindowOf(parent))) return nullptr;
  auto record = std::make_unique<CWinWindow>();
  CWinWindow& w = *record;
  w.handle = NewHandle();
  w.cls = cls;
  w.proc = cls->proc;
  w.instance = instance;
  w.style = style;
  w.exStyle = exStyle;
  w.id = child ? reinterpret_cast<LONG_PTR>(menuOrId) : 0;
  w.rect = WindowRect(x, y, width, height);
  // Extra bytes are rounded up to whole LONG_PTR slots. With 8-byte slots, 12 bytes give (12 + 7)
  // / 8 = 2 slots, both starting at 0.
  w.extra.assign((cls->wndExtra + sizeof(LONG_PTR) - 1) / sizeof(LONG_PTR), 0);
  HWND hwnd = w.handle;
  if (child)
  {
    w.parent = parent;
    // The front of a list is the top of the z-order. Children are appended, so they stay in
    // creation order, while a new top-level window goes in at the front.
    WinWindowOf(parent)->children.push_back(hwnd);
  }
  else
  {
    w.owner = parent;
    s.topLevel.insert(s.topLevel.begin(), hwnd);
  }
  s.windows.emplace(hwnd, std::move(record));
  if (!child) WinEnsureSurface(hwnd);
  WinCallCreateHook(hwnd);

  CREATESTRUCTW cs;
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menuOrId;
  cs.hwndParent = parent;
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = text;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  // WM_NCCREATE refuses with 0, WM_CREATE with -1. The window is already linked into the lists by
  // then, so it has to leave through DestroyWindow, which also sends WM_DESTROY to a procedure
  // that refused.
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
      SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
  {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // WM_SIZE carries the client size, not the outer size passed in. The record is looked up again
  // because WM_CREATE may have destroyed the window.
  if (const CWinWindow* made = WinWindowOf(hwnd))
  {
    RECT client = WinClientInWindow(*made);
    SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(Width(client), Height(client)));
    SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
  }
  if (WinWindowOf(hwnd))
  {
    WinInvalidateTree(hwnd, true);
    WinInvalidateParentArea(hwnd);
  }
  return WinWindowOf(hwnd) ? hwnd : nullptr;
}

// The area behind is invalidated while WS_VISIBLE is still set. Then the tree is flagged, owned
// windows go, and the window's own tree goes last. FALSE for a stale handle, the desktop or a
// window already on its way out.
BOOL DestroyWindow(HWND hwnd)
{
  CWinState& s = WinState();
  CWinWindow* w = WinWindowOf(hwnd);
  if (!w || w->destroying || hwnd == s.desktop) return FALSE;
  WinInvalidateParentArea(hwnd);
  w->style &= ~WS_VISIBLE;
  MarkDestroying(hwnd);
  WinForgetInput(hwnd);
  // Iterates over a copy because the calls change s.topLevel. The lookup skips windows that an
  // earlier round has already taken along.
  for (HWND owned : std::vector<HWND>(s.topLevel))
    if (const CWinWindow* o = WinWindowOf(owned); o && o->owner == hwnd) DestroyWindow(owned);
  if (WinWindowOf(hwnd)) DestroyTree(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
  return WinWindowOf(hwnd) != nullptr;
}

HWND GetParent(HWND hwnd)
{
  const CWinWindow* w = WinWindowOf(hwnd);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->parent;
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

// Siblings are the parent's children, or the top-level list for a window without a parent.
// GW_HWNDNEXT goes down the z-order, GW_HWNDPREV up, and both answer null at the ends.
HWND GetWindow(HWND hwnd, UINT relation)
{
  const CWinWindow* w = WinWindowOf(hwnd);
  if (!w) return nullptr;
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (relation == GW_OWNER) return w->owner;
  const std::vector<HWND>& list = w->parent ? WinWindowOf(w->parent)->children : WinState().topLevel;
  auto it = std::find(list.begin(), list.end(), hwnd);
  size_t i = static_cast<size_t>(it - list.begin());
  switch (relation)
  {
  case GW_HWNDFIRST:
    return list.front();
  case GW_HWNDLAST:
    return list.back();
  case GW_HWNDNEXT:
    return i + 1 < list.size() ? list[i + 1] : nullptr;
  case GW_HWNDPREV:
    return i > 0 ? list[i - 1] : nullptr;
  default:
    return nullptr;
  }
}

// Climbs through parents while WS_CHILD is set, so an owned popup does not count as a child of its
// owner. A window is not its own child either, which is why EnableWindow tests for equality
// separately.
BOOL IsChild(HWND parent, HWND hwnd)
{
  for (const CWinWindow* w = WinWindowOf(hwnd); w && (w->style & WS_CHILD); w = WinWindowOf(w->parent))
    if (w->parent == parent) return TRUE;
  return FALSE;
}

// The desktop record is made on first use and kept out of s.topLevel, so loops over top-level
// windows do not meet it.
HWND GetDesktopWindow()
{
  CWinState& s = WinState();
  if (!s.desktop)
  {
    auto record = std::make_unique<CWinWindow>();
    auto cls = std::make_shared<CWinClass>();
    cls->name = L"#32769";
    cls->proc = DefWindowProcW;
    record->cls = cls;
    record->proc = DefWindowProcW;
    record->style = WS_VISIBLE;
    record->handle = NewHandle();
    s.desktop = record->handle;
    s.windows.emplace(s.desktop, std::move(record));
  }
  // Refreshed on each call, so a change of s.screen shows up here. GetWindowRect and GetClientRect
  // call this function for that reason before they read the rectangle.
  WinWindowOf(s.desktop)->rect = RECT{0, 0, s.screen.cx, s.screen.cy};
  return s.desktop;
}

// Looks at direct children only, not deeper ones. If two share an id, the one nearer the front of
// the z-order is found.
HWND GetDlgItem(HWND dialog, int id)
{
  const CWinWindow* w = WinWindowOf(dialog);
  if (!w) return nullptr;
  for (HWND child : w->children)
    if (WinWindowOf(child)->id == id) return child;
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
  const CWinWindow* w = WinWindowOf(hwnd);
  return w ? static_cast<int>(w->id) : 0;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index)
{
  const CWinWindow* w = WinWindowOf(hwnd);
  if (!w) return 0;
  switch (index)
  {
  case GWLP_WNDPROC:
    return reinterpret_cast<LONG_PTR>(w->proc);
  case GWLP_HINSTANCE:
    return reinterpret_cast<LONG_PTR>(w->instance);
  case GWLP_HWNDPARENT:
    // Unlike GetParent, this goes by the links and not the style bits: a top-level window without
    // WS_POPUP still answers its owner.
    return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
  case GWLP_ID:
    return w->id;
  case GWL_STYLE:
    return static_cast<LONG_PTR>(w->style);
  case GWL_EXSTYLE:
    return static_cast<LONG_PTR>(w->exStyle);
  case GWLP_USERDATA:
    return w->userData;
  default:
    // Indexes into the extra memory are byte offsets and must fall on a slot: with 8-byte slots, 8
    // reads extra[1], while 4 or an offset past the end gives 0.
    if (index >= 0 && index % static_cast<int>(sizeof(LONG_PTR)) == 0 &&
        static_cast<size_t>(index) / sizeof(LONG_PTR) < w->extra.size())
      return w->extra[index / sizeof(LONG_PTR)];
    return 0;
  }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
  CWinWindow* w = WinWindowOf(hwnd);
  if (!w) return 0;
  LONG_PTR old = GetWindowLongPtrW(hwnd, index);
  const DWORD frameBits = WS_CAPTION | WS_BORDER | WS_DLGFRAME | WS_THICKFRAME;
  const DWORD frameExBits = WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME;
  switch (index)
  {
  case GWLP_WNDPROC:
    // A null procedure is ignored, so w->proc stays callable; the current one is still answered.
    if (value) w->proc = reinterpret_cast<WNDPROC>(value);
    break;
  case GWLP_HINSTANCE:
    w->instance = reinterpret_cast<HINSTANCE>(value);
    break;
  case GWLP_ID:
    w->id = value;
    break;
  case GWL_STYLE:
    w->style = static_cast<DWORD>(value);
    // The exclusive-or leaves the bits that changed. Only frame bits lead to a repaint; flipping
    // WS_VISIBLE or WS_DISABLED here stores the bit without the messages ShowWindow and
    // EnableWindow send. No WM_SIZE follows either: for that, call SetWindowPos with
    // SWP_FRAMECHANGED.
    if ((static_cast<DWORD>(old) ^ w->style) & frameBits) WinInvalidateTree(hwnd, true);
    break;
  case GWL_EXSTYLE:
    w->exStyle = static_cast<DWORD>(value);
    if ((static_cast<DWORD>(old) ^ w->exStyle) & frameExBits) WinInvalidateTree(hwnd, true);
    break;
  case GWLP_USERDATA:
    w->userData = value;
    break;
  default:
    if (index >= 0 && index % static_cast<int>(sizeof(LONG_PTR)) == 0 &&
        static_cast<size_t>(index) / sizeof(LONG_PTR) < w->extra.size())
      w->extra[index / sizeof(LONG_PTR)] = value;
    else
      return 0;
  }
  return old;
}

LONG GetWindowLongW(HWND hwnd, int index)
{
  return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}
LONG SetWindowLongW(HWND hwnd, int index, LONG value)
{
  // WS_POPUP is the top bit, so such a style is a negative LONG. Going through DWORD widens it to
  // 0x80000000 rather than 0xFFFFFFFF80000000 where LONG_PTR has 64 bits; other indexes keep their
  // sign.
  return static_cast<LONG>(SetWindowLongPtrW(
      hwnd, index,
      index == GWL_STYLE || index == GWL_EXSTYLE ? static_cast<LONG_PTR>(static_cast<DWORD>(value)) : value));
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text)
{
  if (!WinWindowOf(hwnd)) return FALSE;
  // Text is set and read by message, so a window procedure with its own text storage can answer in
  // place of w->text. Null is passed on as an empty string.
  return static_cast<BOOL>(SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")));
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int count)
{
  if (!WinWindowOf(hwnd) || count <= 0) return 0;
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, count, reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd)
{
  return WinWindowOf(hwnd) ? static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
  CWinWindow* w = WinWindowOf(hwnd);
  if (!w) return FALSE;
  const BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  // Nothing to do if the state is already the one asked for: enabling an enabled window compares 0
  // with 0 and returns without WM_ENABLE.
  if (wasDisabled == !enable) return wasDisabled;
  if (enable)
    w->style &= ~WS_DISABLED;
  else
  {
    w->style |= WS_DISABLED;
    CWinState& s = WinState();
    // A disabled window may not keep keyboard input, and this covers a focused descendant too. The
    // capture is released only when this window itself holds it.
    if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus))) SetFocus(nullptr);
    if (s.capture == hwnd) ReleaseCapture();
  }
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
  const CWinWindow* w = WinWindowOf(hwnd);
  // Reads the window's own bit; a disabled parent does not make its children answer FALSE.
  return w && !(w->style & WS_DISABLED);
}

BOOL ShowWindow(HWND hwnd, int command)
{
  CWinWindow* w = WinWindowOf(hwnd);
  if (!w) return FALSE;
  // This is the window's own bit. A window inside a hidden parent counts as visible here although
  // IsWindowVisible answers FALSE.
  const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  const bool show = command != SW_HIDE;
  if (show == static_cast<bool>(wasVisible)) return wasVisible;
  if (!show)
  {
    // Hiding invalidates the area before the bit is cleared, showing does so after it is set, so
    // in both cases the window counts as shown at the time of the call.
    WinInvalidateParentArea(hwnd);
    w->style &= ~WS_VISIBLE;
  }
  else
    w->style |= WS_VISIBLE;
  SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  if (show && WinWindowOf(hwnd))
  {
    WinInvalidateTree(hwnd, true);
    WinInvalidateParentArea(hwnd);
  }
  return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd)
{
  return WinIsVisibleChain(hwnd);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
  CWinWindow* w = WinWindowOf(hwnd);
  if (!w || hwnd == WinState().desktop) return FALSE;
  RECT r = w->rect;
  if (flags & SWP_NOMOVE)
  {
    x = r.left;
    y = r.top;
  }
  if (flags & SWP_NOSIZE)
  {
    width = Width(r);
    height = Height(r);
  }
  // Changes are judged after clamping: asking for a width of 10000 on a window already 8192 wide
  // is no change of size and sends no WM_SIZE.
  RECT next = WindowRect(x, y, width, height);
  const bool moved = next.left != r.left || next.top != r.top;
  const bool sized = Width(next) != Width(r) || Height(next) != Height(r);
  if (!(flags & SWP_NOZORDER))
  {
    std::vector<HWND>& list = w->parent ? WinWindowOf(w->parent)->children : WinState().topLevel;
    // The window is taken out before the place is searched, so the position found is valid for the
    // insertion. In A, B, C, moving A behind B gives B, A, C. An insertAfter that is not a sibling
    // puts the window on top.
    list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
    auto at = list.begin();
    if (insertAfter == HWND_BOTTOM)
      at = list.end();
    else if (insertAfter != HWND_TOP)
    {
      auto after = std::find(list.begin(), list.end(), insertAfter);
      at = after == list.end() ? list.begin() : after + 1;
    }
    list.insert(at, hwnd);
    WinInvalidateTree(hwnd, true);
  }
  if (moved || sized || (flags & SWP_FRAMECHANGED))
  {
    // Called on both sides of the assignment: first for the area the window leaves, then for the
    // one it now covers.
    WinInvalidateParentArea(hwnd);
    w->rect = next;
    if (!w->parent) WinEnsureSurface(hwnd);
    WinInvalidateTree(hwnd, true);
    WinInvalidateParentArea(hwnd);
    if (moved) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
    // SWP_FRAMECHANGED sends WM_SIZE even when the outer size is the same, because new frame bits
    // can change the client area. The lookup guards against a WM_MOVE handler that destroyed the
    // window.
    if (CWinWindow* again = WinWindowOf(hwnd); again && (sized || (flags & SWP_FRAMECHANGED)))
    {
      RECT client = WinClientInWindow(*again);
      SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(Width(client), Height(client)));
    }
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
  const CWinWindow* w = WinWindowOf(hwnd);
  if (!w || !rect) return FALSE;
  if (hwnd == WinState().desktop) GetDesktopWindow();
  POINT o = WinWindowOrigin(hwnd);
  *rect = RECT{o.x, o.y, o.x + Width(w->rect), o.y + Height(w->rect)};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
  const CWinWindow* w = WinWindowOf(hwnd);
  if (!w || !rect) return FALSE;
  if (hwnd == WinState().desktop) GetDesktopWindow();
  RECT c = WinClientInWindow(*w);
  *rect = RECT{0, 0, Width(c), Height(c)};
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point)
{
  if (!WinWindowOf(hwnd) || !point) return FALSE;
  POINT o = WinClientOrigin(hwnd);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point)
{
  if (!WinWindowOf(hwnd) || !point) return FALSE;
  POINT o = WinClientOrigin(hwnd);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

// A null window stands for the screen, with origin (0, 0). From a client origin of (100, 50) to
// one of (30, 20), (70, 30) is added to the points; the same shift is answered with x in the low
// word and y in the high word.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
  POINT a = from ? WinClientOrigin(from) : POINT{};
  POINT b = to ? WinClientOrigin(to) : POINT{};
  for (UINT i = 0; i < count; ++i)
  {
    points[i].x += a.x - b.x;
    points[i].y += a.y - b.y;
  }
  return MAKELONG(a.x - b.x, a.y - b.y);
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD exStyle)
{
  if (!rect) return FALSE;
  // A temporary record that is never listed carries the styles, so the result agrees with
  // WinFrameInsets. A 200 x 100 client with WS_CAPTION becomes (-3, -21, 203, 103), a window of
  // 206 x 124.
  CWinWindow probe;
  probe.style = style;
  probe.exStyle = exStyle;
  RECT in = WinFrameInsets(probe);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

int GetSystemMetrics(int index)
{
  struct Row
  {
    int index, value;
  };
  static const Row kMetrics[] = {{SM_CXVSCROLL, 16},  {SM_CXBORDER, 1},     {SM_CYBORDER, 1},
                                 {SM_CYCAPTION, 18},  {SM_CXFIXEDFRAME, 3}, {SM_CYFIXEDFRAME, 3},
                                 {SM_CXDOUBLECLK, 4}, {SM_CYDOUBLECLK, 4},  {SM_CXEDGE, 2},
                                 {SM_CYEDGE, 2}};
  if (index == SM_CXSCREEN) return WinState().screen.cx;
  if (index == SM_CYSCREEN) return WinState().screen.cy;
  for (const Row& r : kMetrics)
    if (r.index == index) return r.value;
  // An index that is not in the table answers 0.
  return 0;
}

// The widest frame style wins and an edge style adds to it: WS_THICKFRAME with WS_EX_CLIENTEDGE
// gives 4 + 2 = 6 on each side.
RECT WinFrameInsets(const CWinWindow& w)
{
  int t = 0;
  if (w.style & WS_THICKFRAME)
    t = 4;
  else if ((w.style & WS_DLGFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME))
    t = 3;
  else if (w.style & WS_BORDER)
    t = 1;
  if (w.exStyle & WS_EX_CLIENTEDGE)
    t += 2;
  else if (w.exStyle & WS_EX_STATICEDGE)
    t += 1;
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a bare border has no
  // caption. With both, the top inset is 3 + 18 = 21.
  const int caption = (w.style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
  return RECT{t, t + caption, t, t};
}

RECT WinClientInWindow(const CWinWindow& w)
{
  RECT in = WinFrameInsets(w);
  int width = Width(w.rect), height = Height(w.rect);
  RECT c{std::min(in.left, width), std::min(in.top, height), std::max(0, width - in.right),
         std::max(0, height - in.bottom)};
  // A window smaller than its frame gets an empty client area, not a negative one: with width 4
  // and insets of 3, left is 3 and right is 1, which is raised to 3.
  c.right = std::max(c.left, c.right);
  c.bottom = std::max(c.top, c.bottom);
  return c;
}

// Works with WinClientOrigin by turns up the parents until a top-level window ends the climb. A
// child at (10, 10) in a captioned window at (100, 100) lands at (113, 131), since the parent's
// client starts at (3, 21).
POINT WinWindowOrigin(HWND hwnd)
{
  const CWinWindow* w = WinWindowOf(hwnd);
  if (!w) return POINT{};
  POINT p{w->rect.left, w->rect.top};
  if (w->parent)
  {
    POINT c = WinClientOrigin(w->parent);
    p.x += c.x;
    p.y += c.y;
  }
  return p;
}

POINT WinClientOrigin(HWND hwnd)
{
  const CWinWindow* w = WinWindowOf(hwnd);
  if (!w) return POINT{};
  POINT p = WinWindowOrigin(hwnd);
  RECT c = WinClientInWindow(*w);
  return POINT{p.x + c.left, p.y + c.top};
}

// Follows parents, not owners, so an owned dialog is its own top-level window.
HWND WinTopLevelOf(HWND hwnd)
{
  const CWinWindow* w = WinWindowOf(hwnd);
  while (w && w->parent)
    w = WinWindowOf(w->parent);
  return w ? w->handle : nullptr;
}

bool WinIsVisibleChain(HWND hwnd)
{
  const CWinWindow* w = WinWindowOf(hwnd);
  if (!w) return false;
  for (; w; w = WinWindowOf(w->parent))
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

// WM_SETREDRAW sets the flag on one window, but it silences everything below that window as well.
bool WinIsRedrawOff(HWND hwnd)
{
  for (const CWinWindow* w = WinWindowOf(hwnd); w; w = WinWindowOf(w->parent))
    if (w->noRedraw) return true;
  return false;
}

// Rectangles that merely touch do not intersect: right 10 against left 10 gives an empty result,
// zeroed. `out` may be the same object as `a` or `b`, as the new rectangle is built before it is
// assigned.
bool WinIntersect(RECT& out, const RECT& a, const RECT& b)
{
  out = RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
  if (out.left >= out.right || out.top >= out.bottom)
  {
    out = RECT{};
    return false;
  }
  return true;
}

// Right and bottom are exclusive, so a point on the line between two adjoining rectangles belongs
// to just one of them.
bool WinPointIn(const RECT& r, POINT p)
{
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

RECT WinOffset(RECT r, int dx, int dy)
{
  return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// The low word carries the control's id, the high word the code. The parent's handler runs before
// this returns and may destroy the control, so callers must look it up again.
void WinNotifyParent(HWND control, WORD code)
{
  if (HWND parent = GetParent(control))
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
                 reinterpret_cast<LPARAM>(control));
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  CWinWindow* w = WinWindowOf(hwnd);
  if (!w) return 0;
  switch (message)
  {
  // The title is stored here, so a procedure that handles WM_NCCREATE without passing it on starts
  // with no text. TRUE lets the creation go on.
  case WM_NCCREATE:
    if (const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
      w->text = cs->lpszName;
    return TRUE;
  case WM_SETTEXT:
    w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
    if ((w->style & WS_CAPTION) == WS_CAPTION)
      RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    return TRUE;
  case WM_GETTEXT:
    return CopyText(w->text, wParam, lParam);
  case WM_GETTEXTLENGTH:
    return static_cast<LRESULT>(w->text.size());
  // Nothing is drawn, but the pair is needed: under the Win32 contract BeginPaint validates the
  // update region, without which WM_PAINT would keep coming.
  case WM_PAINT:
  {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    return 0;
  }
  case WM_ERASEBKGND:
  {
    // Without a class background, 0 reports that nothing was erased.
    if (!w->cls->background) return 0;
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(reinterpret_cast<HDC>(wParam), &client, w->cls->background);
    return 1;
  }
  case WM_NCPAINT:
    WinDrawNonClient(hwnd);
    return 0;
  case WM_SETREDRAW:
    w->noRedraw = !wParam;
    return 0;
  case WM_SETCURSOR:
    // The parent is asked first, and its default handling asks its own parent in turn, so an outer
    // window can override the pointer of those inside it by answering TRUE.
    if ((w->style & WS_CHILD) && w->parent && SendMessageW(w->parent, WM_SETCURSOR, wParam, lParam))
      return TRUE;
    if (LOWORD(lParam) == HTCLIENT && w->cls->cursor)
    {
      SetCursor(w->cls->cursor);
      return TRUE;
    }
    if (LOWORD(lParam) != HTCLIENT) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return FALSE;
  case WM_NCHITTEST:
    return HitTest(hwnd, lParam);
  case WM_CTLCOLOREDIT:
  case WM_CTLCOLORSTATIC:
  case WM_CTLCOLORBTN:
  case WM_CTLCOLORDLG:
  {
    HDC dc = reinterpret_cast<HDC>(wParam);
    const int back = message == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(back));
    // The answer is the brush for the control's background, matching the colour set above. It is a
    // system brush, so the receiver must not delete it.
    return reinterpret_cast<LRESULT>(GetSysColorBrush(back));
  }
  case WM_RBUTTONUP:
  {
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // WM_RBUTTONUP brings client coordinates, WM_CONTEXTMENU carries screen coordinates. From
    // there the message climbs the parents until one handles it or a top-level window is reached.
    ClientToScreen(hwnd, &p);
    SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
    return 0;
  }
  case WM_CONTEXTMENU:
    if ((w->style & WS_CHILD) && w->parent) return SendMessageW(w->parent, WM_CONTEXTMENU, wParam, lParam);
    return 0;
  case WM_CLOSE:
    DestroyWindow(hwnd);
    return 0;
  default:
    return 0;
  }
}

void WinResetForTests()
{
  CWinState& s = WinState();
  // Windows go first, while the rest of the state is intact, because their handlers may still post
  // messages or set timers; the clearing below removes what they leave. Owned windows may be gone
  // before their turn, and DestroyWindow then answers FALSE. Registered classes, the desktop
  // record, the handle counter and both hooks stay as they are.
  for (HWND top : std::vector<HWND>(s.topLevel))
    DestroyWindow(top);
  s.queue.clear();
  s.timers.clear();
  s.quit = false;
  s.now = 0;
  s.focus = s.capture = s.tracking = nullptr;
  s.pointer = POINT{};
  std::fill(std::begin(s.keys), std::end(s.keys), false);
  s.cursor = nullptr;
  s.screen = SIZE{1024, 768};
  s.idle = nullptr;
  s.lastClickWindow = nullptr;
  WinSetClassicLook(false);
  WinSetMenuChooser(nullptr);
  WinSetClipboardText(L"");
}
