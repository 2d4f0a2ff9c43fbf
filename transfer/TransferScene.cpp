/*
 * Turns source meshes into one Embree scene and answers ray queries against it. AddMesh stores a
 * triangulated copy of each mesh, grows the bounding box and attaches the triangles to the scene;
 * Commit then builds it, and rays may be traced only after that. Intersect yields mesh, triangle
 * and corner weights, which SurfaceAt looks up in the stored copies to get the point, normals and
 * texture coordinate. This rests on numbering: Embree's geometry and primitive numbers must equal
 * the indexes into m_meshes and m_F.
 */
#include "transfer/TransferScene.h"

#include "host/opennurbs/ON_TextureMapping.h"

#include <embree3/rtcore.h>

#include <dlfcn.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

// The Embree objects, released in reverse order.
struct CTransferScene::CEmbree
{
  // Both handles stay null when no device could be made, so the destructor tests each one before
  // releasing it.
  RTCDevice m_device = nullptr;
  RTCScene m_scene = nullptr;
  bool m_bCommitted = false;

  ~CEmbree()
  {
    if (m_scene) rtcReleaseScene(m_scene);
    if (m_device) rtcReleaseDevice(m_device);
  }
};

namespace
{
RTCRay MakeRay(const ON_3dPoint& origin, const ON_3dVector& direction, double near, double far)
{
  RTCRay ray;
  ray.org_x = static_cast<float>(origin.x);
  ray.org_y = static_cast<float>(origin.y);
  ray.org_z = static_cast<float>(origin.z);
  ray.tnear = static_cast<float>(near);
  ray.dir_x = static_cast<float>(direction.x);
  ray.dir_y = static_cast<float>(direction.y);
  ray.dir_z = static_cast<float>(direction.z);
  ray.time = 0.0f;
  ray.tfar = static_cast<float>(far);
  // With all mask bits set, the ray mask excludes no geometry.
  ray.mask = 0xFFFFFFFFu;
  ray.id = 0;
  ray.flags = 0;
  return ray;
}

// Embree's thread pool lives on after its devices are released, so its library must stay
// loaded as long as the process: unloaded with a plug-in module, its worker threads would
// run unmapped code. Pins it once (RTLD_NODELETE) the first time a scene is made.
void KeepEmbreeLoaded()
{
  static const bool bPinned = []
  {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&rtcNewDevice), &info) == 0 || !info.dli_fname) return false;
    // RTLD_NOLOAD only finds the library already in memory, and RTLD_NODELETE is added to its
    // flags; the handle is deliberately not closed.
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
  }();
  (void)bPinned;
}

ON_3dPoint Widen(const ON_3fPoint& p)
{
  return {p.x, p.y, p.z};
}
} // namespace

CTransferScene::CTransferScene(const char* device_config) : m_embree(std::make_unique<CEmbree>())
{
  KeepEmbreeLoaded();
  m_embree->m_device = rtcNewDevice(device_config);
  // Without a device the scene stays null too: AddMesh then only keeps its copies, and Commit
  // reports the failure.
  if (!m_embree->m_device) return;
  m_embree->m_scene = rtcNewScene(m_embree->m_device);
  // Robust: a ray through an edge or a vertex of the mesh hits one of its triangles.
  rtcSetSceneFlags(m_embree->m_scene, RTC_SCENE_FLAG_ROBUST);
}

// Defined here because unique_ptr needs the complete CEmbree to delete it, and the header only
// declares that type.
CTransferScene::~CTransferScene() = default;

