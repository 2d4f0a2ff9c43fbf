// The class library's window object: the maps from windows to objects, subclassing and the
// window procedure that hands messages to the objects.

#include "host/win/CWnd.h"
#include "host/win/CDataExchange.h"
#include "host/win/WinInternal.h"

#include <map>
#include <memory>

namespace
{
// The maps outlive every module-wide window object, whose end may still look them up.
std::map<HWND, CWnd*>& Permanent()
{
  // Made on the first call and never deleted, so no static destructor takes the map away while the
  // program ends.
  static auto* map = new std::map<HWND, CWnd*>;
  return *map;
}

// Wrappers made by FromHandle, one for each window; the map owns them, so erasing an entry deletes
// its CWnd.
std::map<HWND, std::unique_ptr<CWnd>>& Temporary()
{
  static auto* map = new std::map<HWND, std::unique_ptr<CWnd>>;
  return *map;
}

// It is set only while AttachCreated runs, and OnWindowCreated clears it at the first window.
CWnd* g_creating = nullptr; // the object whose window CreateEx is making

// Style bits of `index` (GWL_STYLE or GWL_EXSTYLE) removed and added; with `flags`, the
// frame is told of it through SetWindowPos. FALSE for a null window.
BOOL ModifyStyleLong(HWND hwnd, int index, DWORD remove, DWORD add, UINT flags)
{
  // Bits are removed before they are added, so a bit named in both ends up set: style 0x50, remove
  // 0x10, add 0x11 gives 0x51.
  if (!hwnd) return FALSE;
  const auto style = static_cast<DWORD>(::GetWindowLongW(hwnd, index));
  ::SetWindowLongW(hwnd, index, static_cast<LONG>((style & ~remove) | add));
  // The zero position and size are ignored because of SWP_NOMOVE and SWP_NOSIZE. With `flags` 0
  // the bits change but the frame is not told.
  if (flags)
    ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}
} // namespace

void CWnd::InstallHooks()
{
  // FromHandle, Attach and AttachCreated all call this before they rely on the hooks; only the
  // first call does any work.
  static bool done = false;
  if (done) return;
  done = true;
  WinSetCreateHook(&CWnd::OnWindowCreated);
  WinSetDestroyedHook(&CWnd::OnWindowDestroyed);
}

void CWnd::OnWindowCreated(HWND hwnd)
{
  if (CWnd* wnd = g_creating)
  {
    // Cleared before attaching, so that a window made from within PreSubclassWindow is not claimed
    // for the same object.
    g_creating = nullptr;
    // If Attach refuses, the window keeps its own procedure and AttachCreated answers FALSE, as
    // m_hWnd was not set to it.
    if (wnd->Attach(hwnd)) wnd->TakeOver(hwnd);
  }
}

void CWnd::OnWindowDestroyed(HWND hwnd)
{
  auto it = Temporary().find(hwnd);
  if (it == Temporary().end()) return;
  // With the handle cleared, the destructor run by the erase skips both of its window steps.
  it->second->m_hWnd = nullptr;
  Temporary().erase(it);
}

CWnd::~CWnd()
{
  // The permanent check keeps a temporary wrapper from destroying a window it merely refers to.
  // The derived part of the object is already gone, so messages sent during the destruction reach
  // CWnd's own virtuals, not the overrides. For a subclassed window, WM_NCDESTROY normally
  // detaches the object here, and the next test then fails.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) ::DestroyWindow(m_hWnd);
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
    UnsubclassWindow(); // the window could not be destroyed now; it must not keep a dead object
  m_hWnd = nullptr;
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
  // The permanent object wins even if a temporary one was made earlier; that one stays in its map
  // until the window is destroyed.
  if (CWnd* wnd = FromHandlePermanent(hwnd)) return wnd;
  if (!IsWindow(hwnd)) return nullptr;
  InstallHooks();
  // Indexing adds an empty entry for a new window, which is filled below. Later calls find it and
  // answer the same pointer, which callers must not delete.
  std::unique_ptr<CWnd>& temp = Temporary()[hwnd];
  if (!temp)
  {
    temp = std::make_unique<CWnd>();
    temp->m_hWnd = hwnd;
  }
  return temp.get();
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
  auto it = Permanent().find(hwnd);
  return it == Permanent().end() ? nullptr : it->second;
}

