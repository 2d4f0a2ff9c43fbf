// `velmora properties` run as a user runs it: the dialog's picture, OK and save off screen,
// its one-line errors, and, under a virtual display (Xvfb), the real window taking clicks on
// a spin button and typing.

#include "tests/app/ProgramRunner.h"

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
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using testing::HasSubstr;

// Runs the velmora program on small documents written to a temporary folder and checks its exit
// code, its output and the files it leaves. WriteDocument puts a settings record into a document
// and Record reads it back from a saved one, so a test compares records as text. The last test
// starts a virtual X server and the program as child processes, then sends pointer and key events
// through X functions loaded at run time. The program runs in another process, so DialogLayout
// first builds the same dialog in this one to learn where to click.
extern char** environ;

namespace
{
// The plug-in's key in a document's plugin_data; WriteDocument stores the record under it and
// Record searches for it.
const char* const velmora_id = "34ef4274-e82b-4dc1-b6ce-11642fe700a8";
// Settings records in base64: version 1, flag, width, height.
const char* const record_on_256_256 = "AQAAAAEAAQAAAAEAAA==";
const char* const record_on_5000_3 = "AQAAAAGIEwAAAwAAAA==";
const char* const record_on_272_100 = "AQAAAAEQAQAAZAAAAA==";

class PropertiesVerbTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folders.
    m_folder = fs::temp_directory_path() / ("velmora-properties-" + std::to_string(getpid()));
    fs::create_directories(m_folder);
  }
  void TearDown() override { fs::remove_all(m_folder); }

  // A document without objects whose record holds the plug-in's settings.
  std::string WriteDocument(const char* record_base64) const
  {
    // The nested braces after plugin_data make an array holding one object with the keys plugin
    // and data.
    const nlohmann::json doc = {{"format", "velmora"},
                                {"version", 1},
                                {"plugin_data", {{{"plugin", velmora_id}, {"data", record_base64}}}}};
    const std::string path = (m_folder / "doc.velmora").string();
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // the program is started on it.
    std::ofstream(path) << doc.dump(2);
    return path;
  }
  static std::string Record(const std::string& path)
  {
    std::ifstream in(path);
    // With exceptions turned off, a missing or malformed file gives a discarded value, so Record
    // returns an empty string and the caller's comparison fails with a readable message.
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded()) return "";
    for (const nlohmann::json& record : doc.value("plugin_data", nlohmann::json::array()))
      if (record.at("plugin") == velmora_id) return record.at("data");
    return "";
  }

  fs::path m_folder;
};

TEST_F(PropertiesVerbTest, WritesAPictureOfTheDialogShowingTheChosenPage)
{
  const std::string picture = (m_folder / "page.png").string();
  const CProgramRun run = RunVelmora(
      {"properties", WriteDocument(record_on_256_256), "--page", "Velmora", "--screenshot", picture});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_EQ(run.m_out, "wrote " + picture + "\n");
  CRhinoDib image;
  ASSERT_TRUE(image.ReadFromFile(ON_wString(picture.c_str()))) << image.LastError();
  // Only lower bounds are checked, so the test does not depend on the picture's exact size.
  EXPECT_GT(image.Width(), 500);
  EXPECT_GT(image.Height(), 300);
}

TEST_F(PropertiesVerbTest, SaveAfterOkWritesThePageAsShown)
{
  const std::string saved = (m_folder / "saved.velmora").string();
  // The page is asked for in lower case although its title is Velmora, so this also covers
  // matching a page name without regard to case.
  const CProgramRun run =
      RunVelmora({"properties", WriteDocument(record_on_5000_3), "--page", "velmora", "--save", saved});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_EQ(run.m_out, "saved " + saved + "\n");
  // A stored size outside the page's range reads as the default: the page shows 256 x 256.
  EXPECT_EQ(Record(saved), record_on_256_256);
}

TEST_F(PropertiesVerbTest, WithoutAPictureOrASaveListsThePages)
{
  const CProgramRun run = RunVelmora({"properties", WriteDocument(record_on_256_256)});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_EQ(run.m_out, "pages: Document, Velmora (showing Document)\n");
}

