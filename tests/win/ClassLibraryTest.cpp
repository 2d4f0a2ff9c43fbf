// The window class library: CString, subclassing with the pre-subclass hook and default
// processing, window objects for foreign handles, object and window lifetimes, creation,
// dialogs from the current resource module with data exchange, module states of messages.

#include "tests/win/WinTestSupport.h"

#include "host/win/CButton.h"
#include "host/win/CDialog.h"
#include "host/win/CEdit.h"

namespace
{
using ClassLibraryTest = CWinTest;

TEST(CStringTest, TrimsReplacesSlicesAndFormats)
{
  // Trim has to remove both kinds of white space, the spaces in front and the space and tab at the
  // end.
  CString s(L"  1,5 \t");
  s.Trim();
  EXPECT_EQ(s, L"1,5");
  EXPECT_EQ(s.Replace(L',', L'.'), 1);
  EXPECT_EQ(s, L"1.5");
  EXPECT_EQ(s.Mid(1), L".5");
  // Requests beyond the text are cut to what is there: Left(10) of three characters gives all
  // three, Mid from 5 gives an empty string and GetAt(9) gives 0.
  EXPECT_EQ(s.Left(10), L"1.5");
  EXPECT_EQ(s.Right(1), L"5");
  EXPECT_EQ(s.Mid(5, 2), L"");
  EXPECT_EQ(s.GetAt(9), 0);
  CString f;
  f.Format(L"%d%ls", -12, L"px");
  EXPECT_EQ(f, L"-12px");
  CString r(L"a+=b+=");
  // Replace returns the number of replacements. The new text is shorter than the old one, so both
  // matches must be found although the string shrinks: "a+=b+=" becomes "a=b=".
  EXPECT_EQ(r.Replace(L"+=", L"="), 2);
  EXPECT_EQ(r, L"a=b=");
  EXPECT_EQ(r.Find(L"b"), 2);
  EXPECT_EQ(r.Find(L'x'), -1);
}

// A window object that records what it sees, and optionally makes default processing the
// plain default procedure in its pre-subclass hook.
class CProbe : public CWnd
{
public:
  bool m_plainDefault = false;
  WNDPROC m_procDuringHook = nullptr;
  std::vector<UINT> m_seen;
  int m_postNcDestroy = 0;

protected:
  // When the hook runs, m_hWnd is already set. Whatever window procedure it leaves in place
  // becomes the target of default processing, and this is how m_plainDefault cuts off the
  // control's own behaviour.
  void PreSubclassWindow() override
  {
    m_procDuringHook = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC));
    if (m_plainDefault) SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    // Messages are recorded on entry, before default processing. If handling one message sends
    // another, the nested one stands later in the list.
    m_seen.push_back(message);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  void PostNcDestroy() override { ++m_postNcDestroy; }
};

TEST_F(ClassLibraryTest, SubclassingRunsTheHookFirstAndDefaultsToThePreviousProcedure)
{
  HWND top = TopLevel(0, 0, 200, 100);
  HWND edit = Child(top, L"Edit", L"", 0, 0, 0, 100, 20);
  // The edit's answer is taken before subclassing and serves as the reference for both the
  // subclassed and the released state.
  const LRESULT editCode = SendMessageW(edit, WM_GETDLGCODE, 0, 0);
  CProbe probe;
  ASSERT_TRUE(probe.SubclassWindow(edit));
  EXPECT_EQ(CWnd::FromHandlePermanent(edit), &probe);
  EXPECT_NE(probe.m_procDuringHook, nullptr);
  EXPECT_EQ(SendMessageW(edit, WM_GETDLGCODE, 0, 0), editCode); // through the edit's own procedure
  EXPECT_EQ(probe.m_seen.back(), static_cast<UINT>(WM_GETDLGCODE));
  // The refused temporary object was never attached, so its end leaves the edit alone.
  EXPECT_FALSE(CProbe().SubclassWindow(edit)); // one object per window
  // Releasing the window restores its previous procedure and keeps the window, unlike the end of
  // an attached object, which destroys it.
  probe.UnsubclassWindow();
  EXPECT_EQ(CWnd::FromHandlePermanent(edit), nullptr);
  EXPECT_EQ(SendMessageW(edit, WM_GETDLGCODE, 0, 0), editCode);

  // A hook that installs the plain default procedure turns the edit into a bare window.
  CProbe bare;
  bare.m_plainDefault = true;
  ASSERT_TRUE(bare.SubclassWindow(edit));
  EXPECT_EQ(SendMessageW(edit, WM_GETDLGCODE, 0, 0), 0);
  SetFocus(edit);
  Type(L"12");
  // The edit's own code no longer receives the keystrokes, so nothing is inserted although the
  // window has the focus.
  EXPECT_EQ(GetWindowTextLengthW(edit), 0);
}

