#include "host/rhino/CRhinoDocumentSection.h"

#include <cassert>

namespace
{
// Made on first use: sections register from other files' static initializers.
std::vector<CRhinoDocumentSection>& Sections()
{
  static std::vector<CRhinoDocumentSection> sections;
  return sections;
}
} // namespace

void RhinoRegisterDocumentSection(CRhinoDocumentSection section)
{
  assert(section.m_document_key && section.m_read_document && section.m_write_document &&
         section.m_read_object && section.m_write_object);
  Sections().push_back(std::move(section));
}

const std::vector<CRhinoDocumentSection>& RhinoDocumentSections()
{
  return Sections();
}
