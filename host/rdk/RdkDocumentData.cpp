/*
 * Stores a document's top-level rendering contents, finds one by id and lists them as indented
 * text. Each content holds its children, so the search and the listing start from m_contents and
 * descend from there. The two free functions reach this data through the document's m_rdk_data
 * slot: one fills the slot when it is empty, the other only looks.
 */
#include "host/rdk/RdkDocumentData.h"

#include "host/rhino/CRhinoDoc.h"

#include <cassert>

namespace
{
// The content's line led by `slot` (empty for a top-level content), then its children's.
void Describe(const CRhRdkContent& content, int depth, const std::string& slot,
              std::vector<std::string>& lines)
{
  lines.push_back(std::string(2 * depth, ' ') + slot + content.Description());
  for (int i = 0; i < content.ChildCount(); i++)
    Describe(content.Child(i), depth + 1, content.ChildSlotName(i).ToUtf8() + ": ", lines);
}
} // namespace

CRhRdkContent* CRhRdkDocumentData::AddContent(std::unique_ptr<CRhRdkContent> content)
{
  if (!content) return nullptr;
  m_contents.push_back(std::move(content));
  // The pointer survives later additions: when the vector grows it moves the owning pointers, not
  // the contents.
  return m_contents.back().get();
}

const CRhRdkContent* CRhRdkDocumentData::FindContent(const ON_UUID& id) const
{
  for (const auto& content : m_contents)
    if (const CRhRdkContent* found = content->FindInstance(id)) return found;
  return nullptr;
}

std::vector<std::string> CRhRdkDocumentData::DescribeContents() const
{
  std::vector<std::string> lines;
  for (const auto& content : m_contents)
    Describe(*content, 0, "", lines);
  return lines;
}

CRhRdkDocumentData& RhRdkDocumentData(CRhinoDoc& doc)
{
  if (!doc.m_rdk_data) doc.m_rdk_data = std::make_unique<CRhRdkDocumentData>();
  return *const_cast<CRhRdkDocumentData*>(RhRdkFindDocumentData(doc));
}

const CRhRdkDocumentData* RhRdkFindDocumentData(const CRhinoDoc& doc)
{
  // Only the kit fills the slot, always with its own class.
  assert(dynamic_cast<const CRhRdkDocumentData*>(doc.m_rdk_data.get()) == doc.m_rdk_data.get());
  return static_cast<const CRhRdkDocumentData*>(doc.m_rdk_data.get());
}
