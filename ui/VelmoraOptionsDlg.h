#pragma once
// CVelmoraOptionsDlg: the plug-in's page in the host's document properties dialog, made from
// template 6520 of the plug-in module. It shows the display-baking settings (CBakingSettings)
// when its window is made and writes them back only when the host applies it: the flag from
// the "On" check box, the texture width and height from two number edits limited to 8..4096
// pixels in steps of 8. The check box enables and disables the edits; nothing else reacts
// to the controls. The page deletes itself when the host releases it.

#include "host/rhino/CRhinoOptionsDialogPage.h"
#include "host/win/CButton.h"
#include "ui/controls/OrvIntegerNumberEdit.h"
#include "ui/controls/OrvStaticTextBar.h"

class CVelmoraOptionsDlg : public CRhinoOptionsDialogPage
{
public:
  // `parent` (may be null) is borrowed.
  explicit CVelmoraOptionsDlg(CWnd* parent);

  // Limits the edits, shows the settings (a size outside 8..4096 shown clamped) and enables
  // the edits as the check box says. TRUE.
  BOOL OnInitDialog() override;
  // "Velmora", both.
  const wchar_t* EnglishPageTitle() override;
  const wchar_t* LocalPageTitle() override;
  // Deletes the page.
  void Release() override;
  // Writes the width, the height and the flag as shown, whether changed or not and whether
  // the edits are enabled or not. TRUE.
  BOOL Apply() override;
  // 0, whatever the argument.
  int HostQuery(int argument) override;
  // As LocalPageTitle.
  const wchar_t* PageListTitle() override;

protected:
  void DoDataExchange(CDataExchange* dx) override;
  // The check box's click; every other command goes to the base.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
  // Both edits enabled when the check box is checked, else both disabled.
  void EnableSizeEdits();

  COrvStaticTextBar m_titleBar;
  COrvStaticTextBar m_widthLabel;
  COrvStaticTextBar m_heightLabel;
  COrvIntegerNumberEdit m_widthEdit;
  COrvIntegerNumberEdit m_heightEdit;
  CButton m_displayBakingCheck;
};
