#pragma once
// The number edit as a person sees it: the tests' page (two number edits) in a column of states
// (focus in the first edit, an up button hot, a down button pressed, the flash of a refused
// letter, both edits disabled), with visual styles on the left and the classic look on the
// right, each panel captioned with its state and shown at twice its size. Starts the windowing
// layer afresh for every panel (WinResetForTests).

#include "host/win/WinSeams.h"

CWinPixels NumberEditGallery();
