#pragma once
// The windowing system: window classes, windows, messages and their loop, focus, capture,
// the pointer, timers and the dialog manager, under the Win32 names and contracts. Everything
// runs on one user-interface thread. Positions of child windows are in their parent's client
// coordinates, those of top-level windows in screen coordinates (pixels, y downwards).
// Functions that take a window refuse null or stale handles with FALSE, 0 or null.
// Time is the layer's virtual clock (WinSeams.h): timers and Sleep run on it.

#include "host/win/WinConstants.h"
#include "host/win/WinTypes.h"

// Classes. A class registered with a module's instance is found for that instance first;
// the standard classes "Edit", "Static", "Button" and "#32770" (dialogs) exist from the start.
ATOM RegisterClassW(const WNDCLASSW* wc);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* wc);
int GetClassNameW(HWND hwnd, LPWSTR buffer, int count);

// Windows. `menuOrId` is the control id of a child window. A window with WS_CHILD needs a
// parent; any other window is top-level and `parent` becomes its owner.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR text, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// The parent of a child window, the owner of a WS_POPUP window, else null.
HWND GetParent(HWND hwnd);
HWND GetWindow(HWND hwnd, UINT relation);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetDesktopWindow();
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
// GWLP_WNDPROC replaces the window procedure and answers the previous one.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLongW(HWND hwnd, int index);
LONG SetWindowLongW(HWND hwnd, int index, LONG value);
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
// Copies at most count - 1 characters and a terminator; answers the characters copied.
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int count);
int GetWindowTextLengthW(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable); // answers whether the window was disabled before
BOOL IsWindowEnabled(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int command); // answers whether the window was visible before
// Visible: the window and all its ancestors have WS_VISIBLE.
BOOL IsWindowVisible(HWND hwnd);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL GetWindowRect(HWND hwnd, RECT* rect); // screen coordinates, frame included
BOOL GetClientRect(HWND hwnd, RECT* rect); // (0, 0, client width, client height)
BOOL ScreenToClient(HWND hwnd, POINT* point);
BOOL ClientToScreen(HWND hwnd, POINT* point);
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
int GetSystemMetrics(int index);

// Messages. SendMessageW calls the window procedure at once; posted messages wait in the
// queue. GetMessageW answers 0 for WM_QUIT, -1 when nothing can ever arrive (no message,
// no paint, no timer and no idle handler, or the idle handler gave up).
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT first, UINT last);
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* msg); // characters arrive as their own input; nothing to do
LRESULT DispatchMessageW(const MSG* msg);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The same number for the same name (case-insensitive), from 0xC000 on; 0 for a null name.
UINT RegisterWindowMessageW(LPCWSTR name);

// Focus, capture, keys, the pointer.
HWND SetFocus(HWND hwnd); // answers the window that had the focus
HWND GetFocus();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
SHORT GetKeyState(int virtualKey); // bit 15: down
SHORT GetAsyncKeyState(int virtualKey);
BOOL GetCursorPos(POINT* point);
// Moves the pointer and delivers the mouse move as the real pointer would.
BOOL SetCursorPos(int x, int y);
HCURSOR SetCursor(HCURSOR cursor); // answers the previous pointer shape
HCURSOR GetCursor();
// `instance` null: the system pointers (IDC_ARROW ...); else a cursor resource of that
// module (WinResources.h). Cursors are shared and need no freeing. Null when not found.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// TME_LEAVE: WM_MOUSELEAVE is posted once the pointer leaves the window's client area
// (at once if it is not over it now). TME_CANCEL ends the request.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* request);
HWND WindowFromPoint(POINT screenPoint);
UINT GetDoubleClickTime();

// Timers: WM_TIMER arrives every `elapse` ms of the virtual clock (at least 1 ms); setting
// an existing id restarts it. Answers the id (non-zero) or 0.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
DWORD GetTickCount();
// Blocks the thread: the virtual clock moves on, nothing is dispatched meanwhile.
void Sleep(DWORD milliseconds);

// Painting (the drawing itself is in WinGdi.h).
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);

// Dialogs. Templates are found in the module `instance` by number (MAKEINTRESOURCEW).
// A template with WS_CHILD makes a child page of `parent`; otherwise a top-level dialog
// owned by `parent`. Dialog units map to pixels through the dialog's font.
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
// Runs a modal loop until EndDialog; answers EndDialog's result, -1 when the dialog cannot
// be made or the loop cannot go on.
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessageW(HWND dialog, MSG* msg);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
BOOL MapDialogRect(HWND dialog, RECT* rect);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int count);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
