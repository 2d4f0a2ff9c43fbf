// `velmora properties` run as a user runs it: the dialog's picture, OK and save off screen,
// its one-line errors, and, under a virtual display (Xvfb), the real window taking clicks on
// a spin button and typing.

#include "tests/app/ProgramRunner.h"
#include "tests/support/TestFolder.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/CRhinoDocumentPropertiesDialog.h"
#include "host/rhino/CRhinoPlugInManager.h"
#include "host/win/windows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;
using testing::HasSubstr;

extern char** environ;

namespace
{
// Record() compares this as text, so a saved document must spell the id exactly this way.
const char* const velmora_id = "34ef4274-e82b-4dc1-b6ce-11642fe700a8";
// Settings records in base64: version 1, flag, width, height.
const char* const record_on_256_256 = "AQAAAAEAAQAAAAEAAA==";
const char* const record_on_5000_3 = "AQAAAAGIEwAAAwAAAA==";
const char* const record_on_272_100 = "AQAAAAEQAQAAZAAAAA==";

class PropertiesVerbTest : public testing::Test
{
protected:
  // A document without objects whose record holds the plug-in's settings.
  std::string WriteDocument(const char* record_base64) const
  {
    // The extra braces around the plug-in's two pairs make plugin_data an array holding one
    // object.
    const nlohmann::json doc = {{"format", "velmora"},
                                {"version", 1},
                                {"plugin_data", {{{"plugin", velmora_id}, {"data", record_base64}}}}};
    const std::string path = m_folder / "doc.velmora";
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is handed to the program.
    std::ofstream(path) << doc.dump(2);
    return path;
  }
  static std::string Record(const std::string& path)
  {
    std::ifstream in(path);
    // With exceptions off, a missing file or broken JSON gives a discarded value, so a failed save
    // shows up as a mismatch in the caller's comparison and does not end the test with a parse
    // error.
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded()) return "";
    for (const nlohmann::json& record : doc.value("plugin_data", nlohmann::json::array()))
      if (record.at("plugin") == velmora_id) return record.at("data");
    return "";
  }

  CTestFolder m_folder;
};

TEST_F(PropertiesVerbTest, WritesAPictureOfTheDialogShowingTheChosenPage)
{
  const std::string picture = m_folder / "page.png";
  const CProgramRun run = RunVelmora(
      {"properties", WriteDocument(record_on_256_256), "--page", "Velmora", "--screenshot", picture});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_EQ(run.m_out, "wrote " + picture + "\n");
  CRhinoDib image;
  ASSERT_TRUE(image.ReadFromFile(ON_wString(picture.c_str()))) << image.LastError();
  // Only lower bounds, so small changes to the dialog's layout do not break the test.
  EXPECT_GT(image.Width(), 500);
  EXPECT_GT(image.Height(), 300);
}

TEST_F(PropertiesVerbTest, SaveAfterOkWritesThePageAsShown)
{
  const std::string saved = m_folder / "saved.velmora";
  // The page is asked for in lower case here, which also checks that page names match regardless
  // of case.
  const CProgramRun run =
      RunVelmora({"properties", WriteDocument(record_on_5000_3), "--page", "velmora", "--save", saved});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_EQ(run.m_out, "saved " + saved + "\n");
  // A stored size outside the page's range reads as the default: the page shows 256 x 256.
  EXPECT_EQ(Record(saved), record_on_256_256);
}

TEST_F(PropertiesVerbTest, WithoutAPictureOrASaveListsThePages)
{
  // No --page is given, so the line also shows which page the dialog opens on.
  const CProgramRun run = RunVelmora({"properties", WriteDocument(record_on_256_256)});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_EQ(run.m_out, "pages: Document, Velmora (showing Document)\n");
}