TEST_F(PropertiesVerbTest, RefusesWhatItCannotDoInOneLine)
{
  const std::string doc = WriteDocument(record_on_256_256);
  // Here exit code 2 goes with a request or document the program cannot use, and 3 with an output
  // file it cannot write. The emptied display variables make the window case fail in the same way
  // on a machine that has a screen.
  const struct
  {
    std::vector<std::string> args;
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
      {{"properties", (m_folder / "missing.velmora").string()}, {}, 2, "missing.velmora"},
      {{"properties", doc, "--screenshot", (m_folder / "no/such/folder/a.png").string()},
       {},
       3,
       "cannot write"},
  };
  for (const auto& c : cases)
  {
    const CProgramRun run = RunVelmora(c.args, c.env);
    EXPECT_EQ(run.m_exit_code, c.exit_code) << run.m_err;
    EXPECT_THAT(run.m_err, HasSubstr(c.message));
    // The message must be the whole error output, so a second line fails the case even when the
    // text matches.
    EXPECT_EQ(Lines(run.m_err).size(), 1u) << run.m_err;
  }
}

// The X library and its test extension, reached at run time (the test needs no X headers).
struct CXLibrary
{
  using Display = void;
  using Window = unsigned long;
  // dlsym returns untyped addresses, so nothing checks these signatures against the library; each
  // must match the C declaration of its X function, including the widths of Window, key symbols
  // and times.
  Display* (*OpenDisplay)(const char*);
  int (*CloseDisplay)(Display*);
  Window (*DefaultRootWindow)(Display*);
  int (*QueryTree)(Display*, Window, Window*, Window*, Window**, unsigned*);
  int (*Free)(void*);
  int (*GetGeometry)(Display*, Window, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);
  int (*TranslateCoordinates)(Display*, Window, Window, int, int, int*, int*, Window*);
  unsigned long (*StringToKeysym)(const char*);
  unsigned char (*KeysymToKeycode)(Display*, unsigned long);
  int (*Sync)(Display*, int);
  int (*FakeMotionEvent)(Display*, int, int, int, unsigned long);
  int (*FakeButtonEvent)(Display*, unsigned, int, unsigned long);
  int (*FakeKeyEvent)(Display*, unsigned, int, unsigned long);

