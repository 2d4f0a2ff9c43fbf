/*
 * Exercises commands, object picking and the user interface hooks, all of which meet in the one
 * application object that RhinoApp() returns. A command enters the command table when constructed
 * and leaves it when destroyed; running it hands it a document and makes that document active. A
 * pick is answered from the selection of the active document if that is enabled and fits the
 * limits, and otherwise by the installed user interface. Since the application keeps plain
 * pointers to the document and the interface, a test that installs its own has to take them out
 * again before they die.
 */
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoCommand.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoGetObject.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/IRhinoUserInterface.h"

#include <gtest/gtest.h>

namespace
{
// A command that picks one object and records what it saw.
class CPickOneCommand : public CRhinoCommand
{
public:
  // The base constructor has already run when m_name is set, and it is what registers the command,
  // so registration cannot rely on the name or the id. The name is kept as a pointer, so the text
  // must outlive the command, as a literal does.
  explicit CPickOneCommand(const wchar_t* name) : m_name(name) {}
  ON_UUID CommandUUID() override { return m_id; }
  const wchar_t* EnglishCommandName() override { return m_name; }
  result RunCommand(const CRhinoCommandContext& context) override
  {
    m_doc = &context.m_doc;
    CRhinoGetObject go;
    go.EnablePreSelect(true, true);
    go.SetCommandPrompt(L"Select object");
    // Any result other than a picked object ends the command as cancelled, with m_picked still
    // null.
    if (go.GetObjects(1, 1) != CRhinoGet::object) return cancel;
    m_picked = go.Object(0).Object();
    return success;
  }

  // Made once per object, so CommandUUID() keeps giving the same id and two commands of this class
  // never share one.
  const ON_UUID m_id = ON_CreateUuid();
  const wchar_t* m_name;
  CRhinoDoc* m_doc = nullptr;
  const CRhinoObject* m_picked = nullptr;
};

// Answers picks from a script and records the prompts.
class CScriptedUi : public CRhinoDefaultUserInterface
{
public:
  CRhinoGet::result PickObjects(CRhinoDoc&, const wchar_t* prompt, int min, int max,
                                ON_SimpleArray<const CRhinoObject*>& picked) override
  {
    m_prompts.push_back(prompt);
    m_min = min;
    m_max = max;
    // Objects are handed over only when the script says so; with a cancel result m_answer is
    // ignored. The limits are recorded but not applied to the answer.
    if (m_result == CRhinoGet::object) picked.Append(static_cast<int>(m_answer.size()), m_answer.data());
    return m_result;
  }

  CRhinoGet::result m_result = CRhinoGet::object;
  std::vector<const CRhinoObject*> m_answer;
  std::vector<std::wstring> m_prompts;
  // -1 means that nobody has asked yet.
  int m_min = -1, m_max = -1;
};

// Offers an active document with three unselected mesh objects and the scripted interface.
class Picking : public testing::Test
{
protected:
  Picking()
  {
    for (int i = 0; i < 3; i++)
    {
      ON_Mesh mesh;
      m_objects.push_back(m_doc.AddObject(CRhinoObject::CreateMeshObject(mesh)));
    }
    RhinoApp().SetActiveDoc(&m_doc);
    RhinoApp().SetUserInterface(&m_ui);
  }
  ~Picking() override
  {
    // The destructor body runs before the members are destroyed, so the application lets go of
    // m_ui and m_doc while they still exist.
    RhinoApp().SetUserInterface(nullptr);
    RhinoApp().SetActiveDoc(nullptr);
  }

  CRhinoDoc m_doc;
  std::vector<CRhinoObject*> m_objects;
  CScriptedUi m_ui;
};
} // namespace

TEST(CommandTable, RegistersFindsRunsAndUnregisters)
{
  CRhinoCommandTable& table = RhinoApp().CommandTable();
  // Counts are compared with this start value because the table is shared by the whole process and
  // may already hold other commands.
  const int before = table.CommandCount();
  CRhinoDoc doc;
  {
    CPickOneCommand command(L"PickOne");
    EXPECT_EQ(table.CommandCount(), before + 1);
    EXPECT_EQ(table.FindCommand(L"PickOne"), &command);
    EXPECT_EQ(table.FindCommand(L"pickone"), &command) << "names match without regard to case";
    EXPECT_EQ(table.FindCommand(command.m_id), &command);
    EXPECT_EQ(table.FindCommand(L"PickOn"), nullptr);
    EXPECT_STREQ(command.LocalCommandName(), L"PickOne");
    EXPECT_EQ(command.PlugIn(), nullptr);

    // The default user interface cancels the pick.
    const auto result = table.RunCommand(L"pickone", doc);
    // The optional separates two outcomes: it is empty when no command has the name, and otherwise
    // holds the command's own result, even if that is cancel.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, CRhinoCommand::cancel);
    EXPECT_EQ(command.m_doc, &doc);
    EXPECT_EQ(RhinoApp().ActiveDoc(), &doc) << "the command's document becomes the active one";
    EXPECT_FALSE(table.RunCommand(L"Unknown", doc).has_value());
  }
  EXPECT_EQ(table.CommandCount(), before);
  EXPECT_EQ(table.FindCommand(L"PickOne"), nullptr);
}