TEST_F(PropertiesVerbTest, RefusesWhatItCannotDoInOneLine)
{
  const std::string doc = WriteDocument(record_on_256_256);
  const struct
  {
    std::vector<std::string> args;
    // RunVelmora removes a variable whose value is empty, so the --window case has no display to
    // find even when the tests run on a desktop.
    std::vector<std::pair<std::string, std::string>> env;
    int exit_code;
    const char* message;
  } cases[] = {
      {{"properties", doc, "--page", "Layers"},
       {},
       2,
       "no page named Layers in the dialog (pages: Document, Velmora)"},
      {{"properties", doc, "--window"},
       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
       2,
       "cannot open a window: no display"},
      {{"properties", m_folder / "missing.velmora"}, {}, 2, "missing.velmora"},
      {{"properties", doc, "--screenshot", m_folder / "no/such/folder/a.png"}, {}, 3, "cannot write"},
  };
  for (const auto& c : cases)
  {
    const CProgramRun run = RunVelmora(c.args, c.env);
    EXPECT_EQ(run.m_exit_code, c.exit_code) << run.m_err;
    EXPECT_THAT(run.m_err, HasSubstr(c.message));
    EXPECT_EQ(Lines(run.m_err).size(), 1u) << run.m_err;
  }
}

// The X library and its test extension, reached at run time (the test needs no X headers).
struct CXLibrary
{
  using Display = void;
  using Window = unsigned long;
  // These signatures are written by hand and bound through a cast, so the compiler cannot check
  // them against the libraries: a wrong parameter here goes unnoticed until the call. They stay
  // unset until Load() fills them.
  Display* (*OpenDisplay)(const char*);
  int (*CloseDisplay)(Display*);
  Window (*DefaultRootWindow)(Display*);
  int (*GetGeometry)(Display*, Window, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);
  int (*TranslateCoordinates)(Display*, Window, Window, int, int, int*, int*, Window*);
  unsigned long (*StringToKeysym)(const char*);
  unsigned char (*KeysymToKeycode)(Display*, unsigned long);
  int (*Sync)(Display*, int);
  int (*FakeMotionEvent)(Display*, int, int, int, unsigned long);
  int (*FakeButtonEvent)(Display*, unsigned, int, unsigned long);
  int (*FakeKeyEvent)(Display*, unsigned, int, unsigned long);
  int (*SelectInput)(Display*, Window, long);
  int (*ConnectionNumber)(Display*);
  int (*Pending)(Display*);
  int (*NextEvent)(Display*, void*);

  // An event: its type, and for a map notification the window mapped (XMapEvent's layout).
  union CEvent
  {
    // Xlib puts the type first in each event structure, so it can be read here before it is known
    // which structure applies.
    int type;
    struct
    {
      int type;
      unsigned long serial;
      int send_event;
      Display* display;
      // `event` is the window whose notifications were asked for, here the root, and `window` is
      // the one that was mapped.
      Window event, window;
    } map;
    // XNextEvent writes a whole XEvent, which Xlib pads to 24 longs. Without this member the union
    // would be smaller and the call would write past its end.
    long pad[24];
  };
  // Bit 19 of the mask that selects events. The 19 below is an event's type, and the two are
  // unrelated.
  static constexpr long kSubstructureNotifyMask = 1L << 19;
  static constexpr int kMapNotify = 19;

  // The next event of `d`, waiting until `deadline` at most; false when none came.
  bool WaitForEvent(Display* d, CEvent& event, std::chrono::steady_clock::time_point deadline) const
  {
    // Xlib may already have read events into its own queue, where poll() cannot see them, so the
    // queue is asked first. It is a loop because data on the connection need not amount to a
    // complete event.
    while (!Pending(d))
    {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd connection{ConnectionNumber(d), POLLIN, 0};
      // The time left is tested before poll() is called, because poll() takes a negative timeout
      // as "wait forever". A poll that times out or fails ends the wait as well.
      if (left.count() <= 0 || poll(&connection, 1, static_cast<int>(left.count())) <= 0) return false;
    }
    NextEvent(d, &event);
    return true;
  }

