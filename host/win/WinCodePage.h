#pragma once
// Conversion of wide text to the narrow code pages: CP_ACP, the ANSI code page, which on this
// platform is Latin-1 (characters above U+00FF become the default character, "?" unless one
// is given), and CP_UTF8.

#include "host/win/WinTypes.h"

#define CP_ACP 0
#define CP_UTF8 65001

// `count` -1: the text runs to its terminator, which is converted too. `outSize` 0: answers
// the bytes needed, writes nothing. Otherwise answers the bytes written; when they do not all
// fit, as many as fit are written (no terminator is added) and the answer is 0.
// `usedDefault` (may be null) tells whether a character had no ANSI form.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int count, char* out, int outSize,
                        const char* defaultChar, BOOL* usedDefault);