void CTransferScene::AddMesh(const ON_Mesh& mesh, int owner)
{
  assert(!m_embree->m_bCommitted);
  CSourceMesh& source = m_meshes.emplace_back(CSourceMesh{ON_Mesh(mesh), false, owner});
  ON_Mesh& copy = source.m_mesh;
  copy.ConvertQuadsToTriangles();
  ON_TextureMapping mapping;
  mapping.SetSurfaceParameterMapping();
  copy.SetTextureCoordinates(mapping, nullptr, false);
  // Only faces inside the vertex list reach the scene, so triangle numbers agree.
  const int vertices = copy.VertexCount();
  ON_SimpleArray<ON_MeshFace> faces;
  for (const ON_MeshFace& face : copy.m_F)
    if (face.vi[0] >= 0 && face.vi[1] >= 0 && face.vi[2] >= 0 && face.vi[0] < vertices &&
        face.vi[1] < vertices && face.vi[2] < vertices)
      faces.Append(face);
  // The filtered list replaces the copy's own, so Embree's triangle f is m_F[f]. Face normals and
  // caches are dropped because they described the old list.
  copy.m_F = faces;
  copy.m_FN.Empty();
  copy.InvalidateCaches();
  // Vertex normals count only when there is exactly one per vertex; otherwise SurfaceAt keeps the
  // face normal.
  source.m_bNormals = copy.m_N.Count() == vertices;

  for (const ON_3fPoint& p : copy.m_V)
  {
    const ON_3dPoint q = Widen(p);
    // The first vertex sets both corners, so the initial m_min and m_max never enter a comparison.
    if (m_bEmpty) m_min = m_max = q;
    m_min = {std::min(m_min.x, q.x), std::min(m_min.y, q.y), std::min(m_min.z, q.z)};
    m_max = {std::max(m_max.x, q.x), std::max(m_max.y, q.y), std::max(m_max.z, q.z)};
    m_bEmpty = false;
  }
  // A mesh with nothing to trace still stays in m_meshes, so it keeps its index and owner.
  if (!m_embree->m_scene || vertices == 0 || copy.FaceCount() == 0) return;

  RTCGeometry geometry = rtcNewGeometry(m_embree->m_device, RTC_GEOMETRY_TYPE_TRIANGLE);
  auto* positions = static_cast<float*>(rtcSetNewGeometryBuffer(
      geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), vertices));
  auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0,
                                                                 RTC_FORMAT_UINT3, 3 * sizeof(unsigned),
                                                                 static_cast<std::size_t>(copy.FaceCount())));
  if (positions && indices)
  {
    for (int i = 0; i < vertices; i++)
    {
      positions[3 * i] = copy.m_V[i].x;
      positions[3 * i + 1] = copy.m_V[i].y;
      positions[3 * i + 2] = copy.m_V[i].z;
    }
    for (int f = 0; f < copy.FaceCount(); f++)
      for (int k = 0; k < 3; k++)
        indices[3 * f + k] = static_cast<unsigned>(copy.m_F[f].vi[k]);
    rtcCommitGeometry(geometry);
    // The copy was appended above, so size - 1 is its index: the third mesh gets geometry 2 even
    // if the first two had no faces.
    rtcAttachGeometryByID(m_embree->m_scene, geometry, static_cast<unsigned>(m_meshes.size() - 1));
  }
  // An attached geometry is kept alive by the scene's own reference; this gives up the local one.
  rtcReleaseGeometry(geometry);
}

bool CTransferScene::Commit(std::string& error)
{
  if (!m_embree->m_device)
  {
    error = "Embree could not make a device (the processor lacks SSE2, or the configuration is wrong)";
    return false;
  }
  rtcCommitScene(m_embree->m_scene);
  // Embree keeps the first error until it is asked for, so a failure while AddMesh filled buffers
  // on this thread also shows up here.
  if (rtcGetDeviceError(m_embree->m_device) != RTC_ERROR_NONE)
  {
    error = "Embree could not build the scene of the sources (out of memory?)";
    return false;
  }
  m_embree->m_bCommitted = true;
  return true;
}

double CTransferScene::Diagonal() const
{
  return m_bEmpty ? 0.0 : m_min.DistanceTo(m_max);
}

CTransferHit CTransferScene::Intersect(const ON_3dPoint& origin, const ON_3dVector& direction, double near,
                                       double far) const
{
  CTransferHit hit;
  Intersect(&origin, &direction, near, &far, &hit, 1);
  return hit;
}