TEST_F(ClassLibraryTest, ForeignHandlesGetATemporaryObjectUntilTheirWindowGoes)
{
  HWND top = TopLevel(0, 0, 50, 50);
  CWnd* temp = CWnd::FromHandle(top);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->m_hWnd, top);
  // Repeated lookups return the same temporary object while the window lives, and the lookup for
  // permanent objects does not report it.
  EXPECT_EQ(CWnd::FromHandle(top), temp);
  EXPECT_EQ(CWnd::FromHandlePermanent(top), nullptr);
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
  DestroyWindow(top);
  // A stale handle must give null and not the old object, which would refer to a window that is
  // gone.
  EXPECT_EQ(CWnd::FromHandle(top), nullptr);
}

TEST_F(ClassLibraryTest, ObjectsAndWindowsEndTogether)
{
  HWND top = TopLevel(0, 0, 50, 50);
  HWND child = Child(top, L"VelmoraRecorder", L"", 0, 0, 0, 10, 10);
  {
    CProbe probe;
    probe.SubclassWindow(child);
  }
  EXPECT_FALSE(IsWindow(child)); // the object's end destroyed its window

  CProbe probe;
  probe.SubclassWindow(Child(top, L"VelmoraRecorder", L"", 0, 0, 0, 10, 10));
  // Destroying the parent takes the child with it, so the probe is detached without any call of
  // its own.
  DestroyWindow(top);
  EXPECT_EQ(probe.m_hWnd, nullptr); // the window's end detached the object
  EXPECT_EQ(probe.m_postNcDestroy, 1);
  // WM_NCDESTROY is the last message a window receives, so the object may be detached only after
  // handling it.
  EXPECT_EQ(probe.m_seen.back(), static_cast<UINT>(WM_NCDESTROY));
}

TEST_F(ClassLibraryTest, CreatedWindowsAreAttachedBeforeTheirFirstMessage)
{
  HWND top = TopLevel(0, 0, 200, 100);
  CProbe probe;
  ASSERT_TRUE(probe.CreateEx(0, L"Edit", L"x", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 20},
                             CWnd::FromHandle(top), 100));
  ASSERT_FALSE(probe.m_seen.empty());
  // This message is sent while the window is still being created. Attaching the object after
  // creation returns would miss it.
  EXPECT_EQ(probe.m_seen.front(), static_cast<UINT>(WM_NCCREATE));
  EXPECT_EQ(probe.GetDlgCtrlID(), 100);
  EXPECT_EQ(probe.GetParent()->m_hWnd, top);
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE, RECT{0, 30, 50, 50}, CWnd::FromHandle(top), 101));
  edit.SetWindowText(L"abcd");
  // The end position is exclusive: 1 to 3 selects "bc" in "abcd".
  edit.SetSel(1, 3);
  int start = 0, end = 0;
  edit.GetSel(start, end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 3);
}

// A dialog of template 100 (WinDialogTest.cpp) with two members attached by data exchange.
class CTestDialog : public CDialog
{
public:
  explicit CTestDialog(CWnd* parent) : CDialog(100, parent) {}
  CEdit m_edit;
  CButton m_check;
  // Zero leaves the extra exchange out. A number without a control in the template makes the
  // exchange fail on purpose.
  int m_missingId = 0;
  int m_initCalls = 0, m_clicks = 0;

protected:
  void DoDataExchange(CDataExchange* dx) override
  {
    DDX_Control(dx, 11, m_edit);
    DDX_Control(dx, 12, m_check);
    if (m_missingId) DDX_Control(dx, m_missingId, m_other);
  }
  BOOL OnInitDialog() override
  {
    ++m_initCalls;
    // The base class runs the data exchange that attaches the members, so m_edit and m_check have
    // no window before this call.
    return CDialog::OnInitDialog();
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    // The low word holds the control's id and the high word the notification code, so other
    // notifications of the check box are not counted.
    if (LOWORD(wParam) == 12 && HIWORD(wParam) == BN_CLICKED)
    {
      ++m_clicks;
      return TRUE;
    }
    // All other commands must reach the base class, including the IDOK that ends a modal dialog.
    return CDialog::OnCommand(wParam, lParam);
  }
  CWnd m_other;
};

