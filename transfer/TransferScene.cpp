/*
 * Keeps a triangulated copy of each source mesh beside an Embree scene built from the same
 * triangles, and answers ray queries against them. Meshes and the backface option go in first,
 * then Commit builds the scene, and only then may rays be cast. A hit names a mesh and a triangle
 * by number, and the surface, normal and filter code looks these up in the copies, so a copy's
 * faces must stay in step with the index buffer given to Embree. Rays that Embree would refuse are
 * sorted out beforehand and count as misses.
 */
#include "transfer/TransferScene.h"

#include "geometry/FiniteFaces.h"
#include "host/opennurbs/ON_TextureMapping.h"

#include <embree3/rtcore.h>

#include <dlfcn.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <tuple>
#include <utility>

// The Embree objects, released in reverse order.
struct CTransferScene::CEmbree
{
  // Null when the device could not be made. The scene is then null too, and AddMesh still keeps
  // its copies and the box.
  RTCDevice m_device = nullptr;
  RTCScene m_scene = nullptr;
  // Set once the scene is built: adding meshes asserts that it is false, casting rays that it is
  // true.
  bool m_bCommitted = false;

  ~CEmbree()
  {
    // The scene belongs to the device and goes first. Either may be null after a failed
    // construction.
    if (m_scene) rtcReleaseScene(m_scene);
    if (m_device) rtcReleaseDevice(m_device);
  }
};

namespace
{
// Embree asserts that every coordinate of a ray's origin and direction lies within about
// 1.844e18 (and that its distances are not NaN); ours stay below.
constexpr float kRayMaxCoordinate = 1e18f;

bool IsRayCoordinate(float value)
{
  return std::fabs(value) <= kRayMaxCoordinate; // false for NaN
}

// Whether Embree takes the ray origin + t direction for t in [near, far] (as floats).
bool IsValidRay(float ox, float oy, float oz, float dx, float dy, float dz, float near, float far)
{
  // `far` may be infinite, so only NaN is refused there; a NaN in another value fails its
  // comparison. The direction need not have unit length.
  return IsRayCoordinate(ox) && IsRayCoordinate(oy) && IsRayCoordinate(oz) && IsRayCoordinate(dx) &&
         IsRayCoordinate(dy) && IsRayCoordinate(dz) && near >= 0.0f && near <= kRayMaxCoordinate &&
         !std::isnan(far);
}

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
  // All bits set, so that no geometry is masked out for this ray.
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
  // A static local runs its initialiser once, even when several threads make their first scene
  // together.
  static const bool bPinned = []
  {
    Dl_info info;
    // dladdr finds the file that holds rtcNewDevice, and RTLD_NOLOAD reopens that loaded library
    // instead of loading another. A failure is tolerated: the scene works without the pin.
    if (dladdr(reinterpret_cast<void*>(&rtcNewDevice), &info) == 0 || !info.dli_fname) return false;
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
  }();
  (void)bPinned;
}

// To double before any subtraction, so that edges and cross products are not computed in float.
ON_3dPoint Widen(const ON_3fPoint& p)
{
  return {p.x, p.y, p.z};
}
} // namespace

CTransferScene::CTransferScene(const char* device_config) : m_embree(std::make_unique<CEmbree>())
{
  // Before the device is made, as that is what may start Embree's threads.
  KeepEmbreeLoaded();
  m_embree->m_device = rtcNewDevice(device_config);
  // A constructor has no error text to fill, so the failure is left for Commit to report.
  if (!m_embree->m_device) return;
  m_embree->m_scene = rtcNewScene(m_embree->m_device);
  // Robust: a ray through an edge or a vertex of the mesh hits one of its triangles.
  rtcSetSceneFlags(m_embree->m_scene, RTC_SCENE_FLAG_ROBUST);
}

// Defined here because deleting through the unique_ptr needs the complete CEmbree.
CTransferScene::~CTransferScene() = default;

