#pragma once
// CWnd: the class library's window object. A CWnd is attached to at most one window and a
// window to at most one permanent CWnd. Attaching by subclassing (SubclassWindow,
// DDX_Control) or by creating (CreateEx) routes every message of the window to the virtual
// WindowProc; its default processing (DefWindowProc) goes to the procedure the window had
// before. A derived class handles messages by overriding WindowProc, typically through a
// table of CMessageMapEntry rows and AfxDispatchMessage, and passes the rest to its base.
// When the window is destroyed the object is detached and PostNcDestroy runs (a class whose
// objects own themselves deletes itself there). Destroying the object destroys its window.
// Wrappers that need a window do nothing (answer 0 / FALSE / null) without one.

#include "host/win/AfxModuleState.h"
#include "host/win/CString.h"
#include "host/win/WinUser.h"

#include <cstddef>
#include <functional>

class CDataExchange;

class CWnd
{
public:
  CWnd() = default;
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // The object attached to the window, or else a temporary one made for it, which lives
  // until the window is destroyed. Null for a null or stale handle.
  static CWnd* FromHandle(HWND hwnd);
  // The object attached to the window, or null.
  static CWnd* FromHandlePermanent(HWND hwnd);

  // Attaching without taking the messages over; FALSE if either side is attached already.
  BOOL Attach(HWND hwnd);
  HWND Detach();
  // Attaches, runs PreSubclassWindow, then takes the window's messages over.
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();
  virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, void* param = nullptr);
  virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                      UINT id);
  virtual BOOL DestroyWindow();

  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

  int GetDlgCtrlID() const;
  CWnd* GetParent() const;
  CWnd* GetDlgItem(int id) const;
  void SetWindowText(LPCWSTR text);
  void GetWindowText(CString& text) const;
  int GetWindowText(LPWSTR buffer, int count) const;
  int GetWindowTextLength() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL ShowWindow(int command);
  BOOL IsWindowVisible() const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
  void GetClientRect(RECT* rect) const;
  void GetWindowRect(RECT* rect) const;
  void ScreenToClient(POINT* point) const;
  void ScreenToClient(RECT* rect) const;
  void ClientToScreen(POINT* point) const;
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
  void UpdateWindow();
  BOOL RedrawWindow(const RECT* rect = nullptr, HRGN region = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  void SetRedraw(BOOL redraw = TRUE);
  void SetFont(HFONT font, BOOL redraw = TRUE);
  HFONT GetFont() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetCapture();
  static CWnd* GetCapture();
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
  BOOL KillTimer(UINT_PTR id);
  // Runs DoDataExchange; FALSE when an exchange failed.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  HWND m_hWnd = nullptr;

protected:
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // WM_COMMAND: TRUE when handled (WindowProc then answers 0).
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual void DoDataExchange(CDataExchange*) {}
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual void PreSubclassWindow() {}
  virtual void PostNcDestroy() {}
  // The procedure that default processing calls, saved when the messages were taken over.
  WNDPROC m_pfnSuper = nullptr;
  // Runs `make`, attaching this object to the first window made meanwhile (before that window
  // sees any message); TRUE when `make` answered that window.
  BOOL AttachCreated(const std::function<HWND()>& make);
  // The module state the window's messages run under.
  AFX_MODULE_STATE* m_pModuleState = nullptr;

private:
  static LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static void OnWindowCreated(HWND hwnd);
  static void OnWindowDestroyed(HWND hwnd);
  static void InstallHooks();
  void TakeOver(HWND hwnd);
};

// One row of a message table: the message and the member that handles it.
template <class T> struct CMessageMapEntry
{
  UINT message;
  LRESULT (T::*handler)(WPARAM wParam, LPARAM lParam);
};

// Calls the row's handler for `message`; false when the table has no row for it.
template <class T, size_t N>
bool AfxDispatchMessage(T* self, const CMessageMapEntry<T> (&table)[N], UINT message, WPARAM wParam,
                        LPARAM lParam, LRESULT& result)
{
  for (const CMessageMapEntry<T>& row : table)
    if (row.message == message)
    {
      result = (self->*row.handler)(wParam, lParam);
      return true;
    }
  return false;
}
