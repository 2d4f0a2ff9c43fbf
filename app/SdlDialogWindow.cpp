#include "app/SdlDialogWindow.h"

#include "host/opennurbs/ON_wString.h"
#include "host/win/windows.h"

#include <SDL.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace
{
// Keys the layer knows by a virtual-key code of their own, and the character that typing
// them makes (0: none, or SDL's text input brings it).
struct CKeyRow
{
  SDL_Keycode key;
  UINT vk;
  wchar_t ch;
};
const CKeyRow kKeys[] = {
    {SDLK_RETURN, VK_RETURN, L'\r'},
    {SDLK_KP_ENTER, VK_RETURN, L'\r'},
    {SDLK_TAB, VK_TAB, L'\t'},
    {SDLK_BACKSPACE, VK_BACK, L'\b'},
    {SDLK_ESCAPE, VK_ESCAPE, 27},
    {SDLK_SPACE, VK_SPACE, 0},
    {SDLK_UP, VK_UP, 0},
    {SDLK_DOWN, VK_DOWN, 0},
    {SDLK_LEFT, VK_LEFT, 0},
    {SDLK_RIGHT, VK_RIGHT, 0},
    {SDLK_PAGEUP, VK_PRIOR, 0},
    {SDLK_PAGEDOWN, VK_NEXT, 0},
    {SDLK_HOME, VK_HOME, 0},
    {SDLK_END, VK_END, 0},
    {SDLK_INSERT, VK_INSERT, 0},
    {SDLK_DELETE, VK_DELETE, 0},
    {SDLK_LSHIFT, VK_SHIFT, 0},
    {SDLK_RSHIFT, VK_SHIFT, 0},
    {SDLK_LCTRL, VK_CONTROL, 0},
    {SDLK_RCTRL, VK_CONTROL, 0},
    {SDLK_LALT, VK_MENU, 0},
    {SDLK_RALT, VK_MENU, 0},
    {SDLK_APPLICATION, VK_APPS, 0},
    {SDLK_F10, VK_F10, 0},
};

struct CButtonRow
{
  Uint8 sdl;
  int vk;
};
const CButtonRow kButtons[] = {
    {SDL_BUTTON_LEFT, VK_LBUTTON}, {SDL_BUTTON_RIGHT, VK_RBUTTON}, {SDL_BUTTON_MIDDLE, VK_MBUTTON}};

const CKeyRow* KeyRow(SDL_Keycode key)
{
  for (const CKeyRow& row : kKeys)
    if (row.key == key) return &row;
  return nullptr;
}

// Letters and digits are their own upper-case character codes.
UINT VirtualKey(SDL_Keycode key)
{
  if (const CKeyRow* row = KeyRow(key)) return row->vk;
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<UINT>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<UINT>(key);
  return 0;
}

// The character a key makes beside SDL's text input: the control characters, and Ctrl with
// a letter (Ctrl+C is 3).
wchar_t KeyCharacter(const SDL_KeyboardEvent& e)
{
  if (const CKeyRow* row = KeyRow(e.keysym.sym)) return row->ch;
  if ((e.keysym.mod & KMOD_CTRL) && e.keysym.sym >= SDLK_a && e.keysym.sym <= SDLK_z)
    return static_cast<wchar_t>(1 + (e.keysym.sym - SDLK_a));
  return 0;
}

struct CSdlDeleter
{
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
  void operator()(SDL_Cursor* c) const { SDL_FreeCursor(c); }
};

// One run of a dialog: the real window over the dialog's rectangle.
class CSession
{
public:
  explicit CSession(HWND dialog) : m_dialog(dialog), m_last_tick(SDL_GetTicks()) {}

  // The idle step of the dialog's loop: hand one real event to the layer, or, when none
  // waits, show the dialog and wait briefly for one; let the layer's clock catch up. One
  // event per step, as the desktop's own input queue: the layer routes input to the focus
  // and capture of the moment, so a click's messages (a focus change) are handled before
  // the keys typed after it are routed. False ends the loop.
  bool Idle(CWinPixels& frame)
  {
    if (!::IsWindow(m_dialog)) return false;
    SDL_Event e;
    const bool bWaiting = m_window && SDL_PollEvent(&e);
    if (!bWaiting && !Present(frame)) return false;
    if (bWaiting || SDL_WaitEventTimeout(&e, 15)) Handle(e);
    SyncClipboardOut();
    ShowPointer();
    const Uint32 now = SDL_GetTicks();
    ::Sleep(now - m_last_tick); // the layer's timers come due as real time passes
    m_last_tick = now;
    return true;
  }

private:
  bool Present(CWinPixels& frame)
  {
    if (!::IsWindowVisible(m_dialog)) return true; // ended: the loop stops at its next message
    CWinPixels pixels;
    if (!WinReadWindowPixels(m_dialog, pixels)) return false;
    ::GetWindowRect(m_dialog, &m_rect);
    if (!m_window) m_window.reset(MakeWindow(pixels.width, pixels.height));
    if (!m_window) return false;
    int width = 0, height = 0;
    SDL_GetWindowSize(m_window.get(), &width, &height);
    if (width != pixels.width || height != pixels.height)
      SDL_SetWindowSize(m_window.get(), pixels.width, pixels.height);
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(pixels.rgb.data(), pixels.width, pixels.height,
                                                              24, pixels.width * 3, SDL_PIXELFORMAT_RGB24);
    SDL_Surface* screen = SDL_GetWindowSurface(m_window.get());
    const bool shown = picture && screen && SDL_BlitSurface(picture, nullptr, screen, nullptr) == 0 &&
                       SDL_UpdateWindowSurface(m_window.get()) == 0;
    SDL_FreeSurface(picture);
    if (shown) frame = std::move(pixels);
    return shown;
  }

  SDL_Window* MakeWindow(int width, int height) const
  {
    wchar_t caption[256] = {};
    ::GetWindowTextW(m_dialog, caption, 256);
    SDL_Window* window = SDL_CreateWindow(ON_Utf8FromWide(caption).c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, width, height, 0);
    if (window) SDL_StartTextInput();
    return window;
  }

  void Handle(const SDL_Event& e)
  {
    switch (e.type)
    {
    case SDL_QUIT:
      ::PostMessageW(m_dialog, WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) ::PostMessageW(m_dialog, WM_CLOSE, 0, 0);
      break;
    case SDL_MOUSEMOTION:
      WinInputMouseMove(m_rect.left + e.motion.x, m_rect.top + e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      for (const CButtonRow& row : kButtons)
        if (row.sdl == e.button.button)
        {
          WinInputMouseMove(m_rect.left + e.button.x, m_rect.top + e.button.y);
          WinInputMouseButton(row.vk, e.type == SDL_MOUSEBUTTONDOWN);
        }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      Key(e.key);
      break;
    case SDL_TEXTINPUT:
      for (wchar_t ch : ON_WideFromUtf8(e.text.text))
        WinInputChar(ch);
      break;
    default:
      break;
    }
  }

  void Key(const SDL_KeyboardEvent& e)
  {
    const bool down = e.type == SDL_KEYDOWN;
    if (const UINT vk = VirtualKey(e.keysym.sym))
    {
      if (down) SyncClipboardIn();
      WinInputKey(vk, down);
    }
    if (const wchar_t ch = down ? KeyCharacter(e) : 0) WinInputChar(ch);
  }

  // The layer's pointer shape over the window (SDL's own arrow when the layer has none).
  void ShowPointer()
  {
    const HCURSOR cursor = ::GetCursor();
    if (cursor == m_cursor) return;
    m_cursor = cursor;
    std::unique_ptr<SDL_Cursor, CSdlDeleter>& made = m_cursors[cursor];
    CWinCursorPicture picture;
    if (!made && WinGetCursorPicture(cursor, picture))
      if (SDL_Surface* surface =
              SDL_CreateRGBSurfaceWithFormatFrom(picture.rgba.data(), picture.width, picture.height, 32,
                                                 picture.width * 4, SDL_PIXELFORMAT_RGBA32))
      {
        made.reset(SDL_CreateColorCursor(surface, picture.hot.x, picture.hot.y));
        SDL_FreeSurface(surface);
      }
    SDL_SetCursor(made ? made.get() : SDL_GetDefaultCursor());
  }

  // The layer's clipboard and the desktop's: a paste reads the desktop's, a copy writes it.
  void SyncClipboardIn()
  {
    if (!SDL_HasClipboardText()) return;
    std::unique_ptr<char, decltype(&SDL_free)> text(SDL_GetClipboardText(), SDL_free);
    if (text) m_clipboard = ON_WideFromUtf8(text.get());
    WinSetClipboardText(m_clipboard);
  }
  void SyncClipboardOut()
  {
    const std::wstring text = WinGetClipboardText();
    if (text == m_clipboard) return;
    m_clipboard = text;
    SDL_SetClipboardText(ON_Utf8FromWide(text).c_str());
  }

  HWND m_dialog;
  RECT m_rect{};
  Uint32 m_last_tick;
  std::wstring m_clipboard = WinGetClipboardText();
  HCURSOR m_cursor = nullptr;
  std::map<HCURSOR, std::unique_ptr<SDL_Cursor, CSdlDeleter>> m_cursors; // before the window: freed after it
  std::unique_ptr<SDL_Window, CSdlDeleter> m_window;
};

bool HasDisplayVariable()
{
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}
} // namespace

extern "C" __attribute__((visibility("default"))) IDialogWindow* VelmoraMakeDialogWindow()
{
  return new CSdlDialogWindow;
}

CSdlDialogWindow::~CSdlDialogWindow()
{
  if (m_bOpen) SDL_Quit();
}

bool CSdlDialogWindow::Open(std::string& error)
{
  if (m_bOpen) return true;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!HasDisplayVariable() && !(driver && *driver))
  {
    error = "cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    return false;
  }
  // The window shows plain pixels: no graphics driver, the display's own framebuffer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A click that brings the window to the front is a click too, as on the host's desktop
  // (by default SDL drops a click that comes within 10 ms of the window taking the focus).
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
  {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  m_bOpen = true;
  return true;
}

INT_PTR CSdlDialogWindow::Run(CDialog& dialog, CWinPixels& lastFrame)
{
  std::unique_ptr<CSession> session;
  WinSetIdleHandler(
      [&]
      {
        // The dialog's window exists once its loop first waits.
        if (!session) session = std::make_unique<CSession>(dialog.m_hWnd);
        return session->Idle(lastFrame);
      });
  const INT_PTR result = dialog.DoModal();
  WinSetIdleHandler(nullptr);
  return result;
}
