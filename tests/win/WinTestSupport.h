#pragma once
// Helpers of the windowing layer's tests: a fixture that starts every test on a fresh layer,
// a window class whose procedure records the messages it gets, and PNG output of pixels.

#include "host/win/windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct CRecorded
{
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

inline std::vector<CRecorded>& Recorded()
{
  static std::vector<CRecorded> log;
  return log;
}

// Answers a message instead of the default processing when it returns a value.
using CRecorderAnswer = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
inline CRecorderAnswer& RecorderAnswer()
{
  static CRecorderAnswer answer;
  return answer;
}

inline LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  Recorded().push_back(CRecorded{hwnd, message, wParam, lParam});
  if (RecorderAnswer())
    if (std::optional<LRESULT> answer = RecorderAnswer()(hwnd, message, wParam, lParam)) return *answer;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// "VelmoraRecorder": double-clicks, grey background, the recording procedure.
inline void RegisterRecordingClass()
{
  WNDCLASSW wc;
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = RecordingProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"VelmoraRecorder";
  RegisterClassW(&wc); // a second registration fails harmlessly
}

inline int Count(UINT message, HWND hwnd = nullptr)
{
  int n = 0;
  for (const CRecorded& r : Recorded())
    n += r.message == message && (!hwnd || r.hwnd == hwnd);
  return n;
}

class CWinTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    WinResetForTests();
    RegisterRecordingClass();
    Recorded().clear();
    RecorderAnswer() = nullptr;
  }
  void TearDown() override
  {
    WinResetForTests();
    RecorderAnswer() = nullptr;
  }

  // A visible top-level recording window at (x, y) without a frame.
  static HWND TopLevel(int x, int y, int width, int height, DWORD style = WS_POPUP | WS_VISIBLE)
  {
    return CreateWindowExW(0, L"VelmoraRecorder", L"top", style, x, y, width, height, nullptr, nullptr,
                           nullptr, nullptr);
  }
  static HWND Child(HWND parent, LPCWSTR cls, LPCWSTR text, DWORD style, int x, int y, int width, int height,
                    int id = 0, DWORD exStyle = 0)
  {
    return CreateWindowExW(exStyle, cls, text, style | WS_CHILD | WS_VISIBLE, x, y, width, height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  static CWinPixels Pixels(HWND hwnd)
  {
    CWinPixels p;
    EXPECT_TRUE(WinReadWindowPixels(hwnd, p));
    return p;
  }
  // Moves the pointer to a window's client point and presses (and releases) a button.
  static void ClickAt(HWND hwnd, int x, int y, int button = VK_LBUTTON)
  {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    WinInputMouseMove(p.x, p.y);
    WinInputMouseButton(button, true);
    WinInputMouseButton(button, false);
    WinPumpMessages();
  }
  static void Type(const std::wstring& text)
  {
    for (wchar_t ch : text)
      WinInputChar(ch);
    WinPumpMessages();
  }
  static void Key(UINT vk)
  {
    WinInputKey(vk, true);
    WinInputKey(vk, false);
    WinPumpMessages();
  }
};

// Number of pixels of one colour in a rectangle of the picture.
inline int CountColor(const CWinPixels& p, const RECT& r, COLORREF c)
{
  int n = 0;
  for (int y = std::max(0, static_cast<int>(r.top)); y < std::min(p.height, static_cast<int>(r.bottom)); ++y)
    for (int x = std::max(0, static_cast<int>(r.left)); x < std::min(p.width, static_cast<int>(r.right)); ++x)
      n += p.At(x, y) == c;
  return n;
}

// Number of pixels in a rectangle whose red, green and blue all lie in [low, high].
inline int CountShade(const CWinPixels& p, const RECT& r, int low, int high)
{
  int n = 0;
  for (int y = std::max(0, static_cast<int>(r.top)); y < std::min(p.height, static_cast<int>(r.bottom)); ++y)
    for (int x = std::max(0, static_cast<int>(r.left)); x < std::min(p.width, static_cast<int>(r.right)); ++x)
    {
      const COLORREF c = p.At(x, y);
      const int channels[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
      bool inside = true;
      for (int v : channels)
        inside = inside && v >= low && v <= high;
      n += inside;
    }
  return n;
}

// Writes the pixels as a PNG file; false when the file cannot be written.
bool WriteTestPng(const CWinPixels& pixels, const std::string& path);