BOOL CWnd::Attach(HWND hwnd)
{
  if (m_hWnd || !IsWindow(hwnd) || FromHandlePermanent(hwnd)) return FALSE;
  InstallHooks();
  Permanent()[hwnd] = this;
  m_hWnd = hwnd;
  // The state current at the time of attaching is kept, and AfxWndProc makes it current again for
  // each message.
  m_pModuleState = AfxGetModuleState();
  return TRUE;
}

// Only the link between object and window is cut. The window lives on with whatever procedure it
// has, so a subclassed window should go through UnsubclassWindow instead.
HWND CWnd::Detach()
{
  HWND hwnd = m_hWnd;
  if (hwnd && FromHandlePermanent(hwnd) == this) Permanent().erase(hwnd);
  m_hWnd = nullptr;
  return hwnd;
}

void CWnd::TakeOver(HWND hwnd)
{
  // The override already sees m_hWnd set, but the window's messages do not come to WindowProc yet.
  PreSubclassWindow();
  auto old = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::AfxWndProc)));
  // A procedure that is already set is kept, so a class can choose its default processing
  // beforehand.
  if (!m_pfnSuper) m_pfnSuper = old;
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
  if (!Attach(hwnd)) return FALSE;
  TakeOver(hwnd);
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
  return parent ? SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id))) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
  // The old procedure is put back only while AfxWndProc is still the current one. If someone
  // subclassed the window later, writing here would cut that procedure out of the chain.
  if (m_hWnd && GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&CWnd::AfxWndProc))
    SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(m_pfnSuper ? m_pfnSuper : ::DefWindowProcW));
  // Cleared so that a later TakeOver saves the procedure of the next window.
  m_pfnSuper = nullptr;
  return Detach();
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, void* param)
{
  return AttachCreated(
      [&]
      {
        return ::CreateWindowExW(
            exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
            rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), AfxGetInstanceHandle(), param);
      });
}