void CTransferScene::Intersect(const ON_3dPoint* origins, const ON_3dVector* directions, double near,
                               const double* far, CTransferHit* hits, int count) const
{
  assert(m_embree->m_bCommitted && count >= 0 && count <= 16);
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  context.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
  RTCRayHit16 packet;
  // Embree requires the mask of a 16-ray packet to be aligned to 64 bytes.
  alignas(64) int valid[16];
  for (int i = 0; i < 16; i++)
  {
    // Lanes past count repeat ray 0 so that they hold defined numbers, and a valid entry of 0
    // switches them off: for 5 rays, lanes 0 to 4 get -1 and lanes 5 to 15 get 0.
    const int r = i < count ? i : 0;
    const RTCRay ray = MakeRay(origins[r], directions[r], near, far[r]);
    valid[i] = i < count ? -1 : 0;
    packet.ray.org_x[i] = ray.org_x;
    packet.ray.org_y[i] = ray.org_y;
    packet.ray.org_z[i] = ray.org_z;
    packet.ray.tnear[i] = ray.tnear;
    packet.ray.dir_x[i] = ray.dir_x;
    packet.ray.dir_y[i] = ray.dir_y;
    packet.ray.dir_z[i] = ray.dir_z;
    packet.ray.time[i] = 0.0f;
    packet.ray.tfar[i] = ray.tfar;
    packet.ray.mask[i] = ray.mask;
    packet.ray.id[i] = static_cast<unsigned>(i);
    packet.ray.flags[i] = 0;
    // Embree writes the hit fields only when it finds something, so a number still invalid
    // afterwards means a miss.
    packet.hit.geomID[i] = RTC_INVALID_GEOMETRY_ID;
    packet.hit.instID[0][i] = RTC_INVALID_GEOMETRY_ID;
  }
  if (count == 1)
  {
    RTCRayHit single;
    single.ray = MakeRay(origins[0], directions[0], near, far[0]);
    single.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    single.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(m_embree->m_scene, &context, &single);
    // Copied into lane 0 so that the loop below reads one layout, whichever call traced the ray.
    packet.hit.geomID[0] = single.hit.geomID;
    packet.hit.primID[0] = single.hit.primID;
    packet.hit.u[0] = single.hit.u;
    packet.hit.v[0] = single.hit.v;
    packet.ray.tfar[0] = single.ray.tfar;
  }
  else if (count > 1)
    rtcIntersect16(valid, m_embree->m_scene, &context, &packet);
  for (int i = 0; i < count; i++)
  {
    CTransferHit& hit = hits[i];
    // Resetting first keeps an old hit in a reused array from surviving a miss.
    hit = CTransferHit();
    if (packet.hit.geomID[i] == RTC_INVALID_GEOMETRY_ID) continue;
    hit.m_bHit = true;
    // Embree shortens tfar to the closest hit, which is a distance because the direction is a unit
    // vector.
    hit.m_t = packet.ray.tfar[i];
    hit.m_mesh = static_cast<int>(packet.hit.geomID[i]);
    hit.m_triangle = static_cast<int>(packet.hit.primID[i]);
    hit.m_u = packet.hit.u[i];
    hit.m_v = packet.hit.v[i];
  }
}

bool CTransferScene::Occluded(const ON_3dPoint& origin, const ON_3dVector& direction, double near,
                              double far) const
{
  assert(m_embree->m_bCommitted);
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  RTCRay ray = MakeRay(origin, direction, near, far);
  rtcOccluded1(m_embree->m_scene, &context, &ray);
  // Embree marks a blocked ray by setting tfar to minus infinity and leaves it alone otherwise.
  return ray.tfar == -std::numeric_limits<float>::infinity();
}

CTransferSurface CTransferScene::SurfaceAt(const CTransferHit& hit) const
{
  assert(hit.m_bHit);
  const CSourceMesh& source = m_meshes[hit.m_mesh];
  const ON_Mesh& mesh = source.m_mesh;
  const int* vi = mesh.m_F[hit.m_triangle].vi;
  // The weights sum to 1: u = 0.25 and v = 0.5 give corner 0 the remaining 0.25.
  const double w[3] = {1.0 - hit.m_u - hit.m_v, hit.m_u, hit.m_v};
  CTransferSurface surface;
  const ON_3dPoint p0 = Widen(mesh.m_V[vi[0]]), p1 = Widen(mesh.m_V[vi[1]]), p2 = Widen(mesh.m_V[vi[2]]);
  surface.m_point = p0 + (p1 - p0) * w[1] + (p2 - p0) * w[2];
  surface.m_face_normal = ON_CrossProduct(p1 - p0, p2 - p0);
  if (!surface.m_face_normal.Unitize()) surface.m_face_normal = ON_3dVector(0, 0, 0);
  surface.m_normal = surface.m_face_normal;
  if (source.m_bNormals)
  {
    ON_3dVector n(0, 0, 0);
    for (int k = 0; k < 3; k++)
      n = n + ON_3dVector(mesh.m_N[vi[k]]) * w[k];
    // Normals that cancel out cannot be unitized; the face normal set above then stays.
    if (n.Unitize()) surface.m_normal = n;
  }
  surface.m_uvw = ON_3dPoint(0, 0, 0);
  if (mesh.m_T.Count() == mesh.VertexCount())
    for (int k = 0; k < 3; k++)
    {
      surface.m_uvw.x += mesh.m_T[vi[k]].x * w[k];
      surface.m_uvw.y += mesh.m_T[vi[k]].y * w[k];
    }
  return surface;
}
