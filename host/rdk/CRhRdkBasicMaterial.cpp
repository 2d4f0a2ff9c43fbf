/*
 * Keeps an on flag and a child slot name for each texture kind. The constructor copies the names
 * from one static table, which also answers the static lookup, so both agree. Kinds out of range
 * are tolerated: reads give a neutral result and writes are ignored.
 */
#include "host/rdk/CRhRdkBasicMaterial.h"

namespace
{
// The child slot of each texture kind, in kind order.
const wchar_t* const kChildSlots[CRhRdkBasicMaterial::TextureKindCount] = {
    L"bitmap-texture",
    L"bump-texture",
    L"transparency-texture",
    L"environment-texture",
};

bool IsKindIndex(int kind)
{
  return kind >= 0 && kind < CRhRdkBasicMaterial::TextureKindCount;
}
} // namespace

CRhRdkBasicMaterial::CRhRdkBasicMaterial()
{
  for (int kind = 0; kind < TextureKindCount; kind++)
    m_slots[kind].m_child_slot = kChildSlots[kind];
}

const CRhRdkTextureSlot& CRhRdkBasicMaterial::TextureSlot(int kind) const
{
  // Static because the method returns a reference, which must stay valid after the call.
  static const CRhRdkTextureSlot none;
  return IsKindIndex(kind) ? m_slots[kind] : none;
}

void CRhRdkBasicMaterial::SetTextureSlotOn(int kind, bool bOn)
{
  if (IsKindIndex(kind)) m_slots[kind].m_bOn = bOn;
}

const wchar_t* CRhRdkBasicMaterial::ChildSlotName(int kind)
{
  return IsKindIndex(kind) ? kChildSlots[kind] : nullptr;
}

std::string CRhRdkBasicMaterial::Description() const
{
  std::string text = CRhRdkContent::Description() + ": slots on:";
  bool bAny = false;
  for (const CRhRdkTextureSlot& slot : m_slots)
  {
    if (!slot.m_bOn) continue;
    text += std::string(bAny ? ", " : " ") + ON_Utf8FromWide(slot.m_child_slot);
    bAny = true;
  }
  return bAny ? text : text + " none";
}
