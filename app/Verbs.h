#pragma once
// The program's verbs as one table: each row names a verb, says what it does and adds its
// arguments to its sub-command. A new verb is one row here and one Define function in its
// own file.

#include <functional>
#include <span>

namespace CLI
{
class App;
}
class CProgram;

// Runs a verb once the command line is parsed; returns the exit code (EExitCode).
using CVerbRunner = std::function<int(const CProgram& program)>;

struct CVerb
{
  const char* m_name;
  const char* m_summary;
  // Adds the verb's arguments to `verb`, bound to state that the returned runner keeps.
  CVerbRunner (*m_define)(CLI::App& verb);
};

// In the order the program's help lists them.
std::span<const CVerb> ProgramVerbs();

CVerbRunner DefineInfoVerb(CLI::App& verb);
CVerbRunner DefineRunVerb(CLI::App& verb);
CVerbRunner DefineBakeVerb(CLI::App& verb);
CVerbRunner DefineDemoVerb(CLI::App& verb);
CVerbRunner DefineNormalMapVerb(CLI::App& verb);
CVerbRunner DefineTransferVerb(CLI::App& verb);
CVerbRunner DefineBakeSetVerb(CLI::App& verb);
CVerbRunner DefineRenderVerb(CLI::App& verb);
CVerbRunner DefineExportVerb(CLI::App& verb);
CVerbRunner DefineLowPolyVerb(CLI::App& verb);
CVerbRunner DefinePropertiesVerb(CLI::App& verb);
CVerbRunner DefineImportVerb(CLI::App& verb);
