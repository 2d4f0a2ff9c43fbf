/*
 * Keeps an object's decals in one list per renderer and reaches them through the object's
 * m_rdk_data slot. The accessors that return a reference create what they do not find, a list or
 * the whole data, while the Find functions return null and change nothing. Lists are matched by
 * renderer id, and Decals adds one only when the id has none.
 */
#include "host/rdk/RdkObjectData.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoObject.h"

#include <cassert>

std::vector<CRhRdkDecal>& CRhRdkObjectData::Decals(const ON_UUID& renderer_id)
{
  for (CRhRdkRendererDecals& list : m_decals)
    if (list.m_renderer_id == renderer_id) return list.m_decals;
  // Growing m_decals can move its elements, so a reference returned earlier for another renderer
  // must not be kept across this call.
  m_decals.push_back({renderer_id, {}});
  return m_decals.back().m_decals;
}

const std::vector<CRhRdkDecal>* CRhRdkObjectData::FindDecals(const ON_UUID& renderer_id) const
{
  for (const CRhRdkRendererDecals& list : m_decals)
    if (list.m_renderer_id == renderer_id) return &list.m_decals;
  return nullptr;
}

std::vector<std::string> CRhRdkObjectData::DescribeDecals() const
{
  std::vector<std::string> lines;
  for (const CRhRdkRendererDecals& list : m_decals)
  {
    const std::string prefix = list.m_renderer_id == uuidRhinoRenderApp
                                   ? ""
                                   : "renderer " + ON_UuidToString(list.m_renderer_id) + ": ";
    for (const CRhRdkDecal& decal : list.m_decals)
      lines.push_back(prefix + decal.Description());
  }
  return lines;
}

CRhRdkObjectData& RhRdkObjectData(CRhinoObject& object)
{
  if (!object.m_rdk_data) object.m_rdk_data = std::make_unique<CRhRdkObjectData>();
  return *const_cast<CRhRdkObjectData*>(RhRdkFindObjectData(object));
}

const CRhRdkObjectData* RhRdkFindObjectData(const CRhinoObject& object)
{
  // Only the kit fills the slot, always with its own class.
  assert(dynamic_cast<const CRhRdkObjectData*>(object.m_rdk_data.get()) == object.m_rdk_data.get());
  return static_cast<const CRhRdkObjectData*>(object.m_rdk_data.get());
}
