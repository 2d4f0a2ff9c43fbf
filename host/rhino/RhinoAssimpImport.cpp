/*
 * Turns a mesh file into a flat byte record by way of Assimp. RhinoAssimpReadHandback narrows the
 * importer to the loaders of the file's extension, gives it a file system that serves bytes from
 * memory, and runs the import. The resulting scene belongs to the importer, so materials and
 * meshes are copied out through the byte writer before the function returns. A failure takes the
 * same byte form, with the kind in the head telling the two apart.
 */
#include "host/rhino/RhinoAssimpImport.h"

#include "host/rhino/RhinoInputFile.h"
#include "host/rhino/RhinoLimits.h"
#include "host/rhino/RhinoMeshHandback.h"

#include <algorithm>
#include <assimp/BaseImporter.h>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace
{
// A file read whole by the input rules, served from memory.
class CInputStream : public Assimp::IOStream
{
public:
  explicit CInputStream(std::vector<unsigned char> bytes) : m_bytes(std::move(bytes)) {}
  size_t Read(void* to, size_t size, size_t count) override
  {
    if (size == 0) return 0;
    // Whole items are copied: with 10 bytes left, size 4 and count 5 this gives 2 items, 8 bytes,
    // and the last 2 bytes stay unread. Dividing what is left, instead of multiplying size by
    // count, cannot overflow.
    const size_t n = std::min(count, (m_bytes.size() - m_at) / size);
    std::memcpy(to, m_bytes.data() + m_at, n * size);
    m_at += n * size;
    return n;
  }
  size_t Write(const void*, size_t, size_t) override { return 0; }
  aiReturn Seek(size_t offset, aiOrigin origin) override
  {
    const size_t base = origin == aiOrigin_SET ? 0 : origin == aiOrigin_CUR ? m_at : m_bytes.size();
    // Compared with what is left after base, so that base + offset cannot wrap; a negative offset
    // turned into size_t is huge and fails here. A failed seek leaves m_at where it was, and from
    // the end only offset 0 succeeds.
    if (offset > m_bytes.size() - base) return aiReturn_FAILURE;
    m_at = base + offset;
    return aiReturn_SUCCESS;
  }
  size_t Tell() const override { return m_at; }
  size_t FileSize() const override { return m_bytes.size(); }
  void Flush() override {}

private:
  std::vector<unsigned char> m_bytes;
  // Never above m_bytes.size(); Read and Seek rely on this when they subtract.
  size_t m_at = 0;
};

// The import library's file access: the mesh file itself and regular files inside its folder
// (symbolic links resolved), read by the input rules; nothing is written.
class CConfinedIOSystem : public Assimp::IOSystem
{
public:
  explicit CConfinedIOSystem(const std::string& path) : m_path(path)
  {
    std::error_code error;
    // On an error the folder is left empty, and Allowed then accepts the mesh file's own path and
    // nothing else.
    m_folder = fs::canonical(fs::path(path).parent_path(), error);
  }
  bool Exists(const char* file) const override
  {
    CRhinoFileIdentity identity;
    std::string reason;
    const std::string path = Allowed(file);
    return !path.empty() && RhinoInputFileIdentity(path, identity, reason);
  }
  char getOsSeparator() const override { return '/'; }
  Assimp::IOStream* Open(const char* file, const char* mode) override
  {
    const std::string path = Allowed(file);
    if (path.empty() || !mode || mode[0] != 'r') return nullptr;
    std::vector<unsigned char> bytes;
    CRhinoFileIdentity identity;
    std::string reason;
    if (!RhinoReadInputFile(path, bytes, identity, reason, RhinoLimits::MaxInputFileBytes)) return nullptr;
    return new CInputStream(std::move(bytes));
  }
  void Close(Assimp::IOStream* stream) override { delete stream; }

private:
  // `file` as a path to open when it is the mesh file or lies inside its folder; else empty.
  std::string Allowed(const char* file) const
  {
    if (!file) return "";
    if (m_path == file) return m_path;
    if (m_folder.empty()) return "";
    std::error_code error;
    // An absolute `file` replaces the folder in this join, and ".." or links may lead out of it,
    // so the check below works on the resolved path. A path that does not exist fails here.
    const fs::path resolved = fs::canonical(m_folder / fs::path(file), error);
    if (error) return "";
    // Compares whole path components: for the folder /a/mesh, the file /a/mesh2/x differs at
    // mesh2, where a comparison of text prefixes would accept it.
    const auto [end, _] = std::mismatch(m_folder.begin(), m_folder.end(), resolved.begin(), resolved.end());
    return end == m_folder.end() && resolved != m_folder ? resolved.string() : "";
  }

  std::string m_path;
  fs::path m_folder;
};

// Builds hand-back bytes.
class CHandbackWriter
{
public:
  CHandbackWriter() { m_bytes.reserve(4096); }
  void U32(std::uint32_t value)
  {
    // Lowest byte first, whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
    const unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                static_cast<unsigned char>(value >> 16),
                                static_cast<unsigned char>(value >> 24)};
    m_bytes.insert(m_bytes.end(), b, b + 4);
  }
  void F32(float value)
  {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    U32(bits);
  }
  void Text(const std::string& text)
  {
    // The length counts bytes, and no terminator follows the text.
    U32(static_cast<std::uint32_t>(text.size()));
    Bytes(text.data(), text.size());
  }
  void Head(std::uint32_t kind)
  {
    Bytes(kHandbackMagic, 4);
    U32(kHandbackVersion);
    U32(kind);
  }
  std::vector<unsigned char> Take() { return std::move(m_bytes); }

private:
  void Bytes(const void* from, std::size_t count)
  {
    const std::size_t at = m_bytes.size();
    m_bytes.resize(at + count);
    if (count > 0) std::memcpy(m_bytes.data() + at, from, count);
  }
  std::vector<unsigned char> m_bytes;
};

