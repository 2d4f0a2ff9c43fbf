// The layer's clipboard, popup menus and standard classes.

#include "host/win/WinInternal.h"
#include "host/win/WinUser.h"

namespace
{
std::wstring g_clipboard;
CWinMenuChooser g_chooser;
} // namespace

void WinSetClipboardText(const std::wstring& text)
{
  g_clipboard = text;
}
std::wstring WinGetClipboardText()
{
  return g_clipboard;
}

void WinSetMenuChooser(CWinMenuChooser chooser)
{
  g_chooser = std::move(chooser);
}

UINT WinTrackPopupMenu(const std::vector<CWinMenuItem>& items, POINT screenPoint)
{
  // With no chooser set there is nobody to ask, so the call answers at once instead of waiting.
  if (!g_chooser) return 0;
  const UINT chosen = g_chooser(items, screenPoint);
  // The answer is checked against the list, so an id that is not in it, a separator's 0 or a
  // disabled item all end as 0. When two items share an id, the first one decides whether it is
  // enabled.
  for (const CWinMenuItem& item : items)
    if (item.id && item.id == chosen) return item.enabled ? chosen : 0;
  return 0;
}

void WinRegisterStandardClasses()
{
  // Later calls return early, because a second run would push the same four classes onto the
  // shared list again.
  static bool done = false;
  if (done) return;
  done = true;
  struct CClassRow
  {
    const wchar_t* name;
    UINT style;
    WNDPROC proc;
    int extra;
    LPCWSTR cursor;
  };
  const CClassRow rows[] = {
      {L"Edit", CS_DBLCLKS, WinEditProc, 0, IDC_IBEAM},
      {L"Static", 0, WinStaticProc, 0, IDC_ARROW},
      {L"Button", CS_DBLCLKS, WinButtonProc, 0, IDC_ARROW},
      {L"#32770", CS_DBLCLKS, DefDlgProcW, DLGWINDOWEXTRA, IDC_ARROW},
  };
  for (const CClassRow& r : rows)
  {
    auto c = std::make_shared<CWinClass>();
    c->name = r.name;
    c->style = r.style;
    c->proc = r.proc;
    c->wndExtra = r.extra;
    c->cursor = LoadCursorW(nullptr, r.cursor);
    WinState().classes.push_back(c);
  }
}
