/*
 * Turns the bytes of a mesh hand-back into meshes, or into a reason why there are none.
 * RhinoReadMeshHandback checks signature, version and kind, then reads materials and meshes
 * through one CHandbackSource, which only moves forward, so the reads must follow the layout's
 * order exactly. Counts are held against the bytes left before memory is reserved for them, and
 * one face allowance is shared by all the meshes. The meshes gather in a local result that reaches
 * the caller only once the last byte is accounted for.
 */
#include "host/rhino/RhinoMeshHandback.h"

#include "host/rhino/RhinoLimits.h"
#include "host/rhino/RhinoPrintableBytes.h"

#include <cassert>
#include <cctype>
#include <cstring>

namespace
{
// Reads the hand-back from the front; each read fails once the bytes run out.
class CHandbackSource
{
public:
  // The bytes are borrowed, not copied, so `data` must outlive the source.
  CHandbackSource(const unsigned char* data, std::size_t size) : m_data(data), m_left(size) {}

  bool U32(std::uint32_t& value)
  {
    if (m_left < 4) return false;
    value = Take32();
    return true;
  }
  bool F32(float& value)
  {
    if (m_left < 4) return false;
    value = TakeF32();
    return true;
  }
  // The next value where the caller checked that it is there (Holds).
  std::uint32_t Take32()
  {
    assert(m_left >= 4);
    // Built by shifts, so the host's own byte order does not matter: 01 02 00 00 gives 1 + 2 * 256
    // = 513. Widening each byte first keeps the shift by 24 unsigned.
    const std::uint32_t value = std::uint32_t(m_data[0]) | std::uint32_t(m_data[1]) << 8 |
                                std::uint32_t(m_data[2]) << 16 | std::uint32_t(m_data[3]) << 24;
    Skip(4);
    return value;
  }
  float TakeF32()
  {
    const std::uint32_t bits = Take32();
    float value;
    // Copies the bit pattern; a plain conversion would turn the integer's value into a float
    // instead.
    std::memcpy(&value, &bits, 4);
    return value;
  }
  bool Text(std::string& text)
  {
    std::uint32_t length;
    // Compared with the bytes left before the string is sized by it. A length of 0 is valid and
    // gives an empty text.
    if (!U32(length) || length > m_left) return false;
    text.assign(reinterpret_cast<const char*>(m_data), length);
    Skip(length);
    return true;
  }
  // Whether `count` items of `bytes` each are left (checked before anything is sized by it).
  bool Holds(std::uint64_t count, std::uint64_t bytes) const { return count <= m_left / bytes; }
  std::size_t Left() const { return m_left; }

private:
  void Skip(std::size_t n)
  {
    m_data += n;
    m_left -= n;
  }
  const unsigned char* m_data;
  std::size_t m_left;
};

bool ReadMaterial(CHandbackSource& in, CRhinoImportedMaterial& material)
{
  std::uint32_t flags;
  if (!in.U32(flags)) return false;
  material.m_bHasDiffuse = flags & kHandbackMaterialDiffuse;
  // The colour's 12 bytes are there even when the flag is clear, so they are read either way to
  // stay in step with the layout.
  for (float& c : material.m_diffuse)
    if (!in.F32(c)) return false;
  return in.Text(material.m_texture);
}

// One mesh into `mesh`; `faces_left` is what the face limit still allows.
bool ReadMesh(CHandbackSource& in, std::uint32_t material_count, std::int64_t& faces_left, ON_Mesh& mesh,
              std::string& name, std::uint32_t& material, std::string& reason)
{
  std::uint32_t vertices, faces, flags;
  // Failing with `reason` still empty means that the bytes ran out; the caller then words it as a
  // truncated mesh.
  if (!in.Text(name) || !in.U32(material) || !in.U32(vertices) || !in.U32(faces) || !in.U32(flags))
    return false;
  if (material >= material_count)
  {
    reason = "a mesh names material " + std::to_string(material) + " of " + std::to_string(material_count);
    return false;
  }
  if (faces > faces_left)
  {
    reason = "more than " + std::to_string(RhinoLimits::MaxDocumentFaces) + " faces";
    return false;
  }
  const bool bNormals = flags & kHandbackMeshNormals, bUvs = flags & kHandbackMeshUvs;
  const std::uint64_t vertex_bytes = 12 + (bNormals ? 12 : 0) + (bUvs ? 8 : 0);
  // Vertices and faces can each fit alone but not together: with 100 bytes left, 8 bare vertices
  // (96) and 6 faces (96) pass singly yet need 192. The loops below take their values unchecked on
  // the strength of this test. The INT32_MAX bound keeps the casts to int exact.
  if (vertices > std::uint32_t(INT32_MAX) || !in.Holds(vertices, vertex_bytes) || !in.Holds(faces, 16) ||
      std::uint64_t(vertices) * vertex_bytes + std::uint64_t(faces) * 16 > in.Left())
    return false;
  // Carries over to the next mesh: after one of 30,000,000 faces, 20,000,000 are left. The test
  // above keeps it from going negative.
  faces_left -= faces;

  const int n = static_cast<int>(vertices);
  mesh.m_V.Reserve(n);
  for (int i = 0; i < n; i++)
  {
    // Separate declarators are evaluated left to right; as arguments of one call, the three reads
    // could happen in any order and swap coordinates.
    const float x = in.TakeF32(), y = in.TakeF32(), z = in.TakeF32();
    mesh.AddVertex(ON_3fPoint(x, y, z));
  }
  if (bNormals)
  {
    mesh.m_N.Reserve(n);
    for (int i = 0; i < n; i++)
    {
      const float x = in.TakeF32(), y = in.TakeF32(), z = in.TakeF32();
      mesh.m_N.Append(ON_3fVector(x, y, z));
    }
  }
  if (bUvs)
  {
    mesh.m_S.Reserve(n);
    mesh.m_T.Reserve(n);
    for (int i = 0; i < n; i++)
    {
      const float u = in.TakeF32(), v = in.TakeF32();
      mesh.m_S.Append(ON_2dPoint(u, v));
      mesh.m_T.Append(ON_2fPoint(u, v));
    }
  }
  mesh.m_F.Reserve(static_cast<int>(faces));
  for (std::uint32_t f = 0; f < faces; f++)
  {
    std::uint32_t vi[4];
    for (std::uint32_t& i : vi)
    {
      i = in.Take32();
      // With 3 vertices the indices 0 to 2 pass and 3 is refused; a mesh without vertices can have
      // no faces.
      if (i >= vertices)
      {
        reason = "face " + std::to_string(f) + " names vertex " + std::to_string(i) + " of " +
                 std::to_string(vertices);
        return false;
      }
    }
    // 0 1 2 2 is a triangle, 0 1 2 3 a quad.
    if (vi[2] == vi[3])
      mesh.AddTriangle(int(vi[0]), int(vi[1]), int(vi[2]));
    else
      mesh.AddQuad(int(vi[0]), int(vi[1]), int(vi[2]), int(vi[3]));
  }
  return true;
}
} // namespace