std::vector<unsigned char> Refusal(const std::string& reason)
{
  CHandbackWriter out;
  out.Head(kHandbackRefusal);
  out.Text(reason);
  return out.Take();
}

void WriteMaterial(CHandbackWriter& out, const aiMaterial& material)
{
  aiColor4D diffuse(0, 0, 0, 1);
  const bool bDiffuse = material.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse) == aiReturn_SUCCESS;
  aiString texture;
  if (material.GetTexture(aiTextureType_DIFFUSE, 0, &texture) != aiReturn_SUCCESS) texture.Clear();
  // The three floats follow whether or not the flag is set, black for an absent colour, so a
  // material record has the same layout in both cases.
  out.U32(bDiffuse ? kHandbackMaterialDiffuse : 0);
  out.F32(diffuse.r);
  out.F32(diffuse.g);
  out.F32(diffuse.b);
  out.Text(std::string(texture.C_Str(), texture.length));
}

// The faces of `mesh` as the host keeps them: triangles and quads as stored, larger polygons
// as triangle fans, points and lines dropped.
std::vector<std::uint32_t> Faces(const aiMesh& mesh)
{
  std::vector<std::uint32_t> faces;
  for (unsigned f = 0; f < mesh.mNumFaces; f++)
  {
    const aiFace& face = mesh.mFaces[f];
    const unsigned* v = face.mIndices;
    const unsigned n = face.mNumIndices;
    // Each face takes four indices, a triangle repeating its last one. Five corners give
    // (0,1,2,2), (0,2,3,3) and (0,3,4,4); one or two give none. Testing k + 1 < n keeps a count of
    // 0 from wrapping, as n - 1 would.
    if (n == 4)
      faces.insert(faces.end(), {v[0], v[1], v[2], v[3]});
    else
      for (unsigned k = 1; k + 1 < n; k++)
        faces.insert(faces.end(), {v[0], v[k], v[k + 1], v[k + 1]});
  }
  return faces;
}

void WriteMesh(CHandbackWriter& out, const aiMesh& mesh, const std::vector<std::uint32_t>& faces)
{
  const unsigned n = mesh.mNumVertices;
  out.Text(std::string(mesh.mName.C_Str(), mesh.mName.length));
  out.U32(mesh.mMaterialIndex);
  out.U32(n);
  out.U32(static_cast<std::uint32_t>(faces.size() / 4));
  // The counts and flags go ahead of the arrays, so that a reader knows from them how many values
  // follow and whether normals and texture coordinates are among them.
  out.U32((mesh.HasNormals() ? kHandbackMeshNormals : 0) | (mesh.HasTextureCoords(0) ? kHandbackMeshUvs : 0));
  for (unsigned i = 0; i < n; i++)
    for (const float c : {mesh.mVertices[i].x, mesh.mVertices[i].y, mesh.mVertices[i].z})
      out.F32(c);
  if (mesh.HasNormals())
    for (unsigned i = 0; i < n; i++)
      for (const float c : {mesh.mNormals[i].x, mesh.mNormals[i].y, mesh.mNormals[i].z})
        out.F32(c);
  if (mesh.HasTextureCoords(0))
    for (unsigned i = 0; i < n; i++)
    {
      out.F32(mesh.mTextureCoords[0][i].x);
      out.F32(mesh.mTextureCoords[0][i].y);
    }
  for (const std::uint32_t i : faces)
    out.U32(i);
}

