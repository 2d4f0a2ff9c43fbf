// velmora info DOC: what a document holds, as the host and its plug-ins read it.

#include "app/DocumentReport.h"
#include "app/ExitCode.h"
#include "app/HostSession.h"
#include "app/Program.h"
#include "app/RunReport.h"
#include "app/Verbs.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

namespace
{
int Info(const CProgram& program, const std::string& document)
{
  CHostSession session;
  std::string error;
  if (!session.LoadPlugIn(error) || !session.OpenDocument(document, error))
    return program.Fail(exit_bad_input, error);
  // With --json the facts go into the run's record, printed at the end.
  if (program.m_bJson)
  {
    if (program.m_report) program.m_report->m_facts = DocumentFacts(session.Document());
    return exit_success;
  }
  WriteDocumentReport(session.Document(), std::cout);
  return std::cout.flush() ? exit_success : program.Fail(exit_failed, "cannot write the report");
}
} // namespace

CVerbRunner DefineInfoVerb(CLI::App& verb)
{
  // Shared with the returned runner, because the parse fills the string after this function has
  // returned.
  auto document = std::make_shared<std::string>();
  verb.add_option("DOC", *document, "The document file")->required();
  return [document](const CProgram& program) { return Info(program, *document); };
}
