#pragma once
// Commands: a plug-in derives from CRhinoCommand; constructing a command registers it with
// the application's command table, destroying it unregisters it. The table finds and runs
// commands by their English names.

#include "host/opennurbs/ON_Uuid.h"
#include "host/opennurbs/ON_wString.h"

#include <optional>
#include <vector>

class CRhinoDoc;
class CRhinoPlugIn;

// What a command runs on. Borrowed for the run.
class CRhinoCommandContext
{
public:
  explicit CRhinoCommandContext(CRhinoDoc& doc) : m_doc(doc) {}
  CRhinoDoc& m_doc;
};

class CRhinoCommand
{
public:
  enum result
  {
    success = 0, // the command did its work
    cancel = 1,  // the user cancelled or picked nothing
    nothing = 2, // nothing to do
    failure = 3, // the work failed
  };

  // Registers the command with RhinoApp().CommandTable(). `pPlugIn` null means the
  // plug-in of the module being loaded, once the load has succeeded (else none). The id
  // and name cannot be asked in a base constructor, so names are checked for clashes when
  // a module's load completes (CRhinoPlugInManager::LoadPlugIn).
  CRhinoCommand(bool bTransparent = false, bool bDoNotRepeat = false, const CRhinoPlugIn* pPlugIn = nullptr,
                bool bTestCommand = false);
  virtual ~CRhinoCommand();
  CRhinoCommand(const CRhinoCommand&) = delete;
  CRhinoCommand& operator=(const CRhinoCommand&) = delete;

  virtual ON_UUID CommandUUID() = 0;
  virtual const wchar_t* EnglishCommandName() = 0;
  // The name shown to the user; the English name unless overridden.
  virtual const wchar_t* LocalCommandName() { return EnglishCommandName(); }
  virtual result RunCommand(const CRhinoCommandContext& context) = 0;

  // The plug-in that registered the command, or null.
  const CRhinoPlugIn* PlugIn() const { return m_plugin; }
  bool IsTransparent() const { return m_bTransparent; }
  bool DoNotRepeat() const { return m_bDoNotRepeat; }
  bool IsTestCommand() const { return m_bTestCommand; }

private:
  friend class CRhinoCommandTable;
  friend class CRhinoPlugInManager;
  const CRhinoPlugIn* m_plugin;
  bool m_bTransparent;
  bool m_bDoNotRepeat;
  bool m_bTestCommand;
};

class CRhinoCommandTable
{
public:
  // Registers `command` (borrowed until Remove). False for a null or already registered
  // command.
  bool Add(CRhinoCommand* command);
  // Unregisters; absent commands are ignored.
  void Remove(CRhinoCommand* command);

  int CommandCount() const { return static_cast<int>(m_commands.size()); }
  // In registration order; null outside 0..CommandCount()-1.
  CRhinoCommand* Command(int i) const;
  // By English name without regard to ASCII case, the first registered; null when unknown.
  CRhinoCommand* FindCommand(const wchar_t* english_name) const;
  CRhinoCommand* FindCommand(const ON_UUID& id) const;

  // Runs the named command on `doc`, which becomes the active document for the run (and
  // stays active). nullopt when no command has that name ("unknown command").
  std::optional<CRhinoCommand::result> RunCommand(const wchar_t* english_name, CRhinoDoc& doc);

private:
  std::vector<CRhinoCommand*> m_commands;
};
