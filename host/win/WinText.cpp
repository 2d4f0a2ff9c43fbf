// Text: fonts as FreeType faces of the DejaVu family, their metrics, and text drawing with
// DrawTextW (alignment, line breaks, ellipsis, mnemonic prefixes), DrawStateW and TextOutW.

#include "host/win/WinGdi.h"
#include "host/win/WinGdiInternal.h"
#include "host/win/WinInternal.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <sys/stat.h>
#include <tuple>

// A rendered character: the advance in whole pixels, the bitmap's offset from pen and baseline,
// and width times height coverage bytes without row padding. A character that fails to load keeps
// all zeros, so it takes no room and draws nothing.
struct CWinGlyph
{
  int advance = 0, left = 0, top = 0, width = 0, height = 0;
  std::vector<BYTE> coverage;
};

// One face at one pixel size, with the glyphs rendered so far. FreeType keeps the current size
// inside the face, so each size needs a face of its own.
struct CWinTextFont
{
  FT_Face face = nullptr;
  int ascent = 0, descent = 0;
  bool underline = false;
  std::map<wchar_t, CWinGlyph> glyphs;
};

namespace
{
const char* const kFontFolder = "/usr/share/fonts/truetype/dejavu/";

enum class EFamily
{
  sans,
  mono,
  serif
};

struct CFaceNameRow
{
  const wchar_t* name;
  EFamily family;
};
const CFaceNameRow kFaceNames[] = {
    {L"MS Sans Serif", EFamily::sans},
    {L"MS Shell Dlg", EFamily::sans},
    {L"MS Shell Dlg 2", EFamily::sans},
    {L"Microsoft Sans Serif", EFamily::sans},
    {L"Tahoma", EFamily::sans},
    {L"Segoe UI", EFamily::sans},
    {L"Arial", EFamily::sans},
    {L"System", EFamily::sans},
    {L"DejaVu Sans", EFamily::sans},
    {L"Courier New", EFamily::mono},
    {L"Courier", EFamily::mono},
    {L"Consolas", EFamily::mono},
    {L"DejaVu Sans Mono", EFamily::mono},
    {L"Times New Roman", EFamily::serif},
    {L"DejaVu Serif", EFamily::serif},
};

struct CFileRow
{
  EFamily family;
  bool bold, italic;
  const char* file;
};
const CFileRow kFiles[] = {
    {EFamily::sans, false, false, "DejaVuSans.ttf"},
    {EFamily::sans, true, false, "DejaVuSans-Bold.ttf"},
    {EFamily::sans, false, true, "DejaVuSans-Oblique.ttf"},
    {EFamily::sans, true, true, "DejaVuSans-BoldOblique.ttf"},
    {EFamily::mono, false, false, "DejaVuSansMono.ttf"},
    {EFamily::mono, true, false, "DejaVuSansMono-Bold.ttf"},
    {EFamily::mono, false, true, "DejaVuSansMono-Oblique.ttf"},
    {EFamily::mono, true, true, "DejaVuSansMono-BoldOblique.ttf"},
    {EFamily::serif, false, false, "DejaVuSerif.ttf"},
    {EFamily::serif, true, false, "DejaVuSerif-Bold.ttf"},
    {EFamily::serif, false, true, "DejaVuSerif-Italic.ttf"},
    {EFamily::serif, true, true, "DejaVuSerif-BoldItalic.ttf"},
};

// The final test succeeds when both strings end together, so "Courier" does not match "Courier
// New".
bool SameFace(const wchar_t* a, const wchar_t* b)
{
  for (; *a && *b; ++a, ++b)
    if (std::towlower(*a) != std::towlower(*b)) return false;
  return *a == *b;
}

// A known face name wins. For other names the pitch (low two bits) and family (high four bits)
// decide: fixed pitch or FF_MODERN gives mono, FF_ROMAN serif, the rest sans.
EFamily FamilyOf(const LOGFONTW& lf)
{
  for (const CFaceNameRow& r : kFaceNames)
    if (SameFace(r.name, lf.lfFaceName)) return r.family;
  if ((lf.lfPitchAndFamily & 0x3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN)
    return EFamily::mono;
  return (lf.lfPitchAndFamily & 0xF0) == FF_ROMAN ? EFamily::serif : EFamily::sans;
}

bool Exists(const std::string& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Weights from 600 up use the bold file. If the matching file is not installed, the plain sans
// file is named without a check, and a failure to open it shows up in CFontCache::Get.
std::string FileOf(const LOGFONTW& lf)
{
  const EFamily family = FamilyOf(lf);
  const bool bold = lf.lfWeight >= 600, italic = lf.lfItalic != 0;
  for (const CFileRow& r : kFiles)
    if (r.family == family && r.bold == bold && r.italic == italic &&
        Exists(std::string(kFontFolder) + r.file))
      return std::string(kFontFolder) + r.file;
  return std::string(kFontFolder) + "DejaVuSans.ttf";
}

// The FreeType library and every face opened, kept until the program ends (never freed: text
// may still be drawn while module-wide objects end).
class CFontCache
{
public:
  // Answers null when FreeType or the font file cannot be opened. The key holds the file rather
  // than the face name, so Tahoma and Arial of the same height, weight and slant share one entry.
  CWinTextFont* Get(const LOGFONTW& lf)
  {
    if (!m_library && FT_Init_FreeType(&m_library) != 0) return nullptr;
    const std::string file = FileOf(lf);
    auto key = std::make_tuple(file, static_cast<int>(lf.lfHeight), lf.lfUnderline != 0);
    auto it = m_fonts.find(key);
    if (it != m_fonts.end()) return it->second->face ? it->second.get() : nullptr;
    auto font = std::make_unique<CWinTextFont>();
    if (FT_New_Face(m_library, file.c_str(), 0, &font->face) != 0)
      font->face = nullptr;
    else
      Size(*font, lf);
    CWinTextFont* result = font->face ? font.get() : nullptr;
    // A failed face is stored too, with a null `face`, so later calls answer null without trying
    // the file again.
    m_fonts.emplace(key, std::move(font));
    return result;
  }

private:
  // Sets the pixel size from lfHeight and takes the line metrics at that size. A negative height
  // is the em size itself, and zero means 12 pixels. A positive height is the whole cell and is
  // scaled down: with 2048 units per em, ascender 1901 and descender -483, height 16 gives 16 *
  // 2048 / 2384 = 13.7, so 14.
  static void Size(CWinTextFont& font, const LOGFONTW& lf)
  {
    FT_Face f = font.face;
    int em = 12;
    if (lf.lfHeight < 0)
      em = -lf.lfHeight;
    else if (lf.lfHeight > 0)
      em = std::max(1, static_cast<int>(std::lround(static_cast<double>(lf.lfHeight) * f->units_per_EM /
                                                    (f->ascender - f->descender))));
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(em));
    // FreeType metrics are in 1/64 pixel; adding 63 rounds up so that no row is cut off. 14.5
    // pixels is 928, and (928 + 63) >> 6 is 15. The descender is negative below the baseline,
    // hence the sign change.
    font.ascent = static_cast<int>((f->size->metrics.ascender + 63) >> 6);
    font.descent = static_cast<int>((-f->size->metrics.descender + 63) >> 6);
    font.underline = lf.lfUnderline != 0;
  }

  FT_Library m_library = nullptr;
  std::map<std::tuple<std::string, int, bool>, std::unique_ptr<CWinTextFont>> m_fonts;
};

CFontCache& Fonts()
{
  static auto* cache = new CFontCache;
  return *cache;
}

// A null or stale handle, or an object that is not a font, falls back to the system font. The
// result is still null when no face can be opened, and callers must check for that.
CWinTextFont* FontOf(HGDIOBJ handle)
{
  const CWinGdiObject* o = WinObjectOf(handle);
  if (!o || o->kind != CWinGdiObject::fontKind) o = WinObjectOf(GetStockObject(SYSTEM_FONT));
  return Fonts().Get(o->logfont);
}

CWinTextFont* FontOfDC(HDC hdc)
{
  CWinDC* dc = WinDCOf(hdc);
  return dc ? FontOf(dc->font) : nullptr;
}

// Renders a character at its first use and keeps it in the font. The reference stays valid while
// more glyphs are added, because std::map does not move its elements.
const CWinGlyph& Glyph(CWinTextFont& font, wchar_t ch)
{
  auto it = font.glyphs.find(ch);
  if (it != font.glyphs.end()) return it->second;
  CWinGlyph g;
  if (FT_Load_Char(font.face, static_cast<FT_ULong>(ch), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0)
  {
    FT_GlyphSlot slot = font.face->glyph;
    // Rounds 1/64 pixels to the nearest whole pixel, so that measured and drawn widths agree
    // exactly.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(slot->bitmap.width);
    g.height = static_cast<int>(slot->bitmap.rows);
    g.coverage.resize(static_cast<size_t>(g.width) * g.height);
    // Copied row by row because rows in the FreeType bitmap lie `pitch` bytes apart, which can be
    // more than the width.
    for (int y = 0; y < g.height; ++y)
      std::copy_n(slot->bitmap.buffer + static_cast<ptrdiff_t>(y) * slot->bitmap.pitch, g.width,
                  g.coverage.begin() + static_cast<ptrdiff_t>(y) * g.width);
  }
  return font.glyphs.emplace(ch, std::move(g)).first->second;
}

// Adds up the advances without kerning, just as DrawLine moves its pen; the two must stay in step
// or alignment and wrapping go wrong. A null font measures 0.
int Measure(CWinTextFont* font, const std::wstring& text)
{
  int width = 0;
  if (font)
    for (wchar_t ch : text)
      width += Glyph(*font, ch).advance;
  return width;
}

// One line as shown: the characters, and which one carries the mnemonic underline (-1: none).
struct CShownLine
{
  std::wstring text;
  int underline = -1;
};

// Turns raw text into what is seen. "&Save && E&xit" becomes "Save & Exit" with the underline at
// index 0: the first marked character wins, and a doubled ampersand shows one. A lone ampersand at
// the end is dropped. DT_HIDEPREFIX removes the marks but sets no underline.
CShownLine Shown(const std::wstring& raw, UINT format)
{
  CShownLine line;
  if (format & DT_NOPREFIX)
  {
    line.text = raw;
    return line;
  }
  for (size_t i = 0; i < raw.size(); ++i)
  {
    if (raw[i] != L'&')
    {
      line.text += raw[i];
      continue;
    }
    if (++i >= raw.size()) break;
    if (raw[i] != L'&' && line.underline < 0 && !(format & DT_HIDEPREFIX))
      line.underline = static_cast<int>(line.text.size());
    line.text += raw[i];
  }
  return line;
}

// Draws glyphs and underlines without touching the background. `x` and `y` are the top left of the
// line's cell in logical coordinates; dc.origin is added for each pixel.
void DrawLine(CWinDC& dc, CWinTextFont* font, int x, int y, const CShownLine& line, COLORREF color)
{
  if (!font) return;
  const int baseline = y + font->ascent;
  int pen = x;
  for (size_t i = 0; i < line.text.size(); ++i)
  {
    const CWinGlyph& g = Glyph(*font, line.text[i]);
    for (int gy = 0; gy < g.height; ++gy)
      for (int gx = 0; gx < g.width; ++gx)
        WinBlendPixel(dc, dc.origin.x + pen + g.left + gx, dc.origin.y + baseline - g.top + gy, color,
                      g.coverage[static_cast<size_t>(gy) * g.width + gx]);
    // The line covers the full advance rather than the glyph's width, so neighbouring underlined
    // characters join without gaps.
    if (font->underline || static_cast<int>(i) == line.underline)
      for (int ux = pen; ux < pen + g.advance; ++ux)
        WinPutPixel(dc, dc.origin.x + ux, dc.origin.y + baseline + 1, color);
    pen += g.advance;
  }
}

// In OPAQUE mode the line's cell is filled with the background colour before the glyphs are
// blended over it. The fill is cut to the clip first, which spares a loop over hidden pixels.
void DrawShown(CWinDC& dc, CWinTextFont* font, int x, int y, const CShownLine& line)
{
  if (dc.bkMode == OPAQUE && font)
  {
    RECT cell = WinOffset(RECT{x, y, x + Measure(font, line.text), y + font->ascent + font->descent},
                          dc.origin.x, dc.origin.y);
    RECT area;
    if (WinIntersect(area, cell, dc.clip))
      for (int py = area.top; py < area.bottom; ++py)
        for (int px = area.left; px < area.right; ++px)
          WinPutPixel(dc, px, py, dc.bk);
  }
  DrawLine(dc, font, x, y, line, dc.text);
}

// Breaks a paragraph into lines no wider than `width` at spaces (or anywhere in a word
// that alone is too wide).
void Wrap(CWinTextFont* font, const std::wstring& paragraph, int width, UINT format,
          std::vector<std::wstring>& out)
{
  std::wstring rest = paragraph;
  while (!rest.empty())
  {
    size_t fit = rest.size();
    // Measures the shown text, so ampersands that will disappear do not use up width. `fit` stops
    // at 1, which means each round consumes something and the outer loop ends even for a zero or
    // negative width.
    while (fit > 1 && Measure(font, Shown(rest.substr(0, fit), format).text) > width)
      --fit;
    if (fit < rest.size())
    {
      // The search includes position `fit` itself, so a word that just fills the line stays whole:
      // if three characters of "one two" fit, the break falls on the space at index 3. A space at
      // index 0 is ignored, as it would produce an empty line.
      const size_t space = rest.rfind(L' ', fit);
      if (space != std::wstring::npos && space > 0) fit = space;
    }
    out.push_back(rest.substr(0, fit));
    rest.erase(0, fit);
    // The space at the break belongs to neither line; further spaces stay at the start of the next
    // one.
    if (!rest.empty() && rest[0] == L' ') rest.erase(0, 1);
  }
}

// Shortens from the end until the rest and the dots fit: with width 40 and dots of 12 pixels, the
// kept part may take 28. If not even the dots fit, they are returned alone and can be wider than
// `width`.
std::wstring Ellipsized(CWinTextFont* font, const std::wstring& raw, int width, UINT format)
{
  if (Measure(font, Shown(raw, format).text) <= width) return raw;
  const int dots = Measure(font, L"...");
  size_t keep = raw.size();
  while (keep > 0 && Measure(font, Shown(raw.substr(0, keep), format).text) + dots > width)
    --keep;
  return raw.substr(0, keep) + L"...";
}
} // namespace

// Ampersands count as ordinary characters here, and a negative count is taken as zero.
int WinTextWidth(HDC dc, const wchar_t* text, int count)
{
  return Measure(FontOfDC(dc), std::wstring(text, static_cast<size_t>(std::max(0, count))));
}

int WinLineHeight(HDC dc)
{
  CWinTextFont* font = FontOfDC(dc);
  return font ? font->ascent + font->descent : 0;
}

// Fills the shown line directly instead of through Shown, so ampersands are drawn as they are and
// no mnemonic is underlined.
void WinDrawTextLine(HDC hdc, int x, int y, const wchar_t* text, int count)
{
  if (CWinDC* dc = WinDCOf(hdc))
  {
    CShownLine line;
    line.text.assign(text, static_cast<size_t>(std::max(0, count)));
    DrawShown(*dc, FontOf(dc->font), x, y, line);
  }
}

// The width is the average over the 52 letters, rounded to nearest: a total of 390 gives 390 / 26
// = 15, then (15 + 1) / 2 = 8 for an average of 7.5. Without a usable font a fixed size is
// returned so that layout can go on.
SIZE WinFontBaseUnits(HFONT handle)
{
  CWinTextFont* font = FontOf(handle);
  if (!font) return SIZE{6, 13};
  const int letters = Measure(font, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return SIZE{(letters / 26 + 1) / 2, font->ascent + font->descent};
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics)
{
  CWinTextFont* font = FontOfDC(dc);
  if (!font || !metrics) return FALSE;
  *metrics = TEXTMETRICW{};
  metrics->tmAscent = font->ascent;
  metrics->tmDescent = font->descent;
  metrics->tmHeight = font->ascent + font->descent;
  // The part of the cell height that exceeds the em size.
  metrics->tmInternalLeading = metrics->tmHeight - static_cast<LONG>(font->face->size->metrics.y_ppem);
  metrics->tmAveCharWidth = Glyph(*font, L'x').advance;
  metrics->tmMaxCharWidth = static_cast<LONG>((font->face->size->metrics.max_advance + 63) >> 6);
  metrics->tmWeight = (font->face->style_flags & FT_STYLE_FLAG_BOLD) ? FW_BOLD : FW_NORMAL;
  return TRUE;
}

// Treats the text as one line, so a line feed does not add to the height. On failure `size` is
// left untouched.
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size)
{
  CWinTextFont* font = FontOfDC(dc);
  if (!font || !size || (!text && count > 0)) return FALSE;
  size->cx = WinTextWidth(dc, text, count);
  size->cy = font->ascent + font->descent;
  return TRUE;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count)
{
  if (!WinDCOf(dc) || (!text && count > 0)) return FALSE;
  WinDrawTextLine(dc, x, y, text, count);
  return TRUE;
}

// Works in stages: split the text into lines, shorten them, measure, then either report the size
// or draw. Lines keep their ampersands until they are measured or drawn. The result is the height
// of all lines, even where the rectangle clips them, and 0 on failure.
int DrawTextW(HDC hdc, LPWSTR text, int count, RECT* rect, UINT format)
{
  CWinDC* dc = WinDCOf(hdc);
  if (!dc || !rect || !text) return 0;
  CWinTextFont* font = FontOf(dc->font);
  if (!font) return 0;
  const std::wstring raw(text, count < 0 ? std::wcslen(text) : static_cast<size_t>(count));
  const int lineHeight = font->ascent + font->descent;
  const int width = Width(*rect);

  std::vector<std::wstring> lines;
  if (format & DT_SINGLELINE)
  {
    // Line breaks are removed without a space in their place, so "a\r\nb" shows as "ab".
    std::wstring one;
    for (wchar_t ch : raw)
      if (ch != L'\r' && ch != L'\n') one += ch;
    lines.push_back(one);
  }
  else
    for (size_t start = 0; start <= raw.size();)
    {
      // The loop runs while `start` is at most the size, so empty text gives one empty line and
      // "a\n" gives two.
      size_t end = raw.find(L'\n', start);
      std::wstring paragraph =
          raw.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
      if (!paragraph.empty() && paragraph.back() == L'\r') paragraph.pop_back();
      if ((format & DT_WORDBREAK) && !paragraph.empty())
        Wrap(font, paragraph, width, format, lines);
      else
        lines.push_back(paragraph);
      if (end == std::wstring::npos) break;
      start = end + 1;
    }
  if (format & DT_END_ELLIPSIS)
    for (std::wstring& line : lines)
      line = Ellipsized(font, line, width, format);
  // Writing back needs a single line, as `lines` then has exactly one entry. The terminator is
  // written even when nothing was cut, so the caller's buffer must have room for it.
  if ((format & DT_MODIFYSTRING) && (format & DT_END_ELLIPSIS) && (format & DT_SINGLELINE) && count != 0)
  {
    // The shortened text is never longer than the text plus three dots and a terminator.
    const std::wstring& result = lines.front();
    std::copy(result.begin(), result.end(), text);
    text[result.size()] = 0;
  }

  int widest = 0;
  for (const std::wstring& line : lines)
    widest = std::max(widest, Measure(font, Shown(line, format).text));
  const int height = lineHeight * static_cast<int>(lines.size());
  // Left and top stay, right and bottom move to fit the lines after wrapping and shortening.
  // Nothing is drawn.
  if (format & DT_CALCRECT)
  {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }

  int y = rect->top;
  if (format & DT_SINGLELINE)
  {
    // Vertical alignment applies to single lines alone. A 14 pixel line in a 20 pixel rectangle
    // starts 3 pixels down.
    if (format & DT_VCENTER)
      y = rect->top + (Height(*rect) - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      y = rect->bottom - lineHeight;
  }
  // The clip belongs to the caller's device context, so it is narrowed for the drawing and put
  // back afterwards.
  const RECT savedClip = dc->clip;
  if (!(format & DT_NOCLIP)) WinIntersect(dc->clip, dc->clip, WinOffset(*rect, dc->origin.x, dc->origin.y));
  for (const std::wstring& raw_line : lines)
  {
    const CShownLine line = Shown(raw_line, format);
    const int w = Measure(font, line.text);
    int x = rect->left;
    if (format & DT_CENTER)
      x = rect->left + (width - w) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - w;
    DrawShown(*dc, font, x, y, line);
    y += lineHeight;
  }
  dc->clip = savedClip;
  return height;
}

// Handles plain and prefixed text; other picture types answer FALSE. The brush and the callback
// are ignored. A `wData` of 0 means the text is null-terminated.
BOOL DrawStateW(HDC hdc, HBRUSH, void*, LPARAM data, WPARAM wData, int x, int y, int cx, int cy, UINT flags)
{
  CWinDC* dc = WinDCOf(hdc);
  const UINT type = flags & 0xF;
  if (!dc || (type != DST_TEXT && type != DST_PREFIXTEXT) || !data) return FALSE;
  const auto* text = reinterpret_cast<LPCWSTR>(data);
  const std::wstring raw(text, wData ? static_cast<size_t>(wData) : std::wcslen(text));
  const CShownLine line = Shown(raw, type == DST_PREFIXTEXT ? 0 : DT_NOPREFIX);
  CWinTextFont* font = FontOf(dc->font);
  const RECT savedClip = dc->clip;
  // Without a positive size the existing clip is left as it is.
  if (cx > 0 && cy > 0)
    WinIntersect(dc->clip, dc->clip, WinOffset(RECT{x, y, x + cx, y + cy}, dc->origin.x, dc->origin.y));
  // The disabled look is engraved: a light copy one pixel down and right, then the dark text. The
  // order matters, since the dark copy must lie on top. No background is filled here, even in
  // OPAQUE mode.
  if (flags & DSS_DISABLED)
  {
    DrawLine(*dc, font, x + 1, y + 1, line, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawLine(*dc, font, x, y, line, GetSysColor(COLOR_BTNSHADOW));
  }
  else
    DrawShown(*dc, font, x, y, line);
  dc->clip = savedClip;
  return TRUE;
}