int CTransferScene::AddMesh(const ON_Mesh& mesh, int owner)
{
  assert(!m_embree->m_bCommitted);
  // Faces with a corner that is not usable are left out whole, before quads are split.
  std::vector<bool> keep;
  const int left_out = static_cast<int>(FacesToKeep(mesh, kTransferMaxCoordinate, keep));
  // The mesh is appended even if no triangle of it remains, so mesh numbers follow the order of
  // the AddMesh calls.
  CSourceMesh& source = m_meshes.emplace_back(
      CSourceMesh{left_out > 0 ? MeshWithFaces(mesh, keep) : ON_Mesh(mesh), false, owner});
  ON_Mesh& copy = source.m_mesh;
  // Before the loop over the faces, which looks at three corners only.
  copy.ConvertQuadsToTriangles();
  ON_TextureMapping mapping;
  mapping.SetSurfaceParameterMapping();
  // Fills m_T from the surface parameters; SurfaceAt and TriangleShells use it as the UVs when it
  // has one entry per vertex.
  copy.SetTextureCoordinates(mapping, nullptr, false);
  // Only faces inside the vertex list reach the scene, so triangle numbers agree.
  const int vertices = copy.VertexCount();
  ON_SimpleArray<ON_MeshFace> faces;
  for (const ON_MeshFace& face : copy.m_F)
    if (face.vi[0] >= 0 && face.vi[1] >= 0 && face.vi[2] >= 0 && face.vi[0] < vertices &&
        face.vi[1] < vertices && face.vi[2] < vertices)
      faces.Append(face);
  copy.m_F = faces;
  // Stored face normals and cached values belong to the old face list, which may have been longer.
  copy.m_FN.Empty();
  copy.InvalidateCaches();
  // Without exactly one normal per vertex, indexing m_N by vertex would be wrong; the face normals
  // are used instead.
  source.m_bNormals = copy.m_N.Count() == vertices;

  std::vector<bool> usable(static_cast<std::size_t>(vertices));
  for (int i = 0; i < vertices; i++)
  {
    const ON_3dPoint q = Widen(copy.m_V[i]);
    // Stores the verdict for the buffer loop below and tests it at once. Unusable vertices stay
    // out of the box, while usable ones count even if no face refers to them.
    if (!(usable[static_cast<std::size_t>(i)] = IsUsableVertex(copy, i, kTransferMaxCoordinate))) continue;
    // The first usable vertex of all meshes starts the box, so it never includes an origin that no
    // mesh touches.
    if (m_bEmpty) m_min = m_max = q;
    m_min = {std::min(m_min.x, q.x), std::min(m_min.y, q.y), std::min(m_min.z, q.z)};
    m_max = {std::max(m_max.x, q.x), std::max(m_max.y, q.y), std::max(m_max.z, q.z)};
    m_bEmpty = false;
  }
  // The copy and the box are complete by now; such a mesh merely gets no geometry, and its number
  // stays taken.
  if (!m_embree->m_scene || vertices == 0 || copy.FaceCount() == 0) return left_out;

  RTCGeometry geometry = rtcNewGeometry(m_embree->m_device, RTC_GEOMETRY_TYPE_TRIANGLE);
  auto* positions = static_cast<float*>(rtcSetNewGeometryBuffer(
      geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), vertices));
  auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0,
                                                                 RTC_FORMAT_UINT3, 3 * sizeof(unsigned),
                                                                 static_cast<std::size_t>(copy.FaceCount())));
  // A null buffer means that Embree could not allocate it. The geometry is then not attached, and
  // the device keeps the error until it is read, as Commit does on its own thread.
  if (positions && indices)
  {
    // A vertex that is not usable (no face uses it now) is given to Embree as the origin.
    for (int i = 0; i < vertices; i++)
    {
      const bool bUsable = usable[static_cast<std::size_t>(i)];
      positions[3 * i] = bUsable ? copy.m_V[i].x : 0.0f;
      positions[3 * i + 1] = bUsable ? copy.m_V[i].y : 0.0f;
      positions[3 * i + 2] = bUsable ? copy.m_V[i].z : 0.0f;
    }
    // Face f of the copy becomes Embree's primitive f, which is why a hit's primID can index m_F
    // directly.
    for (int f = 0; f < copy.FaceCount(); f++)
      for (int k = 0; k < 3; k++)
        indices[3 * f + k] = static_cast<unsigned>(copy.m_F[f].vi[k]);
    rtcCommitGeometry(geometry);
    // The mesh's own index serves as geometry ID. Numbers chosen by Embree would shift after a
    // mesh without geometry: if mesh 0 has no triangles, mesh 1 must still report 1.
    rtcAttachGeometryByID(m_embree->m_scene, geometry, static_cast<unsigned>(m_meshes.size() - 1));
  }
  // Drops this function's reference; an attached geometry is kept alive by the scene.
  rtcReleaseGeometry(geometry);
  return left_out;
}
void CTransferScene::AllowBackfacePassing()
{
  // The flags take part in building the scene, so they must be set before Commit.
  assert(!m_embree->m_bCommitted);
  m_bBackfacePassing = true;
  // Setting the flags replaces the whole set, so the robust flag is repeated here.
  if (m_embree->m_scene)
    rtcSetSceneFlags(m_embree->m_scene, RTC_SCENE_FLAG_ROBUST | RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION);
}

