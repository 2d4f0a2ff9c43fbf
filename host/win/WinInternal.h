#pragma once
// Inside the windowing layer: the records behind window handles, classes and device
// contexts, and what the layer's parts share. Not for users of the layer.

#include "host/win/WinConstants.h"
#include "host/win/WinSeams.h"
#include "host/win/WinTypes.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct CWinClass
{
  std::wstring name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int wndExtra = 0;
  HINSTANCE instance = nullptr; // null for the standard classes
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
};

// State that a standard control keeps with its window; freed with the window, whatever
// procedure the window has by then.
class CWinControlData
{
public:
  virtual ~CWinControlData() = default;
};

// A top-level window's own picture; its children paint into it.
struct CWinSurface
{
  int width = 0, height = 0;
  std::vector<BYTE> rgb;
};

struct CWinWindow
{
  HWND handle = nullptr;
  std::shared_ptr<const CWinClass> cls;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  DWORD style = 0, exStyle = 0;
  LONG_PTR id = 0, userData = 0;
  std::wstring text;
  HWND parent = nullptr;      // child windows
  HWND owner = nullptr;       // top-level windows
  std::vector<HWND> children; // z-order, the first on top
  RECT rect;                  // parent's client coordinates (top-level: screen)
  std::vector<LONG_PTR> extra;
  std::unique_ptr<CWinControlData> control;
  std::shared_ptr<CWinSurface> surface; // top-level windows only
  bool invalid = false, erase = false, frame = false, noRedraw = false, destroying = false;
  RECT update; // client coordinates, while invalid
};

struct CWinTimer
{
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  DWORD due;
  unsigned long long order;
};

struct CWinState
{
  std::map<HWND, std::unique_ptr<CWinWindow>> windows;
  std::vector<HWND> topLevel; // z-order, the first on top
  HWND desktop = nullptr;
  UINT_PTR nextHandle = 0x10000;
  std::vector<std::shared_ptr<CWinClass>> classes;
  std::deque<MSG> queue;
  bool quit = false;
  int quitCode = 0;
  std::vector<CWinTimer> timers;
  unsigned long long timerOrder = 0;
  DWORD now = 0;
  HWND focus = nullptr, capture = nullptr, tracking = nullptr;
  POINT pointer;
  bool keys[256] = {};
  HCURSOR cursor = nullptr;
  SIZE screen{1024, 768};
  std::function<bool()> idle;
  // double-click detection
  HWND lastClickWindow = nullptr;
  UINT lastClickButton = 0;
  DWORD lastClickTime = 0;
  POINT lastClickPoint;
  bool lastClickWasDouble = false;
};

CWinState& WinState();
CWinWindow* WinWindowOf(HWND hwnd); // null for stale or null handles

// Geometry.
RECT WinFrameInsets(const CWinWindow& w);    // thickness of the frame on each side
RECT WinClientInWindow(const CWinWindow& w); // the client area in window coordinates
POINT WinWindowOrigin(HWND hwnd);            // screen position of the window's top-left
POINT WinClientOrigin(HWND hwnd);            // screen position of the client's top-left
HWND WinTopLevelOf(HWND hwnd);
bool WinIsVisibleChain(HWND hwnd);
bool WinIsRedrawOff(HWND hwnd); // WM_SETREDRAW FALSE on it or an ancestor
inline int Width(const RECT& r)
{
  return r.right - r.left;
}
inline int Height(const RECT& r)
{
  return r.bottom - r.top;
}
bool WinIntersect(RECT& out, const RECT& a, const RECT& b);
bool WinPointIn(const RECT& r, POINT p);
RECT WinOffset(RECT r, int dx, int dy);

// Painting.
void WinEnsureSurface(HWND topLevel); // (re)makes a top-level window's picture to its size
bool WinNeedsPaint(const CWinWindow& w);
void WinPaintNow(HWND hwnd); // WM_NCPAINT and WM_PAINT for what the window has pending
HWND WinNextWindowToPaint();
void WinInvalidateTree(HWND hwnd, bool frame);             // the window and its descendants, all over
void WinInvalidateParentArea(HWND hwnd);                   // what the window covers in its parent
void WinDrawNonClient(HWND hwnd);                          // the default frame
HDC WinCreateDC(HWND hwnd, bool client, const RECT* clip); // clip: client coordinates
void WinDeleteDC(HDC dc);

// Control data of a window, if it is of type T.
template <class T> T* WinControlData(HWND hwnd)
{
  CWinWindow* w = WinWindowOf(hwnd);
  return w ? dynamic_cast<T*>(w->control.get()) : nullptr;
}
void WinSetControlData(HWND hwnd, std::unique_ptr<CWinControlData> data);

// Messages and input.
void WinPostInput(const MSG& msg);
void WinRemoveWindowFromQueues(HWND hwnd);
void WinForgetInput(HWND hwnd); // focus, capture and tracking on a window being destroyed
void WinUpdatePointerTracking();
HWND WinDialogOf(HWND hwnd);                   // the innermost dialog that holds the window, or null
void WinNotifyParent(HWND control, WORD code); // WM_COMMAND to the parent

// Standard classes.
LRESULT WinEditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT WinStaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT WinButtonProc(HWND, UINT, WPARAM, LPARAM);
void WinRegisterStandardClasses();

// Hooks of the class library: the first is told of every window just made (before
// WM_NCCREATE), the second of every window just destroyed.
using CWinWindowHook = void (*)(HWND);
void WinSetCreateHook(CWinWindowHook hook);
void WinSetDestroyedHook(CWinWindowHook hook);
void WinCallCreateHook(HWND hwnd);
void WinCallDestroyedHook(HWND hwnd);

// Text shared by the controls.
HFONT WinDefaultGuiFont();
int WinTextWidth(HDC dc, const wchar_t* text, int count);
int WinLineHeight(HDC dc);
void WinDrawTextLine(HDC dc, int x, int y, const wchar_t* text, int count); // y: the top of the line
// Dialog base units of a font: average character width and character height.
SIZE WinFontBaseUnits(HFONT font);