bool RhinoReadMeshHandback(const unsigned char* data, std::size_t size, CRhinoImportedMeshes& out,
                           bool& bRefusal, std::string& reason)
{
  bRefusal = false;
  auto damaged = [&](const std::string& what)
  {
    reason = "damaged result (" + what + ")";
    return false;
  };
  std::uint32_t version, kind;
  // The size is tested first, which keeps memcmp within the data and `size - 4` from wrapping
  // round.
  if (size < 4 || std::memcmp(data, kHandbackMagic, 4) != 0) return damaged("no signature");
  CHandbackSource body(data + 4, size - 4);
  if (!body.U32(version) || version != kHandbackVersion) return damaged("not version 1");
  if (!body.U32(kind)) return damaged("truncated");
  if (kind == kHandbackRefusal)
  {
    std::string text;
    if (!body.Text(text) || body.Left() != 0) return damaged("truncated refusal");
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
      text.pop_back();
    // Set only once the refusal has been read whole; a cut-off one counts as damage.
    bRefusal = true;
    reason = text.empty() ? "refused without a reason" : RhinoPrintableBytes(text);
    return false;
  }
  if (kind != kHandbackMeshes) return damaged("unknown kind " + std::to_string(kind));

  CRhinoImportedMeshes result;
  std::uint32_t material_count, mesh_count;
  // A material takes at least 20 bytes: flags 4, colour 12, texture length 4. With 50 bytes left,
  // a count of 3 is refused before the resize.
  if (!body.U32(material_count) || !body.Holds(material_count, 20)) return damaged("truncated materials");
  result.m_materials.resize(material_count);
  for (CRhinoImportedMaterial& material : result.m_materials)
    if (!ReadMaterial(body, material)) return damaged("truncated materials");
  // A mesh takes at least the 20 bytes of its name length, material, counts and flags.
  if (!body.U32(mesh_count) || !body.Holds(mesh_count, 20)) return damaged("truncated meshes");
  std::int64_t faces_left = RhinoLimits::MaxDocumentFaces;
  for (std::uint32_t m = 0; m < mesh_count; m++)
  {
    ON_Mesh mesh;
    std::string name, why;
    std::uint32_t material = 0;
    if (!ReadMesh(body, material_count, faces_left, mesh, name, material, why))
      return damaged(why.empty() ? "truncated mesh " + std::to_string(m) : why);
    result.m_meshes.push_back(std::move(mesh));
    result.m_names.push_back(std::move(name));
    result.m_material_index.push_back(material);
  }
  if (body.Left() != 0) return damaged(std::to_string(body.Left()) + " bytes after the meshes");
  out = std::move(result);
  return true;
}
