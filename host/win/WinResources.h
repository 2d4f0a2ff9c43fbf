#pragma once
// Resources of a module as data: dialog templates and cursors. A module (the program, a
// plug-in, a resources module) publishes them through one exported C function,
//   extern "C" const CWinResourceTable* WinModuleResources();
// which the layer looks up with GetProcAddress in that module alone. Define it with
// VELMORA_WIN_RESOURCES(table). The layer copies what it uses, so the tables may go away with
// their module. Dialog positions and sizes are in dialog units.

#include "host/win/WinTypes.h"

struct CWinDialogItem
{
  LPCWSTR className; // "Button", "Edit", "Static" or a registered class
  LPCWSTR text;
  WORD id;
  short x, y, cx, cy;
  DWORD style; // WS_CHILD is always added
  DWORD exStyle;
};

struct CWinDialogTemplate
{
  WORD id;
  DWORD style; // DS_SETFONT: the font below is used, else the system font
  DWORD exStyle;
  LPCWSTR caption;
  WORD pointSize;
  LPCWSTR typeface;
  short x, y, cx, cy; // cx, cy: the client area
  const CWinDialogItem* items;
  int itemCount;
};

// A cursor picture: `rows` holds `height` strings of `width` characters, '#' black,
// '.' white, anything else transparent. The hot spot is the pixel the pointer points with.
struct CWinCursorResource
{
  WORD id;
  int width, height;
  int hotX, hotY;
  const char* const* rows;
};

struct CWinResourceTable
{
  const CWinDialogTemplate* dialogs;
  int dialogCount;
  const CWinCursorResource* cursors;
  int cursorCount;
};

#define VELMORA_WIN_RESOURCES(table)                                                                         \
  extern "C" __attribute__((visibility("default"))) const CWinResourceTable* WinModuleResources()            \
  {                                                                                                          \
    return &(table);                                                                                         \
  }

// The module's table, or null when it publishes none.
const CWinResourceTable* WinFindResources(HMODULE module);
// The template with that number in the module, or null.
const CWinDialogTemplate* WinFindDialogTemplate(HMODULE module, LPCWSTR name);
// Makes a dialog from a template held by the caller (see CreateDialogParamW).
HWND CreateDialogIndirectParamW(HINSTANCE instance, const CWinDialogTemplate* t, HWND parent, DLGPROC proc,
                                LPARAM param);
