#pragma once
// The basic material: four texture slots (bitmap, bump, transparency, environment), each
// with an on flag and the name of the child slot that holds its texture content.

#include "host/rdk/CRhRdkContent.h"

// One texture slot of a basic material.
class CRhRdkTextureSlot
{
public:
  bool m_bOn = false;
  // The child slot that holds this slot's texture ("bitmap-texture", ...); static text.
  const wchar_t* m_child_slot = L"";
};

class CRhRdkBasicMaterial : public CRhRdkContent
{
public:
  // The texture kinds, as TextureSlot numbers them.
  enum texture_kind : int
  {
    bitmap = 0,
    bump = 1,
    transparency = 2,
    environment = 3,
  };
  static constexpr int TextureKindCount = 4;

  // Every slot off, with its child slot name.
  CRhRdkBasicMaterial();

  ON_UUID TypeId() const override { return uuidBasicMaterialType; }
  const char* TypeName() const override { return "basic-material"; }
  const wchar_t* Kind() const override { return L"material"; }

  // The slot of `kind` (0..3); for any other kind a slot that is off and names no child.
  const CRhRdkTextureSlot& TextureSlot(int kind) const;
  void SetTextureSlotOn(int kind, bool bOn);

  // The child slot name of `kind` (0..3), null for any other kind.
  static const wchar_t* ChildSlotName(int kind);

  std::string Description() const override;

private:
  CRhRdkTextureSlot m_slots[TextureKindCount];
};