namespace
{
// The context of rays that pass through faces met from behind: Embree's, then the scene.
struct CBackfaceContext
{
  // Must stay the first member: Embree passes the filter a pointer to this context, which
  // PassBackfaces casts back to the whole struct.
  RTCIntersectContext m_context;
  const void* m_scene;
};
} // namespace

void CTransferScene::PassBackfaces(const RTCFilterFunctionNArguments* args)
{
  const auto* scene =
      static_cast<const CTransferScene*>(reinterpret_cast<const CBackfaceContext*>(args->context)->m_scene);
  for (unsigned i = 0; i < args->N; i++)
  {
    // Lanes hold -1 when active and 0 when off; an inactive lane has no hit to look at.
    if (args->valid[i] != -1) continue;
    const ON_Mesh& mesh = scene->m_meshes[RTCHitN_geomID(args->hit, args->N, i)].m_mesh;
    const int* vi = mesh.m_F[static_cast<int>(RTCHitN_primID(args->hit, args->N, i))].vi;
    // The winding decides which side is the front, not the vertex normals. Only the sign is
    // needed, so the normal is not unitized.
    const ON_3dVector n = ON_CrossProduct(Widen(mesh.m_V[vi[1]]) - Widen(mesh.m_V[vi[0]]),
                                          Widen(mesh.m_V[vi[2]]) - Widen(mesh.m_V[vi[0]]));
    const ON_3dVector d(RTCRayN_dir_x(args->ray, args->N, i), RTCRayN_dir_y(args->ray, args->N, i),
                        RTCRayN_dir_z(args->ray, args->N, i));
    // Switching the lane off rejects this hit, and Embree searches on along the ray. With n = (0,
    // 0, 1), a ray going (0, 0, -1) gives -1 and keeps the hit, while (0, 0, 1) gives 1 and passes
    // through. A product of 0 keeps it.
    if (n * d > 0.0) args->valid[i] = 0;
  }
}

