#pragma once
// The host's warnings made on this thread while the object lives, collected in order
// (every one, repeats too) instead of going to the command history.

#include "host/rhino/CRhinoApp.h"

#include <string>
#include <vector>

class CCollectedWarnings : public IRhinoReportSink
{
public:
  CCollectedWarnings() : m_scope(this) {}

  void Warning(const std::string& text, const std::string&) override { m_warnings.push_back(text); }
  void ProgressStart(int, int) override {}
  void ProgressPos(int) override {}
  void ProgressEnd() override {}

  std::vector<std::string> m_warnings;

private:
  CRhinoReportScope m_scope;
};
