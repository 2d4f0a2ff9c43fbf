/*
 * Connects the options page's controls with CBakingSettings. DoDataExchange ties the members to
 * the template's controls, OnInitDialog fills them from the settings, and Apply writes them back.
 * In between, the check box only switches the size edits on and off.
 */
#include "ui/VelmoraOptionsDlg.h"

#include "host/win/CDataExchange.h"
#include "plugin/BakingSettings.h"
#include "ui/VelmoraResources.h"

namespace
{
// The step is what one arrow press adds; a typed size is not rounded to a multiple of it.
const int kMinimumSize = CBakingSettings::MinimumTextureSize,
          kMaximumSize = CBakingSettings::MaximumTextureSize, kSizeStep = 8;
const wchar_t kTitle[] = L"Velmora";
} // namespace

CVelmoraOptionsDlg::CVelmoraOptionsDlg(CWnd* parent) : CRhinoOptionsDialogPage(IDD_VELMORA_OPTIONS, parent) {}

void CVelmoraOptionsDlg::DoDataExchange(CDataExchange* dx)
{
  CRhinoOptionsDialogPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_VELMORA_TITLE, m_titleBar);
  DDX_Control(dx, IDC_VELMORA_WIDTH, m_widthEdit);
  DDX_Control(dx, IDC_VELMORA_HEIGHT, m_heightEdit);
  DDX_Control(dx, IDC_VELMORA_DISPLAY_BAKING, m_displayBakingCheck);
  DDX_Control(dx, IDC_VELMORA_WIDTH_LABEL, m_widthLabel);
  DDX_Control(dx, IDC_VELMORA_HEIGHT_LABEL, m_heightLabel);
}

BOOL CVelmoraOptionsDlg::OnInitDialog()
{
  CRhinoOptionsDialogPage::OnInitDialog();
  // The limits come before the values because SetInitialValue clamps to them.
  m_widthEdit.SetRange(kMinimumSize, kMaximumSize, kSizeStep, L"");
  m_heightEdit.SetRange(kMinimumSize, kMaximumSize, kSizeStep, L"");
  const CBakingSettings settings;
  m_widthEdit.SetInitialValue(settings.TextureWidth());
  m_heightEdit.SetInitialValue(settings.TextureHeight());
  m_displayBakingCheck.SendMessage(BM_SETCHECK, settings.IsDisplayBakingEnabled() ? 1 : 0);
  // BM_SETCHECK sends no BN_CLICKED, so OnCommand does not run and the edits are matched to the
  // box here.
  EnableSizeEdits();
  return TRUE;
}

const wchar_t* CVelmoraOptionsDlg::EnglishPageTitle()
{
  return kTitle;
}

const wchar_t* CVelmoraOptionsDlg::LocalPageTitle()
{
  return kTitle;
}

void CVelmoraOptionsDlg::Release()
{
  delete this;
}

BOOL CVelmoraOptionsDlg::Apply()
{
  CBakingSettings settings;
  // GetIntValue reads the edit's stored value, which typed text reaches on Enter or when the edit
  // loses focus.
  settings.SetTextureWidth(m_widthEdit.GetIntValue());
  settings.SetTextureHeight(m_heightEdit.GetIntValue());
  settings.SetDisplayBakingEnabled(m_displayBakingCheck.SendMessage(BM_GETCHECK) != 0);
  return TRUE;
}

int CVelmoraOptionsDlg::HostQuery(int)
{
  return 0;
}

const wchar_t* CVelmoraOptionsDlg::PageListTitle()
{
  return LocalPageTitle();
}

BOOL CVelmoraOptionsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) != IDC_VELMORA_DISPLAY_BAKING || HIWORD(wParam) != BN_CLICKED)
    return CRhinoOptionsDialogPage::OnCommand(wParam, lParam);
  EnableSizeEdits();
  return TRUE;
}

void CVelmoraOptionsDlg::EnableSizeEdits()
{
  const BOOL checked = m_displayBakingCheck.SendMessage(BM_GETCHECK) != 0;
  m_widthEdit.EnableWindow(checked);
  m_heightEdit.EnableWindow(checked);
}
