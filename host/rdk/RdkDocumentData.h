#pragma once
// The rendering kit's data of one document: its contents (materials and textures). A
// CRhinoDoc owns one in m_rdk_data (null until made). Includes the per-object data too.

#include "host/rdk/CRhRdkContent.h"
#include "host/rdk/RdkObjectData.h"
#include "host/rhino/CRhinoKitData.h"

#include <memory>
#include <string>
#include <vector>

class CRhinoDoc;

class CRhRdkDocumentData : public CRhinoDocKitData
{
public:
  // Takes ownership of `content` as a top-level content and returns it (borrowed); null
  // for a null content.
  CRhRdkContent* AddContent(std::unique_ptr<CRhRdkContent> content);
  int ContentCount() const { return static_cast<int>(m_contents.size()); }
  // The i-th top-level content in the order added; i in 0..ContentCount()-1.
  const CRhRdkContent& Content(int i) const { return *m_contents[i]; }

  // The content with `id`, top-level or a child at any depth; null when none.
  const CRhRdkContent* FindContent(const ON_UUID& id) const;

  // One line per content for listings (UTF-8): each top-level content's Description(),
  // then its children's, each indented by two spaces per level and led by its slot name
  // ("  bitmap-texture: checker ...").
  std::vector<std::string> DescribeContents() const;

private:
  std::vector<std::unique_ptr<CRhRdkContent>> m_contents;
};

// The document's rendering-kit data, made on first use.
CRhRdkDocumentData& RhRdkDocumentData(CRhinoDoc& doc);
// The document's rendering-kit data; null until made.
const CRhRdkDocumentData* RhRdkFindDocumentData(const CRhinoDoc& doc);