TEST_F(Picking, PreSelectedObjectsAreTakenWithoutAsking)
{
  m_doc.Select(m_objects[1]);
  CRhinoGetObject go;
  go.EnablePreSelect(true, true);
  EXPECT_EQ(go.GetObjects(1, 1), CRhinoGet::object);
  EXPECT_EQ(go.Result(), CRhinoGet::object);
  ASSERT_EQ(go.ObjectCount(), 1);
  EXPECT_EQ(go.Object(0).Object(), m_objects[1]);
  // An index past the end gives a reference without an object instead of an error.
  EXPECT_EQ(go.Object(1).Object(), nullptr);
  EXPECT_TRUE(m_ui.m_prompts.empty());
}

TEST_F(Picking, WithoutPreSelectOrWithTooManySelectedTheUserIsAsked)
{
  m_ui.m_answer = {m_objects[2]};
  // Something is selected, but this getter has not enabled pre-selection, so the selection must be
  // passed over.
  m_doc.Select(m_objects[0]);
  CRhinoGetObject plain;
  plain.SetCommandPrompt(L"Select object");
  EXPECT_EQ(plain.GetObjects(1, 1), CRhinoGet::object);
  EXPECT_EQ(plain.Object(0).Object(), m_objects[2]);
  ASSERT_EQ(m_ui.m_prompts.size(), 1u);
  EXPECT_EQ(m_ui.m_prompts[0], L"Select object");
  EXPECT_EQ(m_ui.m_min, 1);
  EXPECT_EQ(m_ui.m_max, 1);

  // Selecting adds to the selection, so objects 0 and 1 are now both selected.
  m_doc.Select(m_objects[1]);
  CRhinoGetObject pre;
  pre.EnablePreSelect(true, true);
  EXPECT_EQ(pre.GetObjects(1, 1), CRhinoGet::object);
  EXPECT_EQ(pre.Object(0).Object(), m_objects[2]) << "two selected objects do not fit (1, 1)";
  EXPECT_EQ(m_ui.m_prompts.size(), 2u);

  CRhinoGetObject many;
  many.EnablePreSelect(true, true);
  // The scripted answer holds one object, so a count of 2 can only come from the selection. It
  // also shows that the earlier prompts left the selection unchanged.
  EXPECT_EQ(many.GetObjects(1, 0), CRhinoGet::object);
  EXPECT_EQ(many.ObjectCount(), 2) << "max 0 takes any number";
}

TEST_F(Picking, CancelLeavesNothingPickedAndNoDocumentCancels)
{
  m_ui.m_result = CRhinoGet::cancel;
  // An answer is supplied on purpose, to show that a cancelled pick does not take it.
  m_ui.m_answer = {m_objects[0]};
  CRhinoGetObject go;
  EXPECT_EQ(go.GetObjects(1, 1), CRhinoGet::cancel);
  EXPECT_EQ(go.ObjectCount(), 0);

  RhinoApp().SetActiveDoc(nullptr);
  // The interface would now deliver an object, so the cancel that follows is due to the missing
  // document.
  m_ui.m_result = CRhinoGet::object;
  EXPECT_EQ(go.GetObjects(1, 1), CRhinoGet::cancel);
}

TEST_F(Picking, CommandRunsWithAScriptedPick)
{
  CPickOneCommand command(L"PickScripted");
  m_ui.m_answer = {m_objects[0]};
  // An empty optional is unequal to success, so this also fails if the command is not found.
  EXPECT_EQ(RhinoApp().CommandTable().RunCommand(L"PickScripted", m_doc), CRhinoCommand::success);
  EXPECT_EQ(command.m_picked, m_objects[0]);
}

TEST(App, ProgressIsForwardedAndTheDefaultInterfaceCancels)
{
  // All calls go into one string, so the comparison checks their order along with their arguments.
  struct CProgressUi : CRhinoDefaultUserInterface
  {
    void ProgressStart(int lower, int upper, const wchar_t* label) override
    {
      m_log += "start " + std::to_string(lower) + " " + std::to_string(upper) + (label ? " label" : "") + ";";
    }
    void ProgressPos(int pos) override { m_log += "pos " + std::to_string(pos) + ";"; }
    void ProgressEnd() override { m_log += "end;"; }
    std::string m_log;
  } ui;
  RhinoApp().SetUserInterface(&ui);
  RhinoApp().StatusBarProgressMeterStart(0, 10, L"Baking");
  RhinoApp().StatusBarProgressMeterPos(4);
  RhinoApp().StatusBarProgressMeterEnd();
  // Removing the interface brings back the default one, which the save prompt below then reaches.
  RhinoApp().SetUserInterface(nullptr);
  EXPECT_EQ(ui.m_log, "start 0 10 label;pos 4;end;");

  ON_wString path = L"keep.png";
  int w = 5, h = 6;
  CRhinoImageOptions options;
  // The default interface declines, and the proposed path must come back unchanged.
  EXPECT_FALSE(RhinoApp().UserInterface().PromptForSaveImage(path, w, h, options));
  EXPECT_EQ(path, ON_wString(L"keep.png"));
  EXPECT_EQ(RhinoApp().GetDefaultRenderApp(), uuidRhinoRenderApp);
  EXPECT_FALSE(ON_UuidIsNil(uuidRhinoRenderApp));
}
