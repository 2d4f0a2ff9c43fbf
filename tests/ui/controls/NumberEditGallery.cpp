// The number edit gallery.

#include "tests/ui/controls/NumberEditGallery.h"

#include "tests/ui/controls/NumberEditPage.h"

#include "host/win/WinGdi.h"

#include <algorithm>
#include <string>

namespace
{
// Builds one picture of the number edit in every state of kPanels and in both looks.
// NumberEditGallery has Panel make a new page for each combination, bring it into its state and
// read its pixels, and only then knows the largest panel and so the canvas size. Place then copies
// the panels onto the canvas, enlarged by this factor. The states come from simulated input, so
// each move or press has to be pumped through before a picture is taken.
const int kScale = 2;
const int kGap = 6; // pixels of the picture between panels, before scaling

// The point lies 8 pixels in from the right edge, at a quarter of the height for the up button and
// at three quarters for any other part. It is returned in screen coordinates, as the simulated
// mouse needs.
POINT PartPoint(const CWnd& edit, COrvNumberEdit::EPart part)
{
  RECT c;
  edit.GetClientRect(&c);
  POINT p{c.right - 8, part == COrvNumberEdit::partUp ? c.bottom / 4 : c.bottom * 3 / 4};
  edit.ClientToScreen(&p);
  return p;
}

void PointerTo(POINT p)
{
  WinInputMouseMove(p.x, p.y);
  WinPumpMessages();
}

struct CPanel
{
  const wchar_t* caption;
  // Brings the page into the state; may take its picture itself (the flash, which passes while
  // the thread is blocked).
  void (*show)(CNumberPage& page, CWinPixels& picture);
};

const CPanel kPanels[] = {
    {L"focus in the width", [](CNumberPage& page, CWinPixels&) { page.m_width.SetFocus(); }},
    {L"up button of the width hot",
     [](CNumberPage& page, CWinPixels&) { PointerTo(PartPoint(page.m_width, COrvNumberEdit::partUp)); }},
    {L"down button of the height pressed",
     [](CNumberPage& page, CWinPixels&)
     {
       // The button is not released here, so the picture Panel takes afterwards shows it held.
       PointerTo(PartPoint(page.m_height, COrvNumberEdit::partDown));
       WinInputMouseButton(VK_LBUTTON, true);
       WinPumpMessages();
     }},
    {L"a letter typed: the flash",
     [](CNumberPage& page, CWinPixels& picture)
     {
       page.m_width.SetFocus();
       WinPumpMessages();
       HWND dialog = page.m_hWnd;
       page.m_width.m_afterPaint = [dialog, &picture](HWND)
       {
         // Only the first paint after the letter is kept. A later one would show the edit
         // restored, and Panel skips its own reading once the picture has pixels.
         if (picture.rgb.empty()) WinReadWindowPixels(dialog, picture);
       };
       WinInputChar(L'x');
       WinPumpMessages();
       page.m_width.m_afterPaint = nullptr;
     }},
    {L"\"On\" cleared: both disabled",
     [](CNumberPage& page, CWinPixels&)
     {
       page.m_on.SetCheck(BST_UNCHECKED);
       page.m_width.EnableWindow(FALSE);
       page.m_height.EnableWindow(FALSE);
     }},
};

CWinPixels Panel(bool classic, const CPanel& panel)
{
  WinResetForTests();
  WinSetClassicLook(classic);
  CWinPixels picture;
  CNumberPage page;
  if (!page.Create(IDD_NUMBER_PAGE)) return picture;
  page.SetWindowText((std::wstring(classic ? L"Classic: " : L"Visual styles: ") + panel.caption).c_str());
  WinPumpMessages();
  panel.show(page, picture);
  if (picture.rgb.empty()) WinReadWindowPixels(page.m_hWnd, picture);
  return picture;
}

void Place(CWinPixels& canvas, const CWinPixels& panel, int left, int top)
{
  for (int y = 0; y < panel.height * kScale; ++y)
    for (int x = 0; x < panel.width * kScale; ++x)
    {
      // Each panel pixel fills a 2 x 2 block: x = 5, y = 3 reads panel pixel (2, 1). Clipping
      // covers the right and bottom edges only, so left and top must not be negative.
      const int cx = left + x, cy = top + y;
      if (cx >= canvas.width || cy >= canvas.height) continue;
      std::copy_n(&panel.rgb[(static_cast<size_t>(y / kScale) * panel.width + x / kScale) * 3], 3,
                  &canvas.rgb[(static_cast<size_t>(cy) * canvas.width + cx) * 3]);
    }
}
} // namespace

CWinPixels NumberEditGallery()
{
  std::vector<CWinPixels> panels;
  int width = 0, height = 0;
  for (const bool classic : {false, true})
    for (const CPanel& panel : kPanels)
    {
      panels.push_back(Panel(classic, panel));
      width = std::max(width, panels.back().width);
      height = std::max(height, panels.back().height);
    }
  WinResetForTests();
  const int rows = static_cast<int>(std::size(kPanels));
  CWinPixels canvas;
  canvas.width = (2 * width + 3 * kGap) * kScale;
  canvas.height = (rows * height + (rows + 1) * kGap) * kScale;
  canvas.rgb.resize(static_cast<size_t>(canvas.width) * canvas.height * 3);
  const COLORREF desktop = GetSysColor(COLOR_BACKGROUND);
  for (size_t i = 0; i < canvas.rgb.size(); i += 3)
  {
    canvas.rgb[i] = GetRValue(desktop);
    canvas.rgb[i + 1] = GetGValue(desktop);
    canvas.rgb[i + 2] = GetBValue(desktop);
  }
  for (size_t i = 0; i < panels.size(); ++i)
  {
    // Panels were added look by look, so with five rows index 7 lands in column 1, row 2.
    const int column = static_cast<int>(i) / rows, row = static_cast<int>(i) % rows;
    Place(canvas, panels[i], (kGap + column * (width + kGap)) * kScale,
          (kGap + row * (height + kGap)) * kScale);
  }
  return canvas;
}