bool CTransferScene::Commit(std::string& error)
{
  // Tested first, since without a device there is no scene to commit.
  if (!m_embree->m_device)
  {
    error = "Embree could not make a device (the processor lacks SSE2, or the configuration is wrong)";
    return false;
  }
  rtcCommitScene(m_embree->m_scene);
  // Reading the error also clears it. It may stem from an earlier call on this thread, such as a
  // buffer that AddMesh could not get.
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

bool CTransferScene::Bounds(ON_3dPoint& min, ON_3dPoint& max) const
{
  // `min` and `max` stay untouched when no usable vertex was added.
  if (m_bEmpty) return false;
  min = m_min;
  max = m_max;
  return true;
}

CTransferHit CTransferScene::Intersect(const ON_3dPoint& origin, const ON_3dVector& direction, double near,
                                       double far) const
{
  // A packet of one, so that single rays get the same validity test and the same reading of hits.
  CTransferRays rays;
  rays.Add(origin, direction, far);
  CTransferHit hit;
  Intersect(rays, near, &hit);
  return hit;
}

namespace
{
// Fills `packet` with the rays of `rays` (t from `near`) and `valid` with the lanes Embree
// takes. Rays that Embree would refuse are never handed over: their lanes, and the lanes
// beyond the count, repeat the first ray it takes, switched off. False when it takes none.
bool FillPacket(const CTransferRays& rays, double near, RTCRay16& packet, int* valid)
{
  constexpr int kSize = CTransferRays::kSize;
  static_assert(kSize == 16, "the rays go to the ray caster as one packet of 16");
  const int count = rays.m_count;
  // Pairs of source and packet arrays, so that copying and filling are written once. The near
  // distance is missing here because all lanes share it.
  const std::pair<const float*, float*> arrays[] = {
      {rays.m_origin_x, packet.org_x},    {rays.m_origin_y, packet.org_y},
      {rays.m_origin_z, packet.org_z},    {rays.m_direction_x, packet.dir_x},
      {rays.m_direction_y, packet.dir_y}, {rays.m_direction_z, packet.dir_z},
      {rays.m_far, packet.tfar}};
  // The first accepted ray, whose values go into the idle lanes. With three rays of which ray 0 is
  // refused, `first` is 1, the mask is 0, -1, -1, 0, ... and lanes 0 and 3 to 15 repeat ray 1.
  int first = -1;
  for (int i = 0; i < count; i++)
  {
    valid[i] =
        IsValidRay(rays.m_origin_x[i], rays.m_origin_y[i], rays.m_origin_z[i], rays.m_direction_x[i],
                   rays.m_direction_y[i], rays.m_direction_z[i], static_cast<float>(near), rays.m_far[i])
            ? -1
            : 0;
    if (valid[i] && first < 0) first = i;
  }
  std::fill(valid + count, valid + kSize, 0);
  if (first < 0) return false;
  for (const auto& [from, to] : arrays)
  {
    std::copy_n(from, count, to);
    std::fill(to + count, to + kSize, from[first]);
    // Overwrites what copy_n brought in for refused rays, so that their values never reach Embree,
    // not even in a lane that is off.
    for (int i = 0; i < count; i++)
      if (!valid[i]) to[i] = from[first];
  }
  for (int i = 0; i < kSize; i++)
  {
    packet.tnear[i] = static_cast<float>(near);
    packet.time[i] = 0.0f;
    packet.mask[i] = 0xFFFFFFFFu;
    packet.id[i] = static_cast<unsigned>(i);
    packet.flags[i] = 0;
  }
  return true;
}
} // namespace

void CTransferScene::Intersect(const CTransferRays& rays, double near, CTransferHit* hits,
                               bool bFrontOnly) const
{
  constexpr int kSize = CTransferRays::kSize;
  const int count = rays.m_count;
  assert(m_embree->m_bCommitted && count >= 0 && count <= kSize);
  if (count == 0) return;
  CBackfaceContext front;
  // Resets the whole context, so the filter and the flags have to be set after it.
  rtcInitIntersectContext(&front.m_context);
  front.m_scene = this;
  RTCIntersectContext& context = front.m_context;
  assert(!bFrontOnly || m_bBackfacePassing);
  // The filter takes effect only in a scene committed with the context filter flag, which
  // AllowBackfacePassing sets.
  if (bFrontOnly && m_bBackfacePassing) context.filter = &CTransferScene::PassBackfaces;
  // A hint that the rays run close together; it affects speed, not which hits are found.
  context.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
  RTCRayHit16 packet;
  // Embree requires the mask of a 16-wide query to be aligned to 64 bytes.
  alignas(64) int valid[kSize];
  if (!FillPacket(rays, near, packet.ray, valid))
  {
    std::fill(hits, hits + count, CTransferHit());
    return;
  }
  for (int i = 0; i < kSize; i++)
  {
    // Embree writes a lane only when it finds a hit, so an ID that is still invalid afterwards
    // means a miss. This also makes misses of the lanes that are off.
    packet.hit.geomID[i] = RTC_INVALID_GEOMETRY_ID;
    packet.hit.instID[0][i] = RTC_INVALID_GEOMETRY_ID;
  }
  // A lone ray takes the single-ray query, and its result goes into lane 0 so that the loop below
  // serves both cases. FillPacket returned true, so this ray is valid.
  if (count == 1)
  {
    RTCRayHit single;
    single.ray = MakeRay(ON_3dPoint(rays.m_origin_x[0], rays.m_origin_y[0], rays.m_origin_z[0]),
                         ON_3dVector(rays.m_direction_x[0], rays.m_direction_y[0], rays.m_direction_z[0]),
                         near, rays.m_far[0]);
    single.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    single.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(m_embree->m_scene, &context, &single);
    packet.hit.geomID[0] = single.hit.geomID;
    packet.hit.primID[0] = single.hit.primID;
    packet.hit.u[0] = single.hit.u;
    packet.hit.v[0] = single.hit.v;
    packet.ray.tfar[0] = single.ray.tfar;
  }
  else
    rtcIntersect16(valid, m_embree->m_scene, &context, &packet);
  for (int i = 0; i < count; i++)
  {
    CTransferHit& hit = hits[i];
    hit = CTransferHit();
    if (packet.hit.geomID[i] == RTC_INVALID_GEOMETRY_ID) continue;
    hit.m_bHit = true;
    // Embree shortens tfar to the hit, measured in lengths of the direction vector; it is a
    // distance only if that vector has unit length.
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
  // Tested after the conversion to float, because those are the values Embree receives. A refused
  // ray counts as not occluded.
  if (!IsValidRay(ray.org_x, ray.org_y, ray.org_z, ray.dir_x, ray.dir_y, ray.dir_z, ray.tnear, ray.tfar))
    return false;
  rtcOccluded1(m_embree->m_scene, &context, &ray);
  // Embree reports an occluded ray by setting tfar to minus infinity. No filter is set here, so
  // faces met from behind occlude as well.
  return ray.tfar == -std::numeric_limits<float>::infinity();
}

void CTransferScene::Occluded(const CTransferRays& rays, double near, bool* occluded) const
{
  constexpr int kSize = CTransferRays::kSize;
  const int count = rays.m_count;
  assert(m_embree->m_bCommitted && count >= 0 && count <= kSize);
  // Filled before the early return, so that an empty packet or one without a valid ray leaves
  // every answer false.
  std::fill(occluded, occluded + count, false);
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  RTCRay16 packet;
  alignas(64) int valid[kSize];
  if (count == 0 || !FillPacket(rays, near, packet, valid)) return;
  rtcOccluded16(valid, m_embree->m_scene, &context, &packet);
  for (int i = 0; i < count; i++)
    occluded[i] = valid[i] && packet.tfar[i] == -std::numeric_limits<float>::infinity();
}

namespace
{
// The unit normal of triangle (p0, p1, p2), the zero vector for a degenerate one.
ON_3dVector FaceNormal(const ON_3dPoint& p0, const ON_3dPoint& p1, const ON_3dPoint& p2)
{
  ON_3dVector n = ON_CrossProduct(p1 - p0, p2 - p0);
  // Unitize fails for a triangle without area.
  if (!n.Unitize()) n = ON_3dVector(0, 0, 0);
  return n;
}
} // namespace

bool CTransferScene::VertexNormal(const CSourceMesh& source, const int* vi, const double w[3],
                                  ON_3dVector& normal)
{
  if (!source.m_bNormals) return false;
  ON_3dVector n(0, 0, 0);
  for (int k = 0; k < 3; k++)
    n = n + ON_3dVector(source.m_mesh.m_N[vi[k]]) * w[k];
  // Normals that cancel out, such as two opposite ones weighted 0.5 each, have no direction.
  // `normal` is then left alone and the caller falls back on the face normal.
  if (!n.Unitize()) return false;
  normal = n;
  return true;
}

CTransferSurface CTransferScene::SurfaceAt(const CTransferHit& hit) const
{
  assert(hit.m_bHit);
  const CSourceMesh& source = m_meshes[hit.m_mesh];
  const ON_Mesh& mesh = source.m_mesh;
  const int* vi = mesh.m_F[hit.m_triangle].vi;
  // Embree's u and v weigh the second and third corners, and the first gets the rest: u = 0.25 and
  // v = 0.5 give 0.25, 0.25 and 0.5.
  const double w[3] = {1.0 - hit.m_u - hit.m_v, hit.m_u, hit.m_v};
  CTransferSurface surface;
  const ON_3dPoint p0 = Widen(mesh.m_V[vi[0]]), p1 = Widen(mesh.m_V[vi[1]]), p2 = Widen(mesh.m_V[vi[2]]);
  // Taken from the corners rather than from origin + t direction, so that float rounding in t does
  // not lift the point off the triangle.
  surface.m_point = p0 + (p1 - p0) * w[1] + (p2 - p0) * w[2];
  surface.m_face_normal = FaceNormal(p0, p1, p2);
  if (!VertexNormal(source, vi, w, surface.m_normal)) surface.m_normal = surface.m_face_normal;
  surface.m_uvw = ON_3dPoint(0, 0, 0);
  // Without one texture coordinate per vertex the result keeps the zero set above.
  if (mesh.m_T.Count() == mesh.VertexCount())
    for (int k = 0; k < 3; k++)
    {
      surface.m_uvw.x += mesh.m_T[vi[k]].x * w[k];
      surface.m_uvw.y += mesh.m_T[vi[k]].y * w[k];
    }
  return surface;
}

void CTransferScene::NormalsAt(const CTransferHit* hits, const int* rays, int count,
                               ON_3dVector* normals) const
{
  for (int j = 0; j < count; j++)
  {
    // `rays` picks the hits, and the results are packed: with rays {2, 5}, normals[0] belongs to
    // hits[2] and normals[1] to hits[5]. Each picked ray must have hit something.
    const CTransferHit& hit = hits[rays[j]];
    assert(hit.m_bHit);
    const CSourceMesh& source = m_meshes[hit.m_mesh];
    const ON_Mesh& mesh = source.m_mesh;
    const int* vi = mesh.m_F[hit.m_triangle].vi;
    const double w[3] = {1.0 - hit.m_u - hit.m_v, hit.m_u, hit.m_v};
    // The same choice as SurfaceAt makes for its m_normal, without working out the point and the
    // UVs.
    if (!VertexNormal(source, vi, w, normals[j]))
      normals[j] = FaceNormal(Widen(mesh.m_V[vi[0]]), Widen(mesh.m_V[vi[1]]), Widen(mesh.m_V[vi[2]]));
  }
}

std::vector<int> CTransferScene::TriangleShells(int mesh) const
{
  const ON_Mesh& copy = m_meshes[static_cast<std::size_t>(mesh)].m_mesh;
  const bool bUv = copy.m_T.Count() == copy.VertexCount();
  // Corners weld by point and texture coordinate, so that vertices split only for their
  // normals stay in one shell and those split along a UV seam do not.
  std::map<std::tuple<float, float, float, float, float>, int> welded;
  std::vector<int> key(static_cast<std::size_t>(copy.VertexCount()));
  for (int i = 0; i < copy.VertexCount(); i++)
  {
    const ON_3fPoint& p = copy.m_V[i];
    const float u = bUv ? copy.m_T[i].x : 0.0f, v = bUv ? copy.m_T[i].y : 0.0f;
    // emplace leaves an existing entry alone, so equal corners get the number of the first one,
    // and new corners are numbered 0, 1, 2, ... without gaps. Equality is exact; there is no
    // tolerance.
    key[static_cast<std::size_t>(i)] =
        welded.emplace(std::tuple{p.x, p.y, p.z, u, v}, static_cast<int>(welded.size())).first->second;
  }
  // Union-find over the welded corners.
  std::vector<int> parent(welded.size());
  std::iota(parent.begin(), parent.end(), 0);
  const auto root = [&parent](int a)
  {
    // Each step points a node at its grandparent, which shortens the chains for later look-ups.
    while (parent[static_cast<std::size_t>(a)] != a)
      a = parent[static_cast<std::size_t>(a)] =
          parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(a)])];
    return a;
  };
  // Joins the second and third corners of each triangle to its first, so triangles that share even
  // a single welded corner end up in one shell.
  for (const ON_MeshFace& face : copy.m_F)
    for (int k = 1; k < 3; k++)
      parent[static_cast<std::size_t>(root(key[static_cast<std::size_t>(face.vi[k])]))] =
          root(key[static_cast<std::size_t>(face.vi[0])]);
  // Roots are arbitrary corner numbers, so shells are renumbered in the order their first triangle
  // appears: roots 7, 7, 3, 7 give 0, 0, 1, 0. The result has one entry per triangle of the copy,
  // so a hit's m_triangle can index it.
  std::vector<int> number(welded.size(), -1), shells;
  int next = 0;
  for (const ON_MeshFace& face : copy.m_F)
  {
    int& shell = number[static_cast<std::size_t>(root(key[static_cast<std::size_t>(face.vi[0])]))];
    if (shell < 0) shell = next++;
    shells.push_back(shell);
  }
  return shells;
}
