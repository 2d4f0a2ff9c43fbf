/*
 * Keeps commands findable for as long as they exist: the base constructor adds the object to the
 * application's table and then tells the plug-in manager, and the destructor undoes both in
 * reverse order. Lookups scan the table in registration order and call each command's virtual name
 * or id, so they need commands whose construction has finished. Running a command combines a
 * lookup by name with making the document active.
 */
#include "host/rhino/CRhinoCommand.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoPlugInManager.h"

#include <algorithm>

namespace
{
// ASCII-case-insensitive equality of command names.
bool SameName(const wchar_t* a, const wchar_t* b)
{
  // A null name matches nothing, not even another null.
  if (!a || !b) return false;
  auto lower = [](wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c; };
  for (; *a && *b; ++a, ++b)
    if (lower(*a) != lower(*b)) return false;
  // The loop stops at the shorter name's end; equality needs both to end there, so "Box" does not
  // match "BoxEdit".
  return *a == *b;
}
} // namespace

CRhinoCommand::CRhinoCommand(bool bTransparent, bool bDoNotRepeat, const CRhinoPlugIn* pPlugIn,
                             bool bTestCommand)
    : m_plugin(pPlugIn), m_bTransparent(bTransparent), m_bDoNotRepeat(bDoNotRepeat),
      m_bTestCommand(bTestCommand)
{
  RhinoApp().CommandTable().Add(this);
  RhinoApp().PlugIns().CommandConstructed(this);
}

CRhinoCommand::~CRhinoCommand()
{
  RhinoApp().PlugIns().CommandDestroyed(this);
  RhinoApp().CommandTable().Remove(this);
}

bool CRhinoCommandTable::Add(CRhinoCommand* command)
{
  if (!command || std::find(m_commands.begin(), m_commands.end(), command) != m_commands.end()) return false;
  m_commands.push_back(command);
  return true;
}

void CRhinoCommandTable::Remove(CRhinoCommand* command)
{
  std::erase(m_commands, command);
}

CRhinoCommand* CRhinoCommandTable::Command(int i) const
{
  return (i >= 0 && i < CommandCount()) ? m_commands[static_cast<std::size_t>(i)] : nullptr;
}

CRhinoCommand* CRhinoCommandTable::FindCommand(const wchar_t* english_name) const
{
  for (CRhinoCommand* command : m_commands)
    if (SameName(command->EnglishCommandName(), english_name)) return command;
  return nullptr;
}

CRhinoCommand* CRhinoCommandTable::FindCommand(const ON_UUID& id) const
{
  for (CRhinoCommand* command : m_commands)
    if (command->CommandUUID() == id) return command;
  return nullptr;
}

std::optional<CRhinoCommand::result> CRhinoCommandTable::RunCommand(const wchar_t* english_name,
                                                                    CRhinoDoc& doc)
{
  CRhinoCommand* command = FindCommand(english_name);
  if (!command) return std::nullopt;
  // Set before the run so that code asking for ActiveDoc() during it gets this document. An
  // unknown name has already returned, leaving the active document unchanged.
  RhinoApp().SetActiveDoc(&doc);
  return command->RunCommand(CRhinoCommandContext(doc));
}
