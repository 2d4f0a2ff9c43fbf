#pragma once
// Rendering-kit contents: materials and textures, each with an id, a type, a user name and
// named child slots that own one child content each. The document owns its top-level
// contents (host/rdk/RdkDocumentData.h); a content owns its children.

#include "host/opennurbs/ON_Uuid.h"
#include "host/opennurbs/ON_wString.h"

#include <memory>
#include <string>
#include <vector>

// The type id of CRhRdkBasicMaterial, compared by callers with CRhRdkContent::TypeId().
extern const ON_UUID uuidBasicMaterialType;

class CRhRdkContent
{
public:
  virtual ~CRhRdkContent();
  CRhRdkContent(const CRhRdkContent&) = delete;
  CRhRdkContent& operator=(const CRhRdkContent&) = delete;

  // The instance id; a new random id at construction, replaced by SetId when read.
  ON_UUID Id() const { return m_id; }
  void SetId(const ON_UUID& id) { m_id = id; }

  virtual ON_UUID TypeId() const = 0;
  // The type's name as documents write it ("basic-material", "checker", ...).
  virtual const char* TypeName() const = 0;
  // L"material" or L"texture".
  virtual const wchar_t* Kind() const = 0;
  // True when `kind` (may be null: false) names this content's kind.
  bool IsKind(const wchar_t* kind) const;

  const ON_wString& Name() const { return m_name; }
  void SetName(const ON_wString& name) { m_name = name; }

  // The child in the slot named `slot`; null for an empty or unknown slot or a null name.
  // Borrowed: the child lives as long as this content keeps it.
  const CRhRdkContent* ChildSlotContent(const wchar_t* slot) const;
  // Puts `child` into `slot`, replacing (and deleting) what was there; a null child
  // empties the slot. Returns the child now in the slot (borrowed) or null.
  CRhRdkContent* SetChild(const wchar_t* slot, std::unique_ptr<CRhRdkContent> child);
  // The filled child slots in the order they were first filled.
  int ChildCount() const { return static_cast<int>(m_children.size()); }
  const ON_wString& ChildSlotName(int index) const { return m_children[index].m_slot; }
  const CRhRdkContent& Child(int index) const { return *m_children[index].m_content; }

  // This content or the first of its descendants (depth first, in slot order) whose id is
  // `id`; null when none.
  const CRhRdkContent* FindInstance(const ON_UUID& id) const;

  // One line for listings: type, quoted name, id, then the type's own settings
  // ("checker \"Tiles\" 5d0c...: mapping channel 1, ..."). UTF-8.
  virtual std::string Description() const;

protected:
  CRhRdkContent();

private:
  struct CChild
  {
    ON_wString m_slot;
    std::unique_ptr<CRhRdkContent> m_content;
  };

  ON_UUID m_id;
  ON_wString m_name;
  std::vector<CChild> m_children;
};

// The content with `id` in the active document (top-level or a child at any depth); null
// when there is no active document, it has no rendering-kit data, or no content has that
// id. Borrowed from the document.
const CRhRdkContent* RhRdkFindContentInstance(const ON_UUID& id);
