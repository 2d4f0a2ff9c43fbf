// velmora properties DOC [--page NAME] [--screenshot PATH] [--window] [--save [PATH]] [--force]: the
// host's document properties dialog for a document, with the pages of the loaded plug-in.
// Without --window the dialog is made off screen: --screenshot writes its picture, --save
// presses OK (which applies the pages) and writes the document. With --window it runs in a
// real window until the user closes it; --save then writes the document after OK.

#include "app/ExitCode.h"
#include "app/HostSession.h"
#include "app/IDialogWindow.h"
#include "app/OutputCheck.h"
#include "app/Program.h"
#include "app/Verbs.h"
#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentPropertiesDialog.h"
#include "host/win/windows.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The verb's options as parsed. CLI11 writes into these fields through references taken when the
// verb is defined, so the struct must keep its address until the verb has run.
struct CPropertiesArguments
{
  std::string m_document;
  std::string m_page;
  std::string m_screenshot;
  bool m_bWindow = false;
  std::string m_save_path;
  bool m_bForce = false;
  // Tells --save without a path from no --save at all: both leave m_save_path empty, so only the
  // option's count can decide whether to save.
  const CLI::Option* m_save_option = nullptr;
};

std::string PageTitles(CRhinoDocumentPropertiesDialog& dialog)
{
  std::string titles;
  for (int i = 0; i < dialog.PageCount(); ++i)
    titles += (i ? ", " : "") + ON_wString(dialog.Page(i)->EnglishPageTitle()).ToUtf8();
  return titles;
}

// Writes the picture as an image file (its extension gives the format); false with the reason.
bool WritePicture(const CWinPixels& pixels, const std::string& path, std::string& error)
{
  CRhinoDib image;
  if (!image.CreateDib(pixels.width, pixels.height))
  {
    error = "cannot write " + path + ": " + image.LastError();
    return false;
  }
  // Source rows hold three bytes a pixel with no padding: at a width of 200 a row is 600 bytes and
  // row 2 starts at byte 1200.
  const std::size_t row = static_cast<std::size_t>(pixels.width) * 3;
  // Rows are copied in reverse, because the two pictures count them from opposite ends: with a
  // height of 100, source row 0 goes to image row 99.
  for (int y = 0; y < pixels.height; ++y)
    std::copy_n(&pixels.rgb[static_cast<std::size_t>(y) * row], row, image.Row(pixels.height - 1 - y));
  if (image.WriteToFile(ON_wString(path.c_str()))) return true;
  error = image.LastError();
  return false;
}

// The dialog off screen: picture, then OK when saving. The exit code.
int RunHeadless(const CProgram& program, const CPropertiesArguments& args,
                CRhinoDocumentPropertiesDialog& dialog)
{
  if (!dialog.CreateModeless())
    return program.Fail(exit_failed, "cannot make the document properties dialog");
  // The picture must come before OK, since a dialog that accepts OK is no longer visible.
  if (!args.m_screenshot.empty())
  {
    CWinPixels pixels;
    std::string error;
    // Only WritePicture sets `error`, so if it is still empty here the window's pixels could not
    // be read, and the message is chosen by that.
    if (!WinReadWindowPixels(dialog.m_hWnd, pixels) || !WritePicture(pixels, args.m_screenshot, error))
      return program.Fail(exit_failed, error.empty() ? "cannot read the dialog's picture" : error);
    program.Say("wrote " + args.m_screenshot);
  }
  if (args.m_save_option->count() > 0)
  {
    // The message that a click on OK sends. SendMessage returns only after it was handled, so the
    // next line already sees the outcome.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // A dialog that is still visible did not accept OK. The failure code also keeps Run from
    // saving the document.
    if (::IsWindowVisible(dialog.m_hWnd)) return program.Fail(exit_failed, "a page refused to apply");
  }
  // With neither a picture nor a save asked for, the page titles are the result of the run.
  if (args.m_screenshot.empty() && args.m_save_option->count() == 0)
    program.Say("pages: " + PageTitles(dialog) + " (showing " +
                ON_wString(dialog.Page(dialog.ActivePage())->EnglishPageTitle()).ToUtf8() + ")");
  return exit_success;
}