BOOL CWnd::AttachCreated(const std::function<HWND()>& make)
{
  if (m_hWnd) return FALSE;
  InstallHooks();
  // Saved so that calls can nest. Putting it back also withdraws this object when `make` created
  // no window, so an unrelated window made later is not attached to it.
  CWnd* outer = g_creating;
  g_creating = this;
  HWND hwnd = make();
  g_creating = outer;
  // A window destroyed during its own creation has already detached the object, and `make` then
  // answers null, so the result is FALSE.
  return hwnd && m_hWnd == hwnd;
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
  // Goes through the virtual CreateEx, so an override of that one also serves windows made here.
  return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::DestroyWindow()
{
  return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

LRESULT CWnd::AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  CWnd* wnd = FromHandlePermanent(hwnd);
  if (!wnd) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  AFX_MANAGE_STATE(wnd->m_pModuleState);
  const LRESULT result = wnd->WindowProc(message, wParam, lParam);
  // Looked up again because a handler may have detached or deleted the object, which leaves the
  // old pointer unusable.
  if (message == WM_NCDESTROY && (wnd = FromHandlePermanent(hwnd)) != nullptr)
  {
    wnd->UnsubclassWindow();
    // Comes last because an override may delete the object; nothing may touch `wnd` after it.
    wnd->PostNcDestroy();
  }
  return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // A handled command ends here, and the window's former procedure does not see it.
  if (message == WM_COMMAND && OnCommand(wParam, lParam)) return 0;
  return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM, LPARAM)
{
  return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // Without a saved procedure, as after a plain Attach, the system's default processing is used.
  return ::CallWindowProcW(m_pfnSuper ? m_pfnSuper : ::DefWindowProcW, m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
  return m_hWnd ? ::PostMessageW(m_hWnd, message, wParam, lParam) : FALSE;
}
int CWnd::GetDlgCtrlID() const
{
  return ::GetDlgCtrlID(m_hWnd);
}
CWnd* CWnd::GetParent() const
{
  // The result may be a temporary plain CWnd, so it must not be cast to a derived class without
  // knowing that one is attached.
  return FromHandle(::GetParent(m_hWnd));
}
CWnd* CWnd::GetDlgItem(int id) const
{
  return FromHandle(::GetDlgItem(m_hWnd, id));
}
void CWnd::SetWindowText(LPCWSTR text)
{
  ::SetWindowTextW(m_hWnd, text);
}
void CWnd::GetWindowText(CString& text) const
{
  // The extra character holds the terminator, up to which ReleaseBuffer then takes the text.
  const int length = GetWindowTextLength();
  ::GetWindowTextW(m_hWnd, text.GetBuffer(length + 1), length + 1);
  text.ReleaseBuffer();
}
int CWnd::GetWindowText(LPWSTR buffer, int count) const
{
  return ::GetWindowTextW(m_hWnd, buffer, count);
}
int CWnd::GetWindowTextLength() const
{
  return ::GetWindowTextLengthW(m_hWnd);
}
BOOL CWnd::EnableWindow(BOOL enable)
{
  return ::EnableWindow(m_hWnd, enable);
}
BOOL CWnd::IsWindowEnabled() const
{
  return ::IsWindowEnabled(m_hWnd);
}
BOOL CWnd::ShowWindow(int command)
{
  return ::ShowWindow(m_hWnd, command);
}
BOOL CWnd::IsWindowVisible() const
{
  return ::IsWindowVisible(m_hWnd);
}
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
void CWnd::MoveWindow(const RECT& r, BOOL repaint)
{
  // Edges become a size: left 10 and right 110 give a width of 100.
  MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, repaint);
}
void CWnd::GetClientRect(RECT* rect) const
{
  ::GetClientRect(m_hWnd, rect);
}
void CWnd::GetWindowRect(RECT* rect) const
{
  ::GetWindowRect(m_hWnd, rect);
}
void CWnd::ScreenToClient(POINT* point) const
{
  ::ScreenToClient(m_hWnd, point);
}
void CWnd::ScreenToClient(RECT* rect) const
{
  // A RECT is laid out as two POINTs, top left and bottom right, so both corners are mapped in one
  // call; the null source window stands for the screen.
  if (rect) ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(rect), 2);
}
void CWnd::ClientToScreen(POINT* point) const
{
  ::ClientToScreen(m_hWnd, point);
}
void CWnd::Invalidate(BOOL erase)
{
  ::InvalidateRect(m_hWnd, nullptr, erase);
}
void CWnd::InvalidateRect(const RECT* rect, BOOL erase)
{
  ::InvalidateRect(m_hWnd, rect, erase);
}
void CWnd::UpdateWindow()
{
  ::UpdateWindow(m_hWnd);
}
BOOL CWnd::RedrawWindow(const RECT* rect, HRGN region, UINT flags)
{
  return m_hWnd ? ::RedrawWindow(m_hWnd, rect, region, flags) : FALSE;
}
void CWnd::SetRedraw(BOOL redraw)
{
  SendMessage(WM_SETREDRAW, redraw, 0);
}
void CWnd::SetFont(HFONT font, BOOL redraw)
{
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}
HFONT CWnd::GetFont() const
{
  return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
}
CWnd* CWnd::SetFocus()
{
  // Answers the window that had the focus before, not this one.
  return FromHandle(::SetFocus(m_hWnd));
}
CWnd* CWnd::GetFocus()
{
  return FromHandle(::GetFocus());
}
CWnd* CWnd::SetCapture()
{
  return FromHandle(::SetCapture(m_hWnd));
}
CWnd* CWnd::GetCapture()
{
  return FromHandle(::GetCapture());
}
DWORD CWnd::GetStyle() const
{
  return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE));
}
DWORD CWnd::GetExStyle() const
{
  return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE));
}
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
  return ModifyStyleLong(m_hWnd, GWL_STYLE, remove, add, flags);
}
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
  return ModifyStyleLong(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc)
{
  return m_hWnd ? ::SetTimer(m_hWnd, id, elapse, proc) : 0;
}
BOOL CWnd::KillTimer(UINT_PTR id)
{
  return ::KillTimer(m_hWnd, id);
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
  // The direction travels in `dx`; the DoDataExchange override reports a failure through it.
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return dx.m_bFailed ? FALSE : TRUE;
}