  // Null when either library is missing.
  static std::optional<CXLibrary> Load()
  {
    // The handles are not closed, because the function pointers bound below need both libraries to
    // stay loaded.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11 || !xtst) return std::nullopt;
    CXLibrary x;
    bool found = true;
    auto bind = [&](void* lib, auto& function, const char* name)
    {
      // `function` is a reference, so its type must lose the reference before it can be the target
      // of the cast from dlsym's void*.
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(lib, name));
      // One missing symbol keeps `found` false from then on, so Load() hands out either a full set
      // of functions or nothing.
      found = found && function;
    };
    bind(x11, x.OpenDisplay, "XOpenDisplay");
    bind(x11, x.CloseDisplay, "XCloseDisplay");
    bind(x11, x.DefaultRootWindow, "XDefaultRootWindow");
    bind(x11, x.GetGeometry, "XGetGeometry");
    bind(x11, x.TranslateCoordinates, "XTranslateCoordinates");
    bind(x11, x.StringToKeysym, "XStringToKeysym");
    bind(x11, x.KeysymToKeycode, "XKeysymToKeycode");
    bind(x11, x.Sync, "XSync");
    bind(xtst, x.FakeMotionEvent, "XTestFakeMotionEvent");
    bind(xtst, x.FakeButtonEvent, "XTestFakeButtonEvent");
    bind(xtst, x.FakeKeyEvent, "XTestFakeKeyEvent");
    bind(x11, x.SelectInput, "XSelectInput");
    bind(x11, x.ConnectionNumber, "XConnectionNumber");
    bind(x11, x.Pending, "XPending");
    bind(x11, x.NextEvent, "XNextEvent");
    return found ? std::optional<CXLibrary>(x) : std::nullopt;
  }
};

