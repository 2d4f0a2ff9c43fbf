// "UxTheme.dll": the visual-style library of this platform, a module of its own that draws
// the "spin" buttons and "edit" text in a flat look through the windowing layer. The five
// functions are exported under their plain names.

#include "host/win/UxTheme.h"
#include "host/win/WinGdi.h"

#include <cwctype>
#include <string>

namespace
{
struct CThemeRecord
{
  bool spin; // else "edit"
};

struct CSpinStateRow
{
  int state;
  COLORREF face, border, glyph;
};
const CSpinStateRow kSpinStates[] = {
    {UPS_NORMAL, RGB(240, 240, 240), RGB(172, 172, 172), RGB(64, 64, 64)},
    {UPS_HOT, RGB(229, 241, 251), RGB(60, 127, 177), RGB(0, 0, 0)},
    {UPS_PRESSED, RGB(204, 228, 247), RGB(44, 98, 139), RGB(0, 0, 0)},
    {UPS_DISABLED, RGB(244, 244, 244), RGB(191, 191, 191), RGB(160, 160, 160)},
};

bool HasClass(LPCWSTR list, const wchar_t* name)
{
  std::wstring item;
  for (const wchar_t* p = list;; ++p)
  {
    if (*p == L';' || *p == 0)
    {
      std::wstring lower;
      for (wchar_t c : item)
        if (c != L' ') lower += static_cast<wchar_t>(std::towlower(c));
      if (lower == name) return true;
      item.clear();
      if (*p == 0) return false;
    }
    else
      item += *p;
  }
}

void Fill(HDC dc, RECT r, COLORREF c)
{
  HBRUSH brush = CreateSolidBrush(c);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A chevron pointing up or down, centred in `r`: three rows whose arms close in to the apex (the
// row i = 2), which is the top row of an up chevron and the bottom row of a down one.
void Chevron(HDC dc, const RECT& r, bool up, COLORREF c)
{
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  for (int i = 0; i < 3; ++i)
  {
    const int y = up ? cy + 1 - i : cy - 1 + i;
    Fill(dc, RECT{cx - 3 + i, y, cx - 1 + i, y + 1}, c);
    Fill(dc, RECT{cx + 2 - i, y, cx + 4 - i, y + 1}, c);
  }
}
} // namespace

extern "C"
{
  __attribute__((visibility("default"))) HTHEME OpenThemeData(HWND, LPCWSTR classList)
  {
    if (!classList) return nullptr;
    if (HasClass(classList, L"spin")) return reinterpret_cast<HTHEME>(new CThemeRecord{true});
    if (HasClass(classList, L"edit")) return reinterpret_cast<HTHEME>(new CThemeRecord{false});
    return nullptr;
  }

  __attribute__((visibility("default"))) HRESULT CloseThemeData(HTHEME theme)
  {
    if (!theme) return E_FAIL;
    delete reinterpret_cast<CThemeRecord*>(theme);
    return S_OK;
  }

  __attribute__((visibility("default"))) HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part,
                                                                     int state, const RECT* rect, const RECT*)
  {
    const auto* record = reinterpret_cast<const CThemeRecord*>(theme);
    if (!record || !record->spin || !rect || (part != SPNP_UP && part != SPNP_DOWN)) return E_FAIL;
    for (const CSpinStateRow& row : kSpinStates)
      if (row.state == state)
      {
        Fill(dc, *rect, row.border);
        Fill(dc, RECT{rect->left + 1, rect->top + 1, rect->right - 1, rect->bottom - 1}, row.face);
        Chevron(dc, *rect, part == SPNP_UP, row.glyph);
        return S_OK;
      }
    return E_FAIL;
  }

  __attribute__((visibility("default"))) HRESULT DrawThemeText(HTHEME theme, HDC dc, int, int state,
                                                               LPCWSTR text, int count, DWORD textFlags,
                                                               DWORD, const RECT* rect)
  {
    const auto* record = reinterpret_cast<const CThemeRecord*>(theme);
    if (!record || record->spin || !text || !rect) return E_FAIL;
    std::wstring copy(text, count < 0 ? std::wcslen(text) : static_cast<size_t>(count));
    RECT r = *rect;
    const COLORREF old = SetTextColor(dc, state == ETS_DISABLED ? RGB(109, 109, 109) : RGB(0, 0, 0));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, copy.data(), static_cast<int>(copy.size()), &r, textFlags & ~DT_MODIFYSTRING);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, old);
    return S_OK;
  }

  __attribute__((visibility("default"))) BOOL IsThemeActive()
  {
    return TRUE;
  }
}
