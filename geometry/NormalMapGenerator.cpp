#include "geometry/NormalMapGenerator.h"

#include "geometry/FaceGrid.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoObject.h"

namespace
{
float Encode(double component)
{
  return static_cast<float>(0.5 * component + 0.5);
}
} // namespace

CNormalMapGenerator::CNormalMapGenerator(int width, int height, const CRhinoObject* object)
    : m_width(width), m_height(height), m_object(object)
{
}

bool CNormalMapGenerator::Generate(const ON_wString& filename) const
{
  ON_SimpleArray<const ON_Mesh*> meshes;
  if (m_object) m_object->GetMeshes(ON::default_mesh, meshes);
  return Generate(meshes, filename);
}

bool CNormalMapGenerator::Generate(const ON_SimpleArray<const ON_Mesh*>& meshes,
                                   const ON_wString& filename) const
{
  if (meshes.Count() == 0) return false;

  ON_SimpleArray<CMesh*> grids;
  for (const ON_Mesh* mesh : meshes)
    if (mesh) grids.Append(NewTextureSpaceGrid(*mesh));

  CRhinoDib image(m_width, m_height, 24);
  // An image that could not be made would fail to write anyway; skip the loop.
  if (!image.IsEmpty()) DrawNormals(image, grids);
  for (CMesh* grid : grids)
    delete grid;

  return image.WriteToFile(filename) != 0;
}

void CNormalMapGenerator::DrawNormals(CRhinoDib& image, const ON_SimpleArray<CMesh*>& grids) const
{
  const float iw = 1.0f / static_cast<float>(m_width);
  const float ih = 1.0f / static_cast<float>(m_height);
  for (int y = 0; y < m_height; y++)
  {
    const CFace* last = nullptr;
    const float v = static_cast<float>(y) * ih;
    for (int x = 0; x < m_width; x++)
    {
      float red = 0.5f, green = 0.5f, blue = 0.5f;
      ON_2fVector st;
      const ON_2fPoint X(static_cast<float>(x) * iw, v);
      if (const CFace* face = FindTextureSpaceFace(grids, last, X, st))
      {
        const ON_3dVector n = face->Normal();
        red = Encode(n.x);
        green = Encode(n.y);
        blue = Encode(n.z);
        last = face;
      }
      image.SetPixel(x, y, red, green, blue, -1.0f);
    }
  }
}