// A program started in the background, killed if it is still running at the end.
class CChild
{
public:
  // `pass_fd`, when not -1, becomes the program's file 3.
  CChild(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log,
         int pass_fd = -1)
  {
    // The pointers refer to the caller's strings, which live until the constructor returns. The
    // started program has its own copy by then.
    std::vector<char*> argv, envp;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
      envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must come after file 1 is opened. Sharing one open file keeps both streams in a single log
    // with one write position, where two separate opens would overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (pass_fd >= 0) posix_spawn_file_actions_adddup2(&actions, pass_fd, 3);
    // Looks a bare name such as "Xvfb" up on PATH and takes a name with a slash as a path. After a
    // failure the pid is set to 0, so that the destructor has nothing to kill.
    if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    // waitpid() has no timeout, but a pidfd can be polled with one, which Wait() relies on. If the
    // call fails m_pidfd is -1 and Started() returns false.
    if (m_pid > 0) m_pidfd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
  }
  ~CChild()
  {
    if (m_pidfd >= 0) close(m_pidfd);
    if (m_pid <= 0) return;
    // SIGKILL cannot be caught or ignored, so the wait after it ends, and it leaves no zombie
    // behind.
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  // Started, and watched for its end.
  bool Started() const { return m_pid > 0 && m_pidfd >= 0; }
  // The exit code once the program ended within `seconds`, else nothing.
  std::optional<int> Wait(int seconds)
  {
    pollfd ended{m_pidfd, POLLIN, 0};
    int status = 0;
    // The pidfd becomes readable when the program ends, so waitpid() is reached only when it need
    // not block. After a timeout m_pid is kept, and the destructor still kills the program.
    if (m_pid <= 0 || poll(&ended, 1, seconds * 1000) != 1 || waitpid(m_pid, &status, 0) != m_pid)
      return std::nullopt;
    // The pid has been reaped and the system may reuse it, so the destructor must not signal it.
    m_pid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

private:
  pid_t m_pid = 0;
  int m_pidfd = -1; // readable once the program ended
};

std::vector<std::string> Environment(const std::string& display)
{
  std::vector<std::string> env;
  // rfind() at position 0 matches only at the start, so just the old DISPLAY entry is dropped and
  // the new one is the only one in the list.
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
  env.push_back("DISPLAY=" + display);
  return env;
}

// Lets the test be skipped, not failed, on a machine without the program.
bool OnPath(const std::string& program)
{
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
  return false;
}

// Where the dialog's controls are, in pixels of its window: the same dialog made here off
// screen, with the module loaded as the program loads it.
struct CLayout
{
  // Stays 0 x 0 when the document cannot be read, which the caller checks before it uses the
  // rectangles.
  SIZE dialog;
  RECT width_edit, height_edit, ok;
};
CLayout DialogLayout(const std::string& document)
{
  CLayout layout{};
  std::string error;
  EXPECT_TRUE(RhinoApp().PlugIns().LoadPlugIn(VELMORA_BIN_DIR "/Velmora.rhp", error)) << error;
  std::unique_ptr<CRhinoDoc> doc = CRhinoDocumentFile::Read(document, error);
  if (doc)
  {
    CRhinoDocumentPropertiesDialog dialog(*doc);
    // Chosen before the windows are made, since the two edits are looked up below in the active
    // page's window.
    dialog.SetActivePage(dialog.FindPage(L"Velmora"));
    EXPECT_TRUE(dialog.CreateModeless());
    RECT frame;
    GetWindowRect(dialog.m_hWnd, &frame);
    layout.dialog = SIZE{frame.right - frame.left, frame.bottom - frame.top};
    // Turns screen coordinates into offsets from the dialog's corner: with the frame at 100 and a
    // control at 130, its left is 30. The offsets hold wherever the real window appears.
    auto place = [&](HWND control)
    {
      RECT r;
      GetWindowRect(control, &r);
      return RECT{r.left - frame.left, r.top - frame.top, r.right - frame.left, r.bottom - frame.top};
    };
    HWND page = dialog.Page(dialog.ActivePage())->m_hWnd;
    // 1020 and 1021 must stay the control ids of the page's width and height edits.
    layout.width_edit = place(GetDlgItem(page, 1020));
    layout.height_edit = place(GetDlgItem(page, 1021));
    layout.ok = place(GetDlgItem(dialog.m_hWnd, IDOK));
  }
  // Teardown runs from the inside out: the dialog went with its block, then the document, and only
  // then the module whose page the dialog showed. The window state is reset last.
  doc.reset();
  RhinoApp().PlugIns().UnloadAll();
  WinResetForTests();
  return layout;
}

// Measures the dialog in this process, starts Xvfb, asks to be told of new windows, and only then
// starts the program. It finds the program's window by size, sends mouse and key events through
// the XTest extension, and judges the result by the exit code and the saved record. A missing
// server or library skips the test.
TEST_F(PropertiesVerbTest, UnderAVirtualDisplayTheWindowTakesSpinButtonClicksAndTyping)
{
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/lib/setup.sh lists xvfb and xauth)";
  std::optional<CXLibrary> x = CXLibrary::Load();
  if (!x) GTEST_SKIP() << "libX11.so.6 or libXtst.so.6 is missing: nothing can send input to Xvfb";
  const std::string doc = WriteDocument(record_on_256_256);
  const CLayout layout = DialogLayout(doc);
  ASSERT_GT(layout.dialog.cx, 0);

  // The server picks a free display and writes its number to file 3.
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // The 3 after -displayfd is the file number that CChild gives to the pipe's writing end.
  CChild server({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                Environment(""), m_folder / "xvfb.log", pipe_fds[1]);
  // This process must give up its own writing end. Otherwise the read below would never see the
  // end of the pipe if the server died without writing a number.
  close(pipe_fds[1]);
  ASSERT_TRUE(server.Started());
  std::string number;
  // Reads up to the line break, or to the end of the pipe when the server has gone. This also
  // waits for startup, as the server writes the number once it accepts connections. "7" becomes
  // display ":7".
  for (char ch = 0; read(pipe_fds[0], &ch, 1) == 1 && ch != '\n';)
    number += ch;
  close(pipe_fds[0]);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  const std::string display = ":" + number;
  CXLibrary::Display* d = x->OpenDisplay(display.c_str());
  ASSERT_TRUE(d) << "cannot connect to Xvfb on " << display;
  // Told of every top-level window mapped from now on.
  const CXLibrary::Window root = x->DefaultRootWindow(d);
  // Done before the program starts, and the XSync below makes the server process it, so the window
  // cannot be mapped unnoticed.
  x->SelectInput(d, root, CXLibrary::kSubstructureNotifyMask);
  x->Sync(d, 0);

  const std::string saved = m_folder / "saved.velmora", shot = m_folder / "shot.png";
  // Declared after `server`, so it is destroyed first and the program is gone before its display
  // is.
  CChild velmora({VELMORA_BIN_DIR "/velmora", "properties", doc, "--page", "Velmora", "--window", "--save",
                  saved, "--screenshot", shot},
                 Environment(display), m_folder / "velmora.log");
  ASSERT_TRUE(velmora.Started());

  // The program's window: the first top-level window of the dialog's size to be mapped.
  // Input sent from then on waits in the program's queue until its dialog takes it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::optional<POINT> origin;
  // All rounds share one deadline, so a stream of other events cannot stretch the 30 seconds.
  for (CXLibrary::CEvent event{}; !origin && x->WaitForEvent(d, event, deadline);)
  {
    // The mask also brings other notices about top-level windows, such as their creation or a
    // move.
    if (event.type != CXLibrary::kMapNotify) continue;
    CXLibrary::Window r = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (x->GetGeometry(d, event.map.window, &r, &wx, &wy, &w, &h, &border, &depth) &&
        static_cast<int>(w) == layout.dialog.cx && static_cast<int>(h) == layout.dialog.cy &&
        x->TranslateCoordinates(d, event.map.window, root, 0, 0, &wx, &wy, &child))
      origin = POINT{wx, wy};
  }
  ASSERT_TRUE(origin) << "no window of " << layout.dialog.cx << " x " << layout.dialog.cy << " within 30 s";

  auto click = [&](int wx, int wy)
  {
    // Takes offsets within the dialog and adds the window's origin. Screen -1 means the one the
    // pointer is on. The button then goes down (1) and up (0), without delay.
    x->FakeMotionEvent(d, -1, origin->x + wx, origin->y + wy, 0);
    x->FakeButtonEvent(d, 1, 1, 0);
    x->FakeButtonEvent(d, 1, 0, 0);
  };
  auto key = [&](const char* name)
  {
    // XTest sends key codes, not characters, so the name is looked up in the server's keyboard
    // map. No shift is pressed, which suits the keys used here.
    const unsigned code = x->KeysymToKeycode(d, x->StringToKeysym(name));
    x->FakeKeyEvent(d, code, 1, 0);
    x->FakeKeyEvent(d, code, 0, 0);
  };
  // Twice the width's up button (the upper half of the 15 pixels at the edit's right edge).
  const RECT& w = layout.width_edit;
  for (int i = 0; i < 2; ++i)
    click(w.right - 8, w.top + (w.bottom - w.top) / 4);
  // 100 as the height, typed over its text.
  const RECT& h = layout.height_edit;
  // Gives the height edit the focus. 10 pixels from the left keeps clear of the spin button at the
  // right.
  click(h.left + 10, (h.top + h.bottom) / 2);
  // End puts the caret after the text wherever the click left it, and three BackSpaces remove the
  // three digits of 256.
  for (const char* name : {"End", "BackSpace", "BackSpace", "BackSpace", "1", "0", "0"})
    key(name);
  click((layout.ok.left + layout.ok.right) / 2, (layout.ok.top + layout.ok.bottom) / 2);
  // Pushes out the requests Xlib has buffered. Without it the last events could stay here while
  // the test waits for the program.
  x->Sync(d, 0);

  const std::optional<int> code = velmora.Wait(60);
  x->CloseDisplay(d);
  std::ifstream log(m_folder / "velmora.log");
  const std::string output((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(code) << "the dialog did not close on OK: " << output;
  EXPECT_EQ(*code, 0) << output;
  // Two clicks took the width from 256 to 272, so 8 each, and the typed 100 replaced the height.
  EXPECT_EQ(Record(saved), record_on_272_100) << output;
  EXPECT_TRUE(fs::exists(shot));
}
} // namespace
