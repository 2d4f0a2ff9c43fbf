#pragma once
// The number edit tests' page, which the gallery shows too: a dialog made from a template like
// the options page's (a title, the "On" check box 6500, two labels and the edits 1020 and 1021
// with border, tab stop, ES_NUMBER and ES_AUTOHSCROLL), whose edits become integer number edits
// by data exchange: 1020 with limits 8..4096, step 8 and value 128, 1021 with 8..4096, step 8
// and 256. The page records what the edits report to it. A second template has the same ids
// with other styles: 1020 disabled and right-aligned, 1021 centred, at most 14 pixels high
// inside and without ES_NUMBER.

#include "host/win/CButton.h"
#include "host/win/CDialog.h"
#include "host/win/WinSeams.h"
#include "ui/controls/OrvIntegerNumberEdit.h"
#include "ui/controls/OrvStaticTextBar.h"

#include <functional>
#include <memory>
#include <vector>

#define IDD_NUMBER_PAGE 500
#define IDD_NUMBER_STYLES 501
#define ID_NUMBER_TITLE 6519
#define ID_NUMBER_ON 6500
#define ID_NUMBER_WIDTH_LABEL 7679
#define ID_NUMBER_HEIGHT_LABEL 7680
#define ID_NUMBER_WIDTH 1020
#define ID_NUMBER_HEIGHT 1021

// An integer number edit that records its hooks: the clock time and value of every
// OnValueChanged, the tracking calls, and a function run after every paint.
class CTestNumberEdit : public COrvIntegerNumberEdit
{
public:
  struct CChange
  {
    DWORD time;
    double value;
  };
  std::vector<CChange> m_changes;
  int m_beginTracking = 0, m_endTracking = 0;
  std::function<void(HWND)> m_afterPaint;

  void OnValueChanged() override { m_changes.push_back(CChange{WinClockNow(), GetValue()}); }
  void OnBeginTracking() override { ++m_beginTracking; }
  void OnEndTracking() override { ++m_endTracking; }

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// What an edit told the page: the registered message (code 0) or a WM_COMMAND notification,
// with the edit's value and the pending-operation record at that moment.
struct CPageNotification
{
  UINT message;
  int id;
  WORD code;
  double value;
  int op;
  double operand;
};

class CNumberPage : public CDialog
{
public:
  explicit CNumberPage(UINT templateId = IDD_NUMBER_PAGE) : CDialog(templateId) {}
  // The window goes before the members, whose messages it records.
  ~CNumberPage() override { DestroyWindow(); }
  COrvStaticTextBar m_title, m_widthLabel, m_heightLabel;
  CTestNumberEdit m_width, m_height;
  CButton m_on;
  std::vector<CPageNotification> m_log;
  // Called with every notification the page records, after recording it.
  std::function<void(const CPageNotification&)> m_onNotification;

  // Registered messages and WM_COMMAND notifications with `code` from control `id`.
  int Changed(int id) const;
  int Commands(int id, WORD code) const;

protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
