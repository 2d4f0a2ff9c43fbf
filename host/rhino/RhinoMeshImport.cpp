/*
 * Picks a reader for a mesh file and appends what it yields, and joins several meshes into one.
 * RhinoImportMeshFile first has the path checked as a regular file, then tries glTF, PLY and OBJ
 * in that order and leaves the rest to a child process. Its failures go through one lambda that
 * names the file. RhinoJoinMeshes works on meshes already in memory: it keeps an optional vertex
 * attribute only when all parts carry it, and maps surface parameters into one common domain.
 */
#include "host/rhino/RhinoMeshImport.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/ObjMeshReader.h"
#include "host/rhino/RhinoGltfReader.h"
#include "host/rhino/RhinoInputFile.h"
#include "host/rhino/RhinoLimits.h"
#include "host/rhino/RhinoMeshReaderProcess.h"
#include "host/rhino/RhinoPlyMeshReader.h"
#include "host/rhino/RhinoPrintableBytes.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

bool RhinoIsPlyFile(const std::string& path, const std::vector<unsigned char>& head)
{
  static constexpr char kSignature[] = "ply";
  // The line end is part of the signature, so a text starting with "plywood" does not match. An
  // empty or very short file falls through to the name test.
  if (head.size() >= 4 && std::memcmp(head.data(), kSignature, 3) == 0 &&
      (head[3] == '\n' || head[3] == '\r'))
    return true;
  std::string extension = path.size() >= 4 ? path.substr(path.size() - 4) : "";
  // The detour through unsigned char matters: tolower is undefined for the negative values that
  // bytes of UTF-8 names can have as char.
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".ply";
}

bool RhinoImportMeshFile(const std::string& path, std::vector<ON_Mesh>& meshes, std::string& error)
{
  auto fail = [&](const std::string& reason)
  {
    error = "cannot read mesh file " + RhinoPrintableBytes(path) + ": " + RhinoPrintableBytes(reason);
    return false;
  };
  std::string reason;
  std::vector<unsigned char> head;
  if (!RhinoCheckInputFile(path, reason, &head)) return fail(reason);
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // glTF by its own reader, which checks every count and side file before it allocates.
  if (extension == ".gltf" || extension == ".glb")
  {
    CRhinoGltfFile file;
    if (!RhinoReadGltfFile(path, file, reason)) return fail(reason);
    if (file.m_parts.empty()) return fail("the file holds no mesh with faces");
    RhinoTakeGltfMeshes(file, meshes);
    return true;
  }
  // Comes after glTF and before OBJ, so a file named .obj whose first line is "ply" is read as
  // PLY, while one named .glb never is.
  if (RhinoIsPlyFile(path, head))
  {
    std::vector<unsigned char> bytes;
    CRhinoFileIdentity identity;
    ON_Mesh mesh;
    std::vector<std::string> warnings;
    if (!RhinoReadInputFile(path, bytes, identity, reason, RhinoLimits::MaxInputFileBytes) ||
        !RhinoReadPlyMesh(bytes.data(), bytes.size(), mesh, reason, &warnings))
      return fail(reason);
    // Reported before the face test, so the warnings appear even when the file is then refused as
    // having no faces.
    for (const std::string& warning : warnings)
      RhinoApp().Warning("mesh file " + RhinoPrintableBytes(path) + ": " + RhinoPrintableBytes(warning));
    if (mesh.FaceCount() == 0) return fail("the file holds no mesh with faces");
    meshes.push_back(std::move(mesh));
    return true;
  }
  // OBJ by its own reader, much faster than the import library's join of identical vertices.
  if (extension == ".obj") return RhinoReadObjMeshes(path, meshes, reason) || fail(reason);

  // Other formats by the import library, in a process of its own.
  CRhinoImportedMeshes found;
  // Read into a separate result, so `meshes` is untouched when the child fails or finds nothing.
  if (!RhinoReadMeshesInChild(path, found, reason)) return fail(reason);
  if (found.m_meshes.empty()) return fail("the file holds no mesh with faces");
  for (ON_Mesh& mesh : found.m_meshes)
    meshes.push_back(std::move(mesh));
  return true;
}

