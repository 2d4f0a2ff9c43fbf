#pragma once
// The meshes the mesh reader process (velmora-mesh-reader) hands back to the host over its
// pipe, and the host's check of them. The bytes come from a process that read outside input
// with the import library, so the host reads them as outside input too: every count is
// checked against the bytes left and the limits before anything is allocated.
//
// Layout, little-endian, u32 unless said otherwise:
//   "VMHB", version (kHandbackVersion), kind (0 meshes, 1 refusal)
//   refusal: length, the import library's reason (bytes, not terminated)
//   meshes:  material count; per material: flags (bit 0: has a diffuse colour), diffuse
//              r, g, b (f32, 0 to 1 as the file gives them), texture path length, bytes
//            mesh count; per mesh: name length, bytes, material index, vertex count,
//              face count, flags (bit 0: normals, bit 1: UVs), positions (3 f32 a vertex),
//              normals (3 f32), UVs (2 f32), faces (4 vertex indices; a triangle repeats
//              its third)
// and nothing after. Positions are in the file's world space (node transforms applied).

#include "host/opennurbs/ON_Mesh.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr char kHandbackMagic[4] = {'V', 'M', 'H', 'B'};
constexpr std::uint32_t kHandbackVersion = 1;
// The kinds of hand-back, and the flags of a material and of a mesh.
constexpr std::uint32_t kHandbackMeshes = 0;
constexpr std::uint32_t kHandbackRefusal = 1;
constexpr std::uint32_t kHandbackMaterialDiffuse = 1;
constexpr std::uint32_t kHandbackMeshNormals = 1;
constexpr std::uint32_t kHandbackMeshUvs = 2;

// A material of an imported file, as far as the host reads it.
struct CRhinoImportedMaterial
{
  bool m_bHasDiffuse = false;
  float m_diffuse[3] = {0, 0, 0}; // as the file gives it, 0 to 1
  std::string m_texture;          // the diffuse texture's path as the file names it; may be empty
};

// The meshes of an imported file, as RhinoImportMeshFile states them (ON_Mesh per mesh with
// faces, normals and the first UV set as surface parameters and texture coordinates), with
// each mesh's name and material (an index into m_materials) at the same index.
struct CRhinoImportedMeshes
{
  std::vector<ON_Mesh> m_meshes;
  std::vector<std::string> m_names;
  std::vector<std::uint32_t> m_material_index;
  std::vector<CRhinoImportedMaterial> m_materials;
};

// Reads hand-back bytes into `out`. True for meshes; false with a one-line reason otherwise:
// the reader's own refusal as "REFUSAL" (`bRefusal` set; its text made one printable line by
// RhinoOneLine), or a damaged hand-back as "damaged result (...)". At most
// RhinoLimits::MaxDocumentFaces faces are taken. `out` is changed only on success.
bool RhinoReadMeshHandback(const unsigned char* data, std::size_t size, CRhinoImportedMeshes& out,
                           bool& bRefusal, std::string& reason);