// ".3ds, .ac, ..." from the import library's "*.3ds;*.ac;...", without .obj and .ply.
std::string ExtensionList(const Assimp::Importer& importer)
{
  std::string list;
  importer.GetExtensionList(list);
  std::string out;
  // "*.3ds;*.obj;*.ac" gives ".3ds, .ac". The last item may have no semicolon: end is then the
  // list's size, and at = end + 1 stops the loop.
  for (std::size_t at = 0; at < list.size();)
  {
    std::size_t end = list.find(';', at);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(at, end - at);
    if (item.starts_with("*")) item.erase(0, 1);
    // OBJ and PLY have readers of the host's own, named first.
    if (!item.empty() && item != ".obj" && item != ".ply") out += (out.empty() ? "" : ", ") + item;
    at = end + 1;
  }
  return out;
}
} // namespace

std::vector<unsigned char> RhinoAssimpReadHandback(const std::string& path)
{
  Assimp::Importer importer;
  std::string extension = fs::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Only the importers of the extension stay registered (glTF 1 and 2 share theirs, and each
  // looks at the content): the import library would otherwise try every importer on the
  // content when those decline the file. Unregistering hands an importer back to the caller.
  const std::string name = extension.empty() ? "" : extension.substr(1);
  // Collected first and unregistered later, as a removal during this loop would shift the indices
  // being walked.
  std::vector<Assimp::BaseImporter*> others;
  for (std::size_t i = 0; i < importer.GetImporterCount(); i++)
  {
    Assimp::BaseImporter* candidate = importer.GetImporter(i);
    std::set<std::string> extensions;
    candidate->GetExtensionList(extensions);
    if (!extensions.count(name)) others.push_back(candidate);
  }
  // Has to come before the unregistering, since ExtensionList asks the importer for the formats it
  // still has.
  if (others.size() == importer.GetImporterCount())
    return Refusal("the extension \"" + extension + "\" is not a mesh format that is read (.obj, .ply and " +
                   ExtensionList(importer) + ")");
  // The importer no longer deletes a loader it has handed back, so these pointers do. One that it
  // fails to unregister stays the importer's and must not be deleted here.
  std::vector<std::unique_ptr<Assimp::BaseImporter>> unregistered;
  for (Assimp::BaseImporter* other : others)
    if (importer.UnregisterLoader(other) == aiReturn_SUCCESS) unregistered.emplace_back(other);

  importer.SetIOHandler(new CConfinedIOSystem(path));
  // PreTransformVertices bakes the node transforms into the vertices, so the meshes can be written
  // straight from scene->mMeshes without walking the node tree.
  const aiScene* scene =
      importer.ReadFile(path, aiProcess_JoinIdenticalVertices | aiProcess_PreTransformVertices);
  if (!scene) return Refusal(importer.GetErrorString());

  CHandbackWriter out;
  out.Head(kHandbackMeshes);
  // Materials are written whether or not a kept mesh uses them, so that the material index of each
  // mesh stays valid.
  out.U32(scene->mNumMaterials);
  for (unsigned m = 0; m < scene->mNumMaterials; m++)
    WriteMaterial(out, *scene->mMaterials[m]);
  // The number of meshes kept has to be written before the first mesh, so faces are gathered in
  // one pass and written in a second. Three meshes, one of them points alone, give kept = 2.
  std::vector<std::vector<std::uint32_t>> faces(scene->mNumMeshes);
  std::uint32_t kept = 0;
  for (unsigned i = 0; i < scene->mNumMeshes; i++)
  {
    faces[i] = Faces(*scene->mMeshes[i]);
    kept += !faces[i].empty();
  }
  out.U32(kept);
  for (unsigned i = 0; i < scene->mNumMeshes; i++)
    if (!faces[i].empty()) WriteMesh(out, *scene->mMeshes[i], faces[i]);
  return out.Take();
}