// The dialog in a real window until the user closes it. The exit code.
int RunInWindow(const CProgram& program, const CPropertiesArguments& args,
                CRhinoDocumentPropertiesDialog& dialog, IDialogWindow& window)
{
  CWinPixels lastFrame;
  const INT_PTR result = window.Run(dialog, lastFrame);
  // Tested first, so that a failed window leaves no picture behind.
  if (result != IDOK && result != IDCANCEL) return program.Fail(exit_failed, "the dialog's window failed");
  // This comes before the test for cancelling: closing the dialog with Cancel still writes the
  // picture that was asked for.
  if (!args.m_screenshot.empty())
  {
    std::string error;
    if (lastFrame.width == 0 || !WritePicture(lastFrame, args.m_screenshot, error))
      return program.Fail(exit_failed, error.empty() ? "the dialog was never shown" : error);
    program.Say("wrote " + args.m_screenshot);
  }
  if (result == IDCANCEL) return program.Fail(exit_cancelled, "cancelled; nothing was applied");
  return exit_success;
}

// Opens the window, then the document, checks the outputs and only then makes the dialog. The
// document is written last, and only when the dialog part ended with exit_success and --save was
// given.
int Run(const CProgram& program, const CPropertiesArguments& args)
{
  std::unique_ptr<IDialogWindow> window;
  std::string error;
  // The window is opened before the plug-in and the document are loaded, so a run that cannot show
  // one ends early.
  if (args.m_bWindow && (!(window = MakeDialogWindow(error)) || !window->Open(error)))
    return program.Fail(exit_bad_input, error);

  CHostSession session;
  if (!session.LoadPlugIn(error) || !session.OpenDocument(args.m_document, error))
    return program.Fail(exit_bad_input, error);
  CRhinoDoc& doc = session.Document();
  const std::string path = args.m_save_path.empty() ? args.m_document : args.m_save_path;
  std::vector<CRunOutput> outputs;
  if (!args.m_screenshot.empty()) outputs.push_back({args.m_screenshot});
  if (args.m_save_option->count() > 0) outputs.push_back({path, true});
  int code = exit_success;
  // An empty text means that the outputs are accepted; otherwise `code` has been set to the exit
  // code that goes with the refusal.
  if (std::string refused = CheckRunOutputs(outputs, doc, args.m_bForce, code); !refused.empty())
    return program.Fail(code, refused);
  {
    // The inner block destroys the dialog before the document is saved; `code` carries the outcome
    // out of it.
    CRhinoDocumentPropertiesDialog dialog(doc);
    if (!args.m_page.empty())
    {
      const int page = dialog.FindPage(ON_wString(args.m_page.c_str()));
      if (page < 0)
        return program.Fail(exit_bad_input, "no page named " + args.m_page +
                                                " in the dialog (pages: " + PageTitles(dialog) + ")");
      dialog.SetActivePage(page);
    }
    code = args.m_bWindow ? RunInWindow(program, args, dialog, *window) : RunHeadless(program, args, dialog);
  }
  if (code != exit_success || args.m_save_option->count() == 0) return code;
  if (!session.SaveDocument(path, error)) return program.Fail(exit_failed, error);
  program.Say("saved " + path);
  return exit_success;
}
} // namespace

CVerbRunner DefinePropertiesVerb(CLI::App& verb)
{
  // Shared by the options bound below and the returned runner, so the fields outlive this function
  // for both parsing and running.
  auto args = std::make_shared<CPropertiesArguments>();
  verb.add_option("DOC", args->m_document, "The document file")->required();
  verb.add_option("--page", args->m_page, "The page shown first, by its title (default: the first page)")
      ->type_name("NAME");
  verb.add_option("--screenshot", args->m_screenshot,
                  "Write a picture of the dialog (.png, .jpg, .bmp, .tga); with --window, as last shown")
      ->type_name("PATH");
  verb.add_flag("--window", args->m_bWindow, "Show the dialog in a real window until it is closed");
  // Takes no value or one. A bare --save still counts as given and leaves the path empty, which
  // Run reads as saving over DOC.
  args->m_save_option =
      verb.add_option("--save", args->m_save_path, "After OK, write the document (to PATH, else over DOC)")
          ->expected(0, 1)
          ->type_name("[PATH]");
  verb.add_flag("--force", args->m_bForce, "With --save, replace a document file that is read-only");
  return [args](const CProgram& program) { return Run(program, *args); };
}
