// The controls tests' dialog templates. The page's labels are wider than the options page's
// 76 dialog units: "Texture height in pixels:" does not fit those in DejaVu Sans.

#include "tests/ui/controls/ControlsDialogs.h"

#include "host/win/windows.h"

namespace
{
// Defines two dialogs as constant tables that refer to one another, from control items through
// dialog templates to the resource table, which the last line publishes for the tests to create
// dialogs from by number.
const CWinDialogItem kBarItems[] = {
    {L"Static", L"Velmora options", ID_TITLE, 7, 7, 247, 8, SS_LEFT | WS_VISIBLE | WS_GROUP, 0},
    {L"Static", L"Texture width in pixels:", ID_WIDTH_LABEL, 13, 39, 76, 12,
     SS_LEFT | SS_CENTERIMAGE | WS_VISIBLE | WS_GROUP, 0},
};
// A label starting at 13 and 90 units wide ends at 103, just short of the edits at 105.
const CWinDialogItem kPageItems[] = {
    {L"Static", L"Velmora options", ID_TITLE, 7, 7, 247, 8, SS_LEFT | WS_VISIBLE | WS_GROUP, 0},
    {L"Button", L"On", ID_ON, 14, 22, 148, 8, BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 0},
    {L"Static", L"Texture width in pixels:", ID_WIDTH_LABEL, 13, 39, 90, 12,
     SS_LEFT | SS_CENTERIMAGE | WS_VISIBLE | WS_GROUP, 0},
    {L"Edit", L"256", ID_WIDTH, 105, 38, 50, 12, WS_VISIBLE | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL,
     WS_EX_CLIENTEDGE},
    {L"Static", L"Texture height in pixels:", ID_HEIGHT_LABEL, 13, 55, 90, 12,
     SS_LEFT | SS_CENTERIMAGE | WS_VISIBLE | WS_GROUP, 0},
    {L"Edit", L"256", ID_HEIGHT, 105, 55, 50, 12, WS_VISIBLE | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL,
     WS_EX_CLIENTEDGE},
};
// The number after each item array is its length, 2 and 6; change it whenever a row is added or
// removed.
const CWinDialogTemplate kDialogs[] = {
    {300, WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, L"Bars", 8, L"MS Sans Serif", 0, 0, 261, 60, kBarItems, 2},
    {400, WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT, 0, L"Document Properties - Velmora", 8,
     L"MS Sans Serif", 20, 20, 261, 76, kPageItems, 6},
};
const CWinResourceTable kResources = {kDialogs, 2, nullptr, 0};
} // namespace

VELMORA_WIN_RESOURCES(kResources)
