#pragma once
// Small scenes for transfer bakes: built-in surfaces and hand-made meshes as objects of one
// document, which is active while the scene lives.

#include "host/opennurbs/ON_Mesh.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/RhinoBuiltInSurfaces.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class CTransferDoc
{
public:
  CTransferDoc() { RhinoApp().SetActiveDoc(&m_doc); }
  ~CTransferDoc() { RhinoApp().SetActiveDoc(nullptr); }
  CTransferDoc(const CTransferDoc&) = delete;
  CTransferDoc& operator=(const CTransferDoc&) = delete;

  const CRhinoObject* Add(const CRhinoGeometrySource& source)
  {
    return m_doc.AddObject(RhinoCreateBuiltInSurfaceObject(source));
  }
  const CRhinoObject* Add(ON_Mesh mesh)
  {
    return m_doc.AddObject(CRhinoObject::CreateMeshObject(std::move(mesh)));
  }

  CRhinoDoc m_doc;
};

// A plane of `width` x `height` at height z, lower-left corner at (x0, y0), split into
// segments; texture space [0, 1]^2 over it.
inline CRhinoGeometrySource Plane(double z = 0.0, double width = 1.0, double height = 1.0, int segments = 2,
                                  double x0 = 0.0, double y0 = 0.0)
{
  CRhinoGeometrySource plane;
  plane.m_kind = CRhinoGeometrySource::kind::plane;
  plane.m_origin = ON_3dPoint(x0, y0, z);
  plane.m_width = width;
  plane.m_height = height;
  plane.m_u_segments = plane.m_v_segments = segments;
  return plane;
}

// A grid mesh over [0, 1]^2 of nu x nv quads at height f(x) with normals n(x), and surface
// parameters equal to (x, y).
inline ON_Mesh HeightField(int nu, int nv, const std::function<double(double)>& f,
                           const std::function<ON_3dVector(double)>& n)
{
  ON_Mesh mesh;
  for (int j = 0; j <= nv; j++)
    for (int i = 0; i <= nu; i++)
    {
      const double x = double(i) / nu, y = double(j) / nv;
      mesh.AddVertex(ON_3fPoint(float(x), float(y), float(f(x))));
      const ON_3dVector normal = n(x);
      mesh.m_N.Append(ON_3fVector(float(normal.x), float(normal.y), float(normal.z)));
      mesh.m_S.Append(ON_2dPoint(x, y));
    }
  for (int j = 0; j < nv; j++)
    for (int i = 0; i < nu; i++)
    {
      const int a = j * (nu + 1) + i;
      mesh.AddQuad(a, a + 1, a + nu + 2, a + nu + 1);
    }
  return mesh;
}