ON_Mesh RhinoJoinMeshes(std::vector<ON_Mesh> meshes)
{
  // One part without an attribute drops it for all, since these arrays are matched to vertices by
  // index and a gap would shift the later parts' values. No parts at all gives an empty mesh.
  bool bSurfaceParameters = !meshes.empty();
  for (const ON_Mesh& part : meshes)
    bSurfaceParameters = bSurfaceParameters && part.HasSurfaceParameters();
  bool bNormals = !meshes.empty();
  for (const ON_Mesh& part : meshes)
    bNormals = bNormals && part.m_N.Count() == part.VertexCount();
  bool bTextureCoordinates = !meshes.empty();
  for (const ON_Mesh& part : meshes)
    bTextureCoordinates = bTextureCoordinates && part.HasTextureCoordinates();
  // A vertex's surface parameter as its point in its part's packed region.
  auto packed = [](const ON_Mesh& part, const ON_2dPoint& s)
  {
    // With surface domain [0, 10] and packed region [0.5, 1], the parameter 4 normalises to 0.4
    // and lands at 0.5 + 0.4 * 0.5 = 0.7.
    return ON_2dPoint(
        part.m_packed_tex_domain[0].ParameterAt(part.m_srf_domain[0].NormalizedParameterAt(s.x)),
        part.m_packed_tex_domain[1].ParameterAt(part.m_srf_domain[1].NormalizedParameterAt(s.y)));
  };

  // One part whose faces all stand is taken over in place, not copied: the same result.
  if (meshes.size() == 1 &&
      std::all_of(meshes[0].m_F.begin(), meshes[0].m_F.end(),
                  [n = meshes[0].VertexCount()](const ON_MeshFace& f)
                  { return std::all_of(f.vi, f.vi + 4, [n](int i) { return i >= 0 && i < n; }); }))
  {
    ON_Mesh joined = std::move(meshes[0]);
    // The joining loop below carries no face normals over, so they are dropped here too.
    joined.m_FN.Empty();
    if (!bNormals) joined.m_N.Empty();
    if (!bTextureCoordinates) joined.m_T.Empty();
    if (!bSurfaceParameters) joined.m_S.Empty();
    // Must run before the domains are reset, because `packed` reads them from `joined` itself;
    // afterwards a 4 out of [0, 10] would stay 4.
    for (ON_2dPoint& s : joined.m_S)
      s = packed(joined, s);
    for (int k = 0; k < 2; k++)
      joined.m_srf_domain[k] = joined.m_packed_tex_domain[k] = ON_Interval(0, 1);
    // The arrays and domains were changed directly, so anything cached from their old values has
    // to go.
    joined.InvalidateCaches();
    return joined;
  }

  ON_Mesh joined;
  for (const ON_Mesh& part : meshes)
  {
    // Taken before this part's vertices are added: after a part of 4 vertices, the next part's
    // face 0 1 2 becomes 4 5 6.
    const int base = joined.VertexCount();
    for (int i = 0; i < part.VertexCount(); i++)
    {
      joined.AddVertex(part.m_V[i]);
      if (bNormals) joined.m_N.Append(part.m_N[i]);
      if (bTextureCoordinates) joined.m_T.Append(part.m_T[i]);
      if (bSurfaceParameters) joined.m_S.Append(packed(part, part.m_S[i]));
    }
    for (const ON_MeshFace& f : part.m_F)
    {
      if (f.IsQuad())
        joined.AddQuad(base + f.vi[0], base + f.vi[1], base + f.vi[2], base + f.vi[3]);
      else
        joined.AddTriangle(base + f.vi[0], base + f.vi[1], base + f.vi[2]);
    }
  }
  return joined;
}
