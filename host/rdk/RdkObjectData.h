#pragma once
// The rendering kit's data of one object: its rendering-kit material and its decals per
// renderer. A CRhinoObject owns one in m_rdk_data (null until made).

#include "host/opennurbs/ON_Uuid.h"
#include "host/rdk/CRhRdkDecal.h"
#include "host/rhino/CRhinoKitData.h"

#include <string>
#include <vector>

class CRhinoObject;

// The decals of one renderer, in the order the decal iterator gives them.
class CRhRdkRendererDecals
{
public:
  ON_UUID m_renderer_id;
  std::vector<CRhRdkDecal> m_decals;
};

class CRhRdkObjectData : public CRhinoObjectKitData
{
public:
  // The object's rendering-kit material; the nil id when it has none.
  ON_UUID m_material_id;

  // The decals of `renderer_id`, made (empty) when missing.
  std::vector<CRhRdkDecal>& Decals(const ON_UUID& renderer_id);
  // The decals of `renderer_id`; null when there is no list for it.
  const std::vector<CRhRdkDecal>* FindDecals(const ON_UUID& renderer_id) const;
  // Every renderer's list, in the order the lists were made.
  const std::vector<CRhRdkRendererDecals>& AllDecals() const { return m_decals; }

  // One line per decal for listings (UTF-8), each prefixed with its renderer's id when
  // that is not the host's own renderer.
  std::vector<std::string> DescribeDecals() const;

private:
  std::vector<CRhRdkRendererDecals> m_decals;
};

// The object's rendering-kit data, made on first use.
CRhRdkObjectData& RhRdkObjectData(CRhinoObject& object);
// The object's rendering-kit data; null until made.
const CRhRdkObjectData* RhRdkFindObjectData(const CRhinoObject& object);
