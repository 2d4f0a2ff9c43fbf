#include "sources/DecalColorFetcher.h"

#include "host/rdk/CRhRdkDecal.h"
#include "host/rdk/CRhRdkObjectDataAccess.h"
#include "host/rhino/CRhinoApp.h"

CRhRdkDecalColorFetcher::CRhRdkDecalColorFetcher(const CRhinoObject* object)
    : m_iterator(CRhRdkObjectDataAccess(object).NewDecalIterator(RhinoApp().GetDefaultRenderApp()))
{
}

CRhRdkDecalColorFetcher::~CRhRdkDecalColorFetcher()
{
  delete m_iterator;
}

bool CRhRdkDecalColorFetcher::FetchColor(const ON_3dPoint& point, const ON_3dVector& normal,
                                         const ON_3dPoint& uvw, CRhRdkColor& colour)
{
  if (m_bCounted && m_decal_count == 0) return true;
  if (!m_iterator) return false;

  m_iterator->Reset();
  CRhRdkColor acc(0, 0, 0, 0);
  for (const IRhRdkDecal* decal = m_iterator->Next(); decal; decal = m_iterator->Next())
  {
    if (!m_bCounted) m_decal_count++;
    CRhRdkColor dc(0, 0, 0, 0);
    ON_2dPoint uv;
    const ON_3dPoint& at = decal->Mapping() == IRhRdkDecal::texture_coordinates ? uvw : point;
    if (!decal->Color(at, normal, dc, uv)) continue;
    dc.SetAlpha(static_cast<float>(dc.FAlpha() * (1.0f - static_cast<float>(decal->Transparency()))));
    acc = RhRdkColorOver(acc, dc);
  }
  m_bCounted = true;
  colour = RhRdkColorOver(acc, colour);
  return true;
}