  // Null when either library is missing.
  static std::optional<CXLibrary> Load()
  {
    // The libraries are not closed again after a successful load, because the function pointers
    // handed out stay valid only while they are loaded.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11 || !xtst) return std::nullopt;
    CXLibrary x;
    bool found = true;
    // Casts the symbol to the type of the member it is given. One missing symbol turns found false
    // for good, and Load then returns nothing rather than a partly filled table.
    auto bind = [&](void* lib, auto& function, const char* name)
    {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(lib, name));
      found = found && function;
    };
    bind(x11, x.OpenDisplay, "XOpenDisplay");
    bind(x11, x.CloseDisplay, "XCloseDisplay");
    bind(x11, x.DefaultRootWindow, "XDefaultRootWindow");
    bind(x11, x.QueryTree, "XQueryTree");
    bind(x11, x.Free, "XFree");
    bind(x11, x.GetGeometry, "XGetGeometry");
    bind(x11, x.TranslateCoordinates, "XTranslateCoordinates");
    bind(x11, x.StringToKeysym, "XStringToKeysym");
    bind(x11, x.KeysymToKeycode, "XKeysymToKeycode");
    bind(x11, x.Sync, "XSync");
    bind(xtst, x.FakeMotionEvent, "XTestFakeMotionEvent");
    bind(xtst, x.FakeButtonEvent, "XTestFakeButtonEvent");
    bind(xtst, x.FakeKeyEvent, "XTestFakeKeyEvent");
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
    // Both arrays only point into the caller's strings and end with a null pointer, as the spawn
    // call requires; they are needed no longer than this constructor.
    std::vector<char*> argv, envp;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
      envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order added: output is opened on the log first, and then
    // errors are made a copy of it, so both end up in one file.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (pass_fd >= 0) posix_spawn_file_actions_adddup2(&actions, pass_fd, 3);
    // Searches PATH when the name has no slash, as with Xvfb. After a failure the id is set to 0,
    // which Started, Wait and the destructor take as no child.
    if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~CChild()
  {
    // The guard matters: kill with an id of 0 would signal the test's own process group.
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    // Collects the killed process, which would otherwise remain as a zombie until the test program
    // ends.
    waitpid(m_pid, nullptr, 0);
  }
  bool Started() const { return m_pid > 0; }
  // The exit code once the program ended within `seconds`, else nothing.
  std::optional<int> Wait(int seconds)
  {
    // Polls ten times a second, so 60 seconds means 600 tries. It gives nothing at once if there
    // is no child.
    for (int i = 0; i < seconds * 10 && m_pid > 0; ++i)
    {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid)
      {
        // The process has been collected and its id may be reused, so it is forgotten here to keep
        // the destructor from killing a stranger.
        m_pid = 0;
        // A death by signal is reported as a shell does it: signal 9 gives 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
  }

private:
  pid_t m_pid = 0;
};

std::vector<std::string> Environment(const std::string& display)
{
  std::vector<std::string> env;
  // Drops an inherited DISPLAY so the list holds just the one appended below. Matching at position
  // 0 leaves names that merely end in DISPLAY, such as WAYLAND_DISPLAY, alone.
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
  env.push_back("DISPLAY=" + display);
  return env;
}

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
  SIZE dialog;
  RECT width_edit, height_edit, ok;
};
// Uses EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a value.
// If the document cannot be read, the layout stays all zero and the caller stops on its width.
CLayout DialogLayout(const std::string& document)
{
  CLayout layout{};
  std::string error;
  // Must come before the dialog is made, as the Velmora page comes from this plug-in.
  EXPECT_TRUE(RhinoApp().PlugIns().LoadPlugIn(VELMORA_BIN_DIR "/Velmora.rhp", error)) << error;
  std::unique_ptr<CRhinoDoc> doc = CRhinoDocumentFile::Read(document, error);
  if (doc)
  {
    CRhinoDocumentPropertiesDialog dialog(*doc);
    dialog.SetActivePage(dialog.FindPage(L"Velmora"));
    EXPECT_TRUE(dialog.CreateModeless());
    RECT frame;
    GetWindowRect(dialog.m_hWnd, &frame);
    layout.dialog = SIZE{frame.right - frame.left, frame.bottom - frame.top};
    // Subtracting the frame's corner turns screen positions into offsets within the dialog window,
    // which hold wherever the program's window appears.
    auto place = [&](HWND control)
    {
      RECT r;
      GetWindowRect(control, &r);
      return RECT{r.left - frame.left, r.top - frame.top, r.right - frame.left, r.bottom - frame.top};
    };
    HWND page = dialog.Page(dialog.ActivePage())->m_hWnd;
    layout.width_edit = place(GetDlgItem(page, 1020));
    layout.height_edit = place(GetDlgItem(page, 1021));
    layout.ok = place(GetDlgItem(dialog.m_hWnd, IDOK));
  }
  // Takes things down in reverse: the dialog ended with its block, then the document goes, then
  // the plug-in module, and last the windowing layer.
  doc.reset();
  RhinoApp().PlugIns().UnloadAll();
  WinResetForTests();
  return layout;
}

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
  // Declared before the velmora child and so destroyed after it: the program is ended before the
  // server it draws on.
  CChild server({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                Environment(""), (m_folder / "xvfb.log").string(), pipe_fds[1]);
  // With this copy open, the read below would never see the end of the pipe if the server died
  // without writing a number.
  close(pipe_fds[1]);
  ASSERT_TRUE(server.Started());
  std::string number;
  for (char ch = 0; read(pipe_fds[0], &ch, 1) == 1 && ch != '\n';)
    number += ch;
  close(pipe_fds[0]);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  const std::string display = ":" + number;
  CXLibrary::Display* d = x->OpenDisplay(display.c_str());
  ASSERT_TRUE(d) << "cannot connect to Xvfb on " << display;

  const std::string saved = (m_folder / "saved.velmora").string(), shot = (m_folder / "shot.png").string();
  CChild velmora({VELMORA_BIN_DIR "/velmora", "properties", doc, "--page", "Velmora", "--window", "--save",
                  saved, "--screenshot", shot},
                 Environment(display), (m_folder / "velmora.log").string());
  ASSERT_TRUE(velmora.Started());

  // The program's window: the top-level window of the dialog's size.
  const CXLibrary::Window root = x->DefaultRootWindow(d);
  std::optional<POINT> origin;
  // Looks up to 300 times with 100 ms between tries, so the program has about 30 seconds to show
  // its window.
  for (int i = 0; i < 300 && !origin; ++i)
  {
    CXLibrary::Window r = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (x->QueryTree(d, root, &r, &parent, &children, &count))
    {
      for (unsigned c = 0; c < count && !origin; ++c)
      {
        int wx = 0, wy = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        CXLibrary::Window child = 0;
        // The size identifies the window, so the layout made here must match the program's
        // exactly. Translating the window's own point 0, 0 then replaces wx and wy with its
        // position on the root, the origin for the clicks.
        if (x->GetGeometry(d, children[c], &r, &wx, &wy, &w, &h, &border, &depth) &&
            static_cast<int>(w) == layout.dialog.cx && static_cast<int>(h) == layout.dialog.cy &&
            x->TranslateCoordinates(d, children[c], root, 0, 0, &wx, &wy, &child))
          origin = POINT{wx, wy};
      }
      if (children) x->Free(children);
    }
    if (!origin) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(origin) << "no window of " << layout.dialog.cx << " x " << layout.dialog.cy;
  std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the first picture is shown

  auto pause = [&]
  {
    // XSync sends the queued event and waits until the server has handled it; the sleep then gives
    // the program time to react.
    x->Sync(d, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  };
  auto click = [&](int wx, int wy)
  {
    // Screen -1 means the one the pointer is on. The pointer moves before the button goes down, so
    // the press lands on the intended control.
    x->FakeMotionEvent(d, -1, origin->x + wx, origin->y + wy, 0);
    pause();
    x->FakeButtonEvent(d, 1, 1, 0);
    pause();
    x->FakeButtonEvent(d, 1, 0, 0);
    pause();
  };
  auto key = [&](const char* name)
  {
    const unsigned code = x->KeysymToKeycode(d, x->StringToKeysym(name));
    x->FakeKeyEvent(d, code, 1, 0);
    pause();
    x->FakeKeyEvent(d, code, 0, 0);
    pause();
  };
  // Twice the width's up button (the upper half of the 15 pixels at the edit's right edge).
  const RECT& w = layout.width_edit;
  // The record expected below has a width of 272, so the two clicks must add 8 each: 256, 264,
  // 272. The point 8 pixels in from the right edge is the middle of the 15-pixel button.
  for (int i = 0; i < 2; ++i)
    click(w.right - 8, w.top + (w.bottom - w.top) / 4);
  // 100 as the height, typed over its text.
  const RECT& h = layout.height_edit;
  click(h.left + 10, (h.top + h.bottom) / 2);
  // End puts the caret after the last digit wherever the click left it, and three backspaces
  // remove the three digits of 256.
  for (const char* name : {"End", "BackSpace", "BackSpace", "BackSpace", "1", "0", "0"})
    key(name);
  click((layout.ok.left + layout.ok.right) / 2, (layout.ok.top + layout.ok.bottom) / 2);

  const std::optional<int> code = velmora.Wait(60);
  x->CloseDisplay(d);
  // Read after the wait, so when the program has ended the log holds its whole output for the
  // messages below.
  std::ifstream log(m_folder / "velmora.log");
  const std::string output((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(code) << "the dialog did not close on OK: " << output;
  EXPECT_EQ(*code, 0) << output;
  EXPECT_EQ(Record(saved), record_on_272_100) << output;
  EXPECT_TRUE(fs::exists(shot));
}
} // namespace
