#include "ui/VelmoraResources.h"

#include "host/win/WinConstants.h"

#include <iterator>

namespace
{
// The labels are 14 dialog units wider than the 76 the page was laid out with, and the edits
// move right by as much: "Texture height in pixels:" needs them in DejaVu Sans, the face
// that stands for "MS Sans Serif" here.
const short kLabelWidth = 90, kEditX = 105;

// The options page, in template order (which is the tab order); dialog units.
const CWinDialogItem kOptionsItems[] = {
    {L"Static", L"Velmora options", IDC_VELMORA_TITLE, 7, 7, 247, 8, SS_LEFT | WS_GROUP | WS_VISIBLE, 0},
    {L"Button", L"On", IDC_VELMORA_DISPLAY_BAKING, 14, 22, 148, 8, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE,
     0},
    {L"Static", L"Texture width in pixels:", IDC_VELMORA_WIDTH_LABEL, 13, 39, kLabelWidth, 12,
     SS_LEFT | SS_CENTERIMAGE | WS_GROUP | WS_VISIBLE, 0},
    {L"Edit", L"", IDC_VELMORA_WIDTH, kEditX, 38, 50, 12,
     ES_LEFT | WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL | WS_VISIBLE, 0},
    {L"Static", L"Texture height in pixels:", IDC_VELMORA_HEIGHT_LABEL, 13, 55, kLabelWidth, 12,
     SS_LEFT | SS_CENTERIMAGE | WS_GROUP | WS_VISIBLE, 0},
    {L"Edit", L"", IDC_VELMORA_HEIGHT, kEditX, 55, 50, 12,
     ES_LEFT | WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL | WS_VISIBLE, 0},
};

// WS_CHILD | WS_DISABLED | WS_CAPTION | DS_SETFONT, 0x48C00040.
const CWinDialogTemplate kDialogs[] = {
    {IDD_VELMORA_OPTIONS, WS_CHILD | WS_DISABLED | WS_CAPTION | DS_SETFONT, 0, L"Property Page", 8,
     L"MS Sans Serif", 0, 0, 261, 171, kOptionsItems, static_cast<int>(std::size(kOptionsItems))},
};
static_assert((WS_CHILD | WS_DISABLED | WS_CAPTION | DS_SETFONT) == 0x48C00040);

const CWinResourceTable kResources = {kDialogs, static_cast<int>(std::size(kDialogs)), nullptr, 0};
} // namespace

const CWinResourceTable& VelmoraResources()
{
  return kResources;
}