TEST_F(ClassLibraryTest, DialogsComeFromTheCurrentResourceModuleAndAttachTheirMembers)
{
  HWND host = TopLevel(0, 0, 400, 300);
  CTestDialog dialog(CWnd::FromHandle(host));
  ASSERT_TRUE(dialog.Create(100));
  EXPECT_EQ(dialog.m_initCalls, 1);
  EXPECT_EQ(dialog.m_edit.m_hWnd, GetDlgItem(dialog.m_hWnd, 11));
  EXPECT_EQ(dialog.m_check.m_hWnd, GetDlgItem(dialog.m_hWnd, 12));
  ClickAt(dialog.m_check.m_hWnd, 5, 5);
  EXPECT_EQ(dialog.m_clicks, 1);
  EXPECT_EQ(dialog.m_check.GetCheck(), BST_CHECKED);
  EXPECT_TRUE(dialog.UpdateData(TRUE)); // attached members stay as they are
  dialog.m_missingId = 999;
  EXPECT_FALSE(dialog.UpdateData(TRUE));

  // Under a module state whose resources lack the template, no dialog is made.
  AFX_MODULE_STATE empty(nullptr);
  // The state stays in force to the end of the test. Locals end in reverse order, so the previous
  // state is back before `empty` is gone.
  AFX_MANAGE_STATE(&empty);
  CTestDialog other(nullptr);
  EXPECT_FALSE(other.Create(100));
}

TEST_F(ClassLibraryTest, ModalDialogsEndWithTheCommandThatClosedThem)
{
  HWND owner = TopLevel(0, 0, 400, 300);
  CTestDialog dialog(CWnd::FromHandle(owner));
  // DoModal does not return until the dialog closes, so the checks and the Enter key have to come
  // from a handler called inside its message loop.
  WinSetIdleHandler(
      [&]
      {
        EXPECT_FALSE(IsWindowEnabled(owner));
        EXPECT_NE(dialog.m_check.m_hWnd, nullptr);
        WinInputKey(VK_RETURN, true); // the dialog manager turns Enter into IDOK
        WinInputKey(VK_RETURN, false);
        return true;
      });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(dialog.m_initCalls, 1);
  EXPECT_TRUE(IsWindowEnabled(owner));
  // The handler refers to `dialog` and `owner`, which end with this test, so it must not stay
  // installed.
  WinSetIdleHandler(nullptr);
}

TEST_F(ClassLibraryTest, MessagesRunUnderTheModuleStateOfTheirAttachment)
{
  // A method of a local class cannot use the enclosing function's automatic variables, so this has
  // to be static.
  static AFX_MODULE_STATE* seen = nullptr;
  struct CStateProbe : CWnd
  {
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
      if (message == WM_USER) seen = AfxGetModuleState();
      return CWnd::WindowProc(message, wParam, lParam);
    }
  };
  // Declared before the probe and so destroyed after it: the messages sent while the probe's
  // window goes still run under this state.
  AFX_MODULE_STATE plugin(nullptr);
  HWND top = TopLevel(0, 0, 50, 50);
  CStateProbe probe;
  {
    AFX_MANAGE_STATE(&plugin);
    probe.SubclassWindow(top);
  }
  // The block above has ended and the earlier state is current again, so only the state remembered
  // at attachment can explain the result.
  SendMessageW(top, WM_USER, 0, 0);
  EXPECT_EQ(seen, &plugin);
  // The switch lasts for one message only. Afterwards the caller's state is back.
  EXPECT_NE(AfxGetModuleState(), &plugin);
}
} // namespace
