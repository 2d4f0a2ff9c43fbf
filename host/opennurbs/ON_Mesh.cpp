/*
 * Holds a mesh's editing, face normals, texture coordinates and topology. Two results are kept
 * with the mesh: the topology, built when first asked for, and a tag that records which mapping
 * and transform made the texture coordinates. Edits of vertices or faces go through
 * InvalidateCaches, which drops both, so that stale results are not reused. Topology building
 * merges vertices at equal positions and then numbers the edges between them, using the same
 * first-seen hash table for both steps.
 */
#include "host/opennurbs/ON_Mesh.h"

#include "host/opennurbs/ON_CRC32.h"
#include "host/opennurbs/ON_TextureMapping.h"
#include "host/opennurbs/ON_Xform.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <utility>
#include <vector>

namespace
{
// The count goes in before the elements, so that moving an element from the end of one array to
// the start of the next changes the checksum. Elements are hashed as raw memory, so T must have no
// padding bytes.
template <class T> ON__UINT32 ArrayCRC(ON__UINT32 crc, const ON_SimpleArray<T>& a)
{
  const int count = a.Count();
  crc = ON_CRC32(crc, sizeof count, &count);
  return ON_CRC32(crc, sizeof(T) * a.UnsignedCount(), a.Array());
}

ON__UINT32 IntervalCRC(ON__UINT32 crc, const ON_Interval& i)
{
  return ON_CRC32(crc, sizeof i.m_t, i.m_t);
}

// Position key for merging vertices: the coordinates' bit patterns, with -0 read as +0
// so that equal positions have equal keys.
struct PositionKey
{
  ON__UINT32 bits[3] = {};
  PositionKey() = default;
  explicit PositionKey(const ON_3fPoint& p)
  {
    // Adding +0 turns -0 into +0 and leaves other numbers as they are. Matching is exact, without
    // a tolerance: positions that differ in the last bit stay apart.
    const float c[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
    for (int k = 0; k < 3; k++)
      bits[k] = std::bit_cast<ON__UINT32>(c[k]);
  }
  auto operator<=>(const PositionKey&) const = default;
};

// The corners of a face in order (3 for a triangle, 4 for a quad).
int CornerCount(const ON_MeshFace& f)
{
  return f.IsQuad() ? 4 : 3;
}

bool HasValidCorners(const ON_MeshFace& f, int vertex_count)
{
  for (int k = 0; k < CornerCount(f); k++)
    if (f.vi[k] < 0 || f.vi[k] >= vertex_count) return false;
  return true;
}

// The 64-bit finaliser of MurmurHash3: every input bit moves every output bit.
ON__UINT64 Mix(ON__UINT64 h)
{
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

ON__UINT64 HashOf(const PositionKey& key)
{
  // Two coordinates fill the 64 bits; the third is mixed on its own first, so that it does not
  // merely flip low bits of the second.
  return Mix((static_cast<ON__UINT64>(key.bits[0]) << 32 | key.bits[1]) ^ Mix(key.bits[2]));
}

ON__UINT64 HashOf(ON__UINT64 key)
{
  return Mix(key);
}

// Numbers keys 0, 1, 2 ... in the order they are first met: an open-addressing table that
// doubles when half full.
template <class Key> class CFirstSeenNumbers
{
public:
  explicit CFirstSeenNumbers(std::size_t expected) { Resize(expected); }

  // The number of `key`; a key not met before gets the next number and bAdded is set.
  int Number(const Key& key, bool& bAdded)
  {
    // The capacity is a power of two, so the mask acts as a modulo. A taken slot with another key
    // sends the search to the next one, wrapping at the end; an empty slot proves the key is new.
    std::size_t i = HashOf(key) & m_mask;
    while (m_numbers[i] >= 0)
    {
      if (m_keys[i] == key)
      {
        bAdded = false;
        return m_numbers[i];
      }
      i = (i + 1) & m_mask;
    }
    bAdded = true;
    const int number = m_count++;
    m_keys[i] = key;
    m_numbers[i] = number;
    // Growing here keeps empty slots in the table, without which the search above might not end.
    // With 16 slots the eighth key calls Resize(16), which needs 34 slots and so takes 64.
    if (2 * static_cast<std::size_t>(m_count) > m_mask) Resize(2 * static_cast<std::size_t>(m_count));
    return number;
  }

private:
  void Resize(std::size_t expected)
  {
    std::size_t capacity = 16;
    // Room for twice the expected keys and two more, so that up to `expected` keys cause no
    // further resize.
    while (capacity < 2 * expected + 2)
      capacity *= 2;
    std::vector<Key> keys(capacity);
    std::vector<int> numbers(capacity, -1);
    for (std::size_t k = 0; k < m_numbers.size(); k++)
    {
      if (m_numbers[k] < 0) continue;
      // Slots depend on the capacity, so keys are placed afresh; they are known to be distinct, so
      // an empty slot is all that is looked for. Their numbers stay the same.
      std::size_t i = HashOf(m_keys[k]) & (capacity - 1);
      while (numbers[i] >= 0)
        i = (i + 1) & (capacity - 1);
      keys[i] = m_keys[k];
      numbers[i] = m_numbers[k];
    }
    m_keys = std::move(keys);
    m_numbers = std::move(numbers);
    m_mask = capacity - 1;
  }

  std::vector<Key> m_keys;
  std::vector<int> m_numbers; // -1: an empty slot
  std::size_t m_mask = 0;
  int m_count = 0;
};
} // namespace

bool ON_2fPointArray::GetBBox(ON_2fPoint& min, ON_2fPoint& max) const
{
  // With no points, min and max are left as they were.
  if (Count() == 0) return false;
  min = max = (*this)[0];
  for (const ON_2fPoint& p : *this)
  {
    min.x = std::min(min.x, p.x);
    min.y = std::min(min.y, p.y);
    max.x = std::max(max.x, p.x);
    max.y = std::max(max.y, p.y);
  }
  return true;
}

ON_Mesh::ON_Mesh() = default;

ON_Mesh::ON_Mesh(const ON_Mesh& src) : ON_Object(src)
{
  *this = src;
}

ON_Mesh& ON_Mesh::operator=(const ON_Mesh& src)
{
  if (this == &src) return *this;
  m_V = src.m_V;
  m_F = src.m_F;
  m_FN = src.m_FN;
  m_N = src.m_N;
  m_T = src.m_T;
  m_S = src.m_S;
  for (int k = 0; k < 2; k++)
  {
    m_srf_domain[k] = src.m_srf_domain[k];
    m_packed_tex_domain[k] = src.m_packed_tex_domain[k];
  }
  // The texture coordinates travel with their tag; the topology points into its own
  // storage and is rebuilt on demand.
  m_topology.reset();
  m_Ttag_mapping_id = src.m_Ttag_mapping_id;
  m_Ttag_crc = src.m_Ttag_crc;
  m_Ttag_set = src.m_Ttag_set;
  return *this;
}

ON_Mesh::ON_Mesh(ON_Mesh&& src) noexcept : ON_Object(src)
{
  *this = std::move(src);
}

ON_Mesh& ON_Mesh::operator=(ON_Mesh&& src) noexcept
{
  // Moving onto itself would end in InvalidateCaches and lose the topology and the tag.
  if (this == &src) return *this;
  m_V = std::move(src.m_V);
  m_F = std::move(src.m_F);
  m_FN = std::move(src.m_FN);
  m_N = std::move(src.m_N);
  m_T = std::move(src.m_T);
  m_S = std::move(src.m_S);
  for (int k = 0; k < 2; k++)
  {
    m_srf_domain[k] = src.m_srf_domain[k];
    m_packed_tex_domain[k] = src.m_packed_tex_domain[k];
  }
  // The topology's vertex lists point into its own storage, which moves with it.
  m_topology = std::move(src.m_topology);
  m_Ttag_mapping_id = src.m_Ttag_mapping_id;
  m_Ttag_crc = src.m_Ttag_crc;
  m_Ttag_set = src.m_Ttag_set;
  // The source's arrays have been moved from, so its tag must not go on vouching for them.
  src.InvalidateCaches();
  return *this;
}

ON_Mesh::~ON_Mesh() = default;

// Covers positions, faces, surface parameters and the domains, but not normals or texture
// coordinates, so recomputing those leaves the checksum unchanged.
ON__UINT32 ON_Mesh::DataCRC(ON__UINT32 current_remainder) const
{
  ON__UINT32 crc = ArrayCRC(current_remainder, m_V);
  crc = ArrayCRC(crc, m_F);
  crc = ArrayCRC(crc, m_S);
  for (int k = 0; k < 2; k++)
    crc = IntervalCRC(crc, m_srf_domain[k]);
  for (int k = 0; k < 2; k++)
    crc = IntervalCRC(crc, m_packed_tex_domain[k]);
  return crc;
}

int ON_Mesh::QuadCount() const
{
  return static_cast<int>(
      std::count_if(m_F.begin(), m_F.end(), [](const ON_MeshFace& f) { return f.IsQuad(); }));
}

int ON_Mesh::TriangleCount() const
{
  return FaceCount() - QuadCount();
}

bool ON_Mesh::HasPackedTextureRegion() const
{
  for (const ON_Interval& i : m_packed_tex_domain)
    if (!i.IsIncreasing() || i.Min() < 0.0 || i.Max() > 1.0) return false;
  return true;
}

// Clearing the tag leaves m_T in place, but the next lazy SetTextureCoordinates evaluates again.
// Code that changes m_V or m_F directly must call this too.
void ON_Mesh::InvalidateCaches()
{
  m_topology.reset();
  m_Ttag_set = false;
}

int ON_Mesh::AddVertex(const ON_3fPoint& p)
{
  InvalidateCaches();
  m_V.Append(p);
  return m_V.Count() - 1;
}

int ON_Mesh::AddTriangle(int a, int b, int c)
{
  // A triangle is stored as four corners with the last one repeated.
  return AddQuad(a, b, c, c);
}

int ON_Mesh::AddQuad(int a, int b, int c, int d)
{
  const ON_MeshFace f{{a, b, c, d}};
  // Vertices must be added before the faces that use them. The test comes before InvalidateCaches,
  // so a refused face changes nothing.
  if (!HasValidCorners(f, VertexCount())) return -1;
  InvalidateCaches();
  m_F.Append(f);
  return m_F.Count() - 1;
}

bool ON_Mesh::ConvertQuadsToTriangles()
{
  if (m_F.Count() == 0) return false;
  const int quads = QuadCount();
  if (quads == 0) return true;
  // Normals are carried over when there is one per face.
  const bool keep_normals = m_FN.Count() == m_F.Count();
  ON_SimpleArray<ON_MeshFace> faces(m_F.Count() + quads);
  ON_SimpleArray<ON_3fVector> normals(keep_normals ? m_F.Count() + quads : 0);
  for (int i = 0; i < m_F.Count(); i++)
  {
    const ON_MeshFace& f = m_F[i];
    if (f.IsQuad())
    {
      // Splits along the diagonal from corner 0 to corner 2, keeping the winding. Later faces move
      // up: a quad at 0 and a triangle at 1 become triangles 0 and 1, with the old triangle at 2.
      faces.Append(ON_MeshFace{{f.vi[0], f.vi[1], f.vi[2], f.vi[2]}});
      faces.Append(ON_MeshFace{{f.vi[0], f.vi[2], f.vi[3], f.vi[3]}});
    }
    else
      faces.Append(f);
    if (keep_normals)
    {
      normals.Append(m_FN[i]);
      // Both halves take the quad's normal, so a quad that is not flat keeps its single shade.
      if (f.IsQuad()) normals.Append(m_FN[i]);
    }
  }
  m_F = faces;
  // Normals that did not match the faces cannot follow the split; they are dropped
  // rather than left to line up with the wrong faces.
  m_FN = normals;
  InvalidateCaches();
  return true;
}

bool ON_Mesh::ComputeFaceNormals()
{
  if (m_F.Count() == 0) return false;
  bool all_valid = true;
  m_FN.SetCount(0);
  m_FN.Reserve(m_F.Count());
  for (const ON_MeshFace& f : m_F)
  {
    all_valid = all_valid && HasValidCorners(f, VertexCount());
    // A face with bad corners still gets an entry, which keeps m_FN in step with m_F; the result
    // is then false. A face of no area does not make it false.
    m_FN.Append(FaceNormal(f));
  }
  InvalidateCaches();
  return all_valid;
}

ON_3fVector ON_Mesh::FaceNormal(const ON_MeshFace& f) const
{
  ON_3dVector n;
  if (HasValidCorners(f, VertexCount()))
  {
    // Differences and products are taken in double precision and rounded once, at the return. For
    // the unit square the diagonals (1, 1, 0) and (-1, 1, 0) give (0, 0, 2), which becomes (0, 0,
    // 1).
    const ON_3dPoint p[4] = {m_V[f.vi[0]], m_V[f.vi[1]], m_V[f.vi[2]], m_V[f.vi[3]]};
    // A quad's normal is the cross product of its diagonals.
    n = f.IsQuad() ? ON_CrossProduct(p[2] - p[0], p[3] - p[1]) : ON_CrossProduct(p[1] - p[0], p[2] - p[0]);
    if (!n.Unitize()) n = ON_3dVector();
  }
  return ON_3fVector(static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z));
}

namespace
{
// The tag of texture coordinates made by `mapping` under `mesh_xform`: the mapping's
// checksum with the transform.
ON__UINT32 TextureTagCRC(const ON_TextureMapping& mapping, const ON_Xform* mesh_xform)
{
  ON__UINT32 crc = mapping.DataCRC(0);
  const bool has_xform = mesh_xform != nullptr;
  // The flag tells no transform from a given one, so a null pointer and an identity matrix make
  // different tags.
  crc = ON_CRC32(crc, sizeof has_xform, &has_xform);
  if (mesh_xform) crc = ON_CRC32(crc, sizeof mesh_xform->m_xform, mesh_xform->m_xform);
  return crc;
}
} // namespace

bool ON_Mesh::HasTextureCoordinatesOf(const ON_TextureMapping& mapping, const ON_Xform* mesh_xform) const
{
  return m_Ttag_set && m_Ttag_mapping_id == mapping.m_mapping_id &&
         m_Ttag_crc == TextureTagCRC(mapping, mesh_xform) && HasTextureCoordinates();
}

bool ON_Mesh::SetTextureCoordinates(const ON_TextureMapping& mapping, const ON_Xform* mesh_xform, bool bLazy)
{
  if (bLazy && HasTextureCoordinatesOf(mapping, mesh_xform)) return true;
  // Evaluated into a local array, so a failure leaves the old coordinates and their tag together.
  ON_2fPointArray t;
  if (!EvaluateTextureCoordinates(mapping, mesh_xform, t)) return false;
  m_T = std::move(t);
  m_Ttag_mapping_id = mapping.m_mapping_id;
  m_Ttag_crc = TextureTagCRC(mapping, mesh_xform);
  m_Ttag_set = true;
  return true;
}

bool ON_Mesh::EvaluateTextureCoordinates(const ON_TextureMapping& mapping, const ON_Xform* mesh_xform,
                                         ON_2fPointArray& t) const
{
  const int n = VertexCount();
  if (n == 0) return false;
  ON_2fPointArray out;
  out.SetCount(n);
  if (mapping.m_type == ON_TextureMapping::srfp_mapping)
  {
    if (!HasSurfaceParameters()) return false;
    for (int i = 0; i < n; i++)
    {
      const ON_2dPoint& s = m_S[i];
      // Takes the parameter from the surface domain to the packed one: 2.5 in [0, 10] is 0.25,
      // which in [0.5, 1] lands at 0.625. The mesh transform plays no part in this branch.
      out[i] = ON_2fPoint(
          static_cast<float>(m_packed_tex_domain[0].ParameterAt(m_srf_domain[0].NormalizedParameterAt(s.x))),
          static_cast<float>(m_packed_tex_domain[1].ParameterAt(m_srf_domain[1].NormalizedParameterAt(s.y))));
    }
  }
  else
  {
    ON_Xform p_xform, n_xform;
    // Normals need a matrix of their own, because under uneven scaling the point matrix would tilt
    // them off the surface.
    if (mesh_xform) mesh_xform->GetMappingXforms(p_xform, n_xform);
    const bool has_normals = m_N.Count() == n;
    for (int i = 0; i < n; i++)
    {
      ON_3dPoint p = m_V[i];
      ON_3dVector normal = has_normals ? ON_3dVector(m_N[i]) : ON_3dVector();
      if (mesh_xform)
      {
        p = p_xform * p;
        normal = n_xform * normal;
      }
      ON_3dPoint uvw;
      // One vertex that cannot be mapped fails the whole call, and `t` is not touched.
      if (!mapping.Evaluate(p, normal, &uvw)) return false;
      out[i] = ON_2fPoint(static_cast<float>(uvw.x), static_cast<float>(uvw.y));
    }
  }
  t = std::move(out);
  return true;
}

const ON_MeshTopology& ON_Mesh::Topology() const
{
  // The first call writes the cache from a const method without a lock, so it must finish before
  // other threads ask. The reference returned holds until the caches are dropped.
  if (!m_topology)
  {
    m_topology = std::make_unique<ON_MeshTopology>();
    BuildTopology(*m_topology);
  }
  return *m_topology;
}

void ON_Mesh::BuildTopology(ON_MeshTopology& top) const
{
  const int n = VertexCount();
  // Topology vertices are the distinct positions, numbered in the order of their lowest
  // vertex index.
  top.m_topv_map.SetCount(n);
  std::vector<int> counts;
  {
    CFirstSeenNumbers<PositionKey> positions(static_cast<std::size_t>(n));
    for (int v = 0; v < n; v++)
    {
      bool bAdded = false;
      const int t = positions.Number(PositionKey(m_V[v]), bAdded);
      if (bAdded) counts.push_back(0);
      top.m_topv_map[v] = t;
      counts[static_cast<std::size_t>(t)]++;
    }
  }

  // Each topology vertex's mesh vertices, ascending, in one shared block.
  std::vector<int> offsets(counts.size() + 1, 0);
  // Running totals give the start of each group. Vertices at A, B, A map to 0, 1, 0 with counts 2,
  // 1 and offsets 0, 2, 3, so the block becomes 0, 2, 1.
  std::partial_sum(counts.begin(), counts.end(), offsets.begin() + 1);
  top.m_vi_storage.SetCount(n);
  std::vector<int> filled(counts.size(), 0);
  for (int v = 0; v < n; v++)
  {
    const std::size_t t = static_cast<std::size_t>(top.m_topv_map[v]);
    top.m_vi_storage[offsets[t] + filled[t]++] = v;
  }
  top.m_topv.SetCount(static_cast<int>(counts.size()));
  // The lists are pointers into m_vi_storage, taken once it has its final size; resizing it later
  // could leave them dangling.
  for (std::size_t t = 0; t < counts.size(); t++)
    top.m_topv[static_cast<int>(t)] = ON_MeshTopologyVertex{counts[t], top.m_vi_storage.Array() + offsets[t]};

  // Edges in the order the faces first use them; a face counts once per edge.
  CFirstSeenNumbers<ON__UINT64> edge_of(static_cast<std::size_t>(FaceCount()) * 3 / 2);
  // For each edge, the last face that counted it. Faces are visited in ascending order, so one
  // entry is enough to spot a repeat.
  std::vector<int> last_face;
  for (int fi = 0; fi < FaceCount(); fi++)
  {
    const ON_MeshFace& f = m_F[fi];
    if (!HasValidCorners(f, n)) continue;
    const int corners = CornerCount(f);
    for (int k = 0; k < corners; k++)
    {
      const int a = top.m_topv_map[f.vi[k]];
      const int b = top.m_topv_map[f.vi[(k + 1) % corners]];
      if (a == b) continue; // a collapsed side is no edge
      // The smaller index goes in the high half, so neighbours that run along an edge in opposite
      // directions find the same key: 5 to 2 and 2 to 5 both give (2, 5).
      const ON__UINT64 key =
          static_cast<ON__UINT64>(std::min(a, b)) << 32 | static_cast<ON__UINT32>(std::max(a, b));
      bool bAdded = false;
      const int edge = edge_of.Number(key, bAdded);
      if (bAdded)
      {
        // The edge keeps the direction in which its first face runs.
        top.m_tope.Append(ON_MeshTopologyEdge{{a, b}, 0});
        last_face.push_back(-1);
      }
      // A folded quad with corners at A, B, A, C passes along A-B twice but is one face of that
      // edge.
      if (last_face[static_cast<std::size_t>(edge)] == fi) continue;
      last_face[static_cast<std::size_t>(edge)] = fi;
      top.m_tope[edge].m_topf_count++;
    }
  }
}
