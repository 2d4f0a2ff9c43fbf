#include "host/rhino/RhinoMeshImport.h"

#include "host/rhino/ObjMeshReader.h"
#include "host/rhino/RhinoAssimpImport.h"
#include "host/rhino/RhinoInputFile.h"
#include "host/rhino/RhinoLimits.h"
#include "host/rhino/RhinoOnDemandModule.h"
#include "host/rhino/RhinoPlyMeshReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace
{
// A PLY file by its first line or its name: the import library's PLY reader hangs on some files.
bool IsPly(const std::string& path, const std::vector<unsigned char>& head)
{
  static constexpr char kSignature[] = "ply";
  if (head.size() >= 4 && std::memcmp(head.data(), kSignature, 3) == 0 &&
      (head[3] == '\n' || head[3] == '\r'))
    return true;
  std::string extension = path.size() >= 4 ? path.substr(path.size() - 4) : "";
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".ply";
}
} // namespace

bool RhinoImportMeshFile(const std::string& path, std::vector<ON_Mesh>& meshes, std::string& error)
{
  auto fail = [&](const std::string& reason)
  {
    error = "cannot read mesh file " + path + ": " + reason;
    return false;
  };
  std::string reason;
  std::vector<unsigned char> head;
  if (!RhinoCheckInputFile(path, reason, &head)) return fail(reason);
  if (IsPly(path, head))
  {
    std::vector<unsigned char> bytes;
    CRhinoFileIdentity identity;
    ON_Mesh mesh;
    if (!RhinoReadInputFile(path, bytes, identity, reason, RhinoLimits::MaxInputFileBytes) ||
        !RhinoReadPlyMesh(bytes.data(), bytes.size(), mesh, reason))
      return fail(reason);
    if (mesh.FaceCount() == 0) return fail("the file holds no mesh with faces");
    meshes.push_back(std::move(mesh));
    return true;
  }
  // OBJ by its own reader, much faster than the import library's join of identical vertices.
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".obj") return RhinoReadObjMeshes(path, meshes, reason) || fail(reason);

  // Other formats by the import library, in its module: loaded only when such a file is read.
  static CRhinoOnDemandModule assimp(RhinoAssimpModuleFile, RhinoAssimpEntryName);
  const auto read = reinterpret_cast<RhinoAssimpReadMeshesFn>(assimp.Entry(reason));
  std::vector<ON_Mesh> found;
  if (!read || !read(path.c_str(), &found, &reason)) return fail(reason);
  if (found.empty()) return fail("the file holds no mesh with faces");
  for (ON_Mesh& mesh : found)
    meshes.push_back(std::move(mesh));
  return true;
}

ON_Mesh RhinoJoinMeshes(const std::vector<ON_Mesh>& meshes)
{
  bool bSurfaceParameters = !meshes.empty();
  for (const ON_Mesh& part : meshes)
    bSurfaceParameters = bSurfaceParameters && part.HasSurfaceParameters();
  bool bNormals = !meshes.empty();
  for (const ON_Mesh& part : meshes)
    bNormals = bNormals && part.m_N.Count() == part.VertexCount();
  bool bTextureCoordinates = !meshes.empty();
  for (const ON_Mesh& part : meshes)
    bTextureCoordinates = bTextureCoordinates && part.HasTextureCoordinates();

  ON_Mesh joined;
  for (const ON_Mesh& part : meshes)
  {
    const int base = joined.VertexCount();
    for (int i = 0; i < part.VertexCount(); i++)
    {
      joined.AddVertex(part.m_V[i]);
      if (bNormals) joined.m_N.Append(part.m_N[i]);
      if (bTextureCoordinates) joined.m_T.Append(part.m_T[i]);
      if (!bSurfaceParameters) continue;
      // The vertex's point in the part's packed region.
      const ON_2dPoint& s = part.m_S[i];
      const double u =
          part.m_packed_tex_domain[0].ParameterAt(part.m_srf_domain[0].NormalizedParameterAt(s.x));
      const double v =
          part.m_packed_tex_domain[1].ParameterAt(part.m_srf_domain[1].NormalizedParameterAt(s.y));
      joined.m_S.Append(ON_2dPoint(u, v));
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
