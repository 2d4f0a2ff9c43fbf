#include "export/GltfExport.h"

#include "baking/ChannelAppearance.h"
#include "baking/ChannelLookup.h"
#include "baking/TextureBaker.h"
#include "export/GltfFrame.h"
#include "export/GltfPreviewPage.h"
#include "host/opennurbs/ON_TextureMapping.h"
#include "host/opennurbs/ON_Uuid.h"
#include "host/rdk/CRhRdkDecal.h"
#include "host/rdk/CRhRdkObjectDataAccess.h"
#include "host/rdk/CRhRdkTextureCache.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDisplayPipeline.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoMaterialTable.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/RhinoFileWriter.h"
#include "host/rhino/RhinoSrgb.h"
#include "host/rhino/RhinoTangentFrames.h"
#include "host/rhino/RhinoUdimTiles.h"

#include <nlohmann/json.hpp>
#include <stb/stb_image_write.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace
{
std::string Lower(std::string text)
{
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // plain char can give for UTF-8 bytes.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Only `text` is lowered, so `end` must be passed in lower case: "Part.GLB" matches ".glb", but
// nothing would match ".GLB". The size test comes first because the subtraction after it is
// unsigned and would wrap for a short text.
bool EndsWith(const std::string& text, const std::string& end)
{
  return text.size() >= end.size() && Lower(text.substr(text.size() - end.size())) == end;
}

// Tries the folder that `path` would be written into with a temporary file, so that a file
// that cannot be written is found before any bake.
bool TryFolderOf(const std::string& path, std::string& error)
{
  // A bare file name such as "part.glb" has an empty parent path and is written to the current
  // folder.
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  std::string probe = (folder / ".velmora-export-XXXXXX").string();
  // mkstemp creates a new file under a name not in use and writes that name over the X's in
  // `probe`, so the string must be writable and is what unlink needs below.
  const int fd = mkstemp(probe.data());
  if (fd < 0)
  {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // The descriptor is closed and the name removed at once, so a successful try leaves nothing in
  // the folder.
  close(fd);
  unlink(probe.c_str());
  return true;
}

// The name is used for the material, mesh and node as well as in messages. Names can repeat
// between objects, so it does not identify one; BuildModel stores the id separately for that.
std::string ObjectLabel(const CRhinoObject& object)
{
  const ON_3dmObjectAttributes& attributes = object.Attributes();
  return attributes.m_name.IsEmpty() ? ON_UuidToString(attributes.m_uuid) : attributes.m_name.ToUtf8();
}

// The material draws something in its diffuse channel: an RDK texture, a switched-on bitmap
// texture or a decal. Without one the bake is black and the diffuse colour says it all.
bool HasTransparencySource(const CRhinoObject& object)
{
  if (FindRdkChannelTexture(object, TransparencyChannel)) return true;
  ON_SimpleArray<const ON_Texture*> textures;
  GetMaterialChannelTextures(object.ObjectMaterial(), ON_Texture::transparency_texture, textures);
  return textures.Count() > 0;
}

// A render mesh as glTF wants it: triangles, unit normals, texture coordinates in the bakers'
// texture space (none when the mesh has no surface parameters).
struct CExportMesh
{
  std::vector<ON_3fPoint> m_points; // glTF frame
  std::vector<ON_3fVector> m_normals;
  std::vector<ON_2fPoint> m_tex;        // glTF's v; empty without texture coordinates
  std::vector<CGltfTangent> m_tangents; // empty but for a normal-mapped mesh
  std::vector<std::uint32_t> m_indices;
  int m_non_finite_faces = 0; // faces of the render mesh left out: a corner glTF cannot hold
};

bool IsFinite(float x, float y, float z = 0.0f)
{
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// The glTF position of a model vertex, as written.
ON_3fPoint GltfVertex(const ON_3fPoint& vertex, double metres_per_unit)
{
  const ON_3dPoint p = GltfPointFromModel(ON_3dPoint(vertex), metres_per_unit);
  return ON_3fPoint(float(p.x), float(p.y), float(p.z));
}

// Per vertex of `mesh`: whether glTF can hold it, its position (in glTF's frame, in floats)
// and its texture coordinate (when `bTex`) finite numbers. glTF forbids NaN and infinities in
// its accessors, so a face with any other corner is left out.
std::vector<bool> FiniteVertices(const ON_Mesh& mesh, bool bTex, double metres_per_unit)
{
  std::vector<bool> finite(mesh.VertexCount());
  for (int i = 0; i < mesh.VertexCount(); i++)
  {
    const ON_3fPoint p = GltfVertex(mesh.m_V[i], metres_per_unit);
    finite[i] = IsFinite(p.x, p.y, p.z) && (!bTex || IsFinite(mesh.m_T[i].x, mesh.m_T[i].y));
  }
  return finite;
}

// The faces of `mesh` with a corner that `finite` refuses (faces naming a vertex that is not
// there are not counted: they are dropped as they always were).
int NonFiniteFaces(const ON_Mesh& mesh, const std::vector<bool>& finite)
{
  int faces = 0;
  for (const ON_MeshFace& f : mesh.m_F)
  {
    const int corners = f.IsQuad() ? 4 : 3;
    bool bInside = true, bFinite = true;
    for (int k = 0; k < corners; k++)
    {
      bInside = bInside && f.vi[k] >= 0 && f.vi[k] < mesh.VertexCount();
      bFinite = bFinite && bInside && finite[f.vi[k]];
    }
    faces += bInside && !bFinite;
  }
  return faces;
}

// A unit normal in glTF's frame; a zero or non-finite one keeps model z.
ON_3fVector GltfNormal(ON_3dVector n)
{
  if (!n.Unitize() || !std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z))
    n = ON_3dVector(0, 0, 1);
  n = GltfVectorFromModel(n);
  return ON_3fVector(float(n.x), float(n.y), float(n.z));
}

// A normal-mapped render mesh: triangles with the smooth normals and tangent frames the
// display and the transfer bake read the map in; a vertex shared by faces of both texture
// orientations is split, so that each copy has one sign. Empty (no indices) when the mesh
// has no texture coordinates or no tangents can be made.
CExportMesh ExportMeshWithTangents(const ON_Mesh& source, double metres_per_unit)
{
  ON_Mesh mesh(source);
  ON_TextureMapping mapping;
  mapping.SetSurfaceParameterMapping();
  if (!mesh.SetTextureCoordinates(mapping, nullptr, false)) return {};
  const std::vector<bool> finite = FiniteVertices(mesh, true, metres_per_unit);
  CExportMesh out;
  out.m_non_finite_faces = NonFiniteFaces(mesh, finite);
  mesh.ConvertQuadsToTriangles();
  const int count = mesh.VertexCount();
  ON_SimpleArray<ON_MeshFace> faces;
  for (const ON_MeshFace& f : mesh.m_F)
  {
    const int a = f.vi[0], b = f.vi[1], c = f.vi[2];
    if (a >= 0 && b >= 0 && c >= 0 && a < count && b < count && c < count && a != b && b != c && a != c &&
        finite[a] && finite[b] && finite[c])
      faces.Append(f);
  }
  mesh.m_F = faces;
  const std::vector<ON_3fVector> normals = SmoothVertexNormals(mesh);
  const std::vector<CTangent> tangents = MikkTangents(mesh, normals);
  if (tangents.empty()) return {};
  std::map<std::pair<int, float>, std::uint32_t> index_of; // (vertex, sign) -> glTF vertex
  for (int f = 0; f < mesh.FaceCount(); f++)
    for (int k = 0; k < 3; k++)
    {
      const int v = mesh.m_F[f].vi[k];
      const CTangent& tangent = tangents[3 * static_cast<std::size_t>(f) + k];
      const auto [it, bNew] =
          index_of.try_emplace({v, tangent.m_w}, static_cast<std::uint32_t>(out.m_points.size()));
      out.m_indices.push_back(it->second);
      if (!bNew) continue;
      out.m_points.push_back(GltfVertex(mesh.m_V[v], metres_per_unit));
      out.m_normals.push_back(GltfNormal(ON_3dVector(normals[v]))); // as the frame reads a zero normal
      out.m_tex.push_back(GltfTexCoordFromTexture(mesh.m_T[v]));
      out.m_tangents.push_back(GltfTangentFromModel(tangent.m_direction, tangent.m_w));
    }
  return out;
}

// `bLooksUp`: an image will be looked up with the texture coordinates, so that a vertex whose
// coordinate is not finite cannot be written (without, the coordinates are dropped later).
CExportMesh ExportMesh(const ON_Mesh& source, double metres_per_unit, bool bLooksUp)
{
  ON_Mesh mesh(source);
  ON_TextureMapping mapping;
  mapping.SetSurfaceParameterMapping();
  const bool bTex = mesh.SetTextureCoordinates(mapping, nullptr, false);

  CExportMesh out;
  const int count = mesh.VertexCount();
  const std::vector<bool> finite = FiniteVertices(mesh, bTex && bLooksUp, metres_per_unit);
  out.m_non_finite_faces = NonFiniteFaces(mesh, finite);
  // The glTF vertex of each vertex glTF can hold, in order.
  std::vector<std::uint32_t> gltf_index(count);
  std::uint32_t next = 0;
  for (int i = 0; i < count; i++)
  {
    gltf_index[i] = next;
    next += finite[i] ? 1 : 0;
  }
  // Vertex normals: the mesh's own, else the area-weighted normals of the faces around.
  std::vector<ON_3dVector> normals(count);
  const bool bOwnNormals = mesh.m_N.Count() == count;
  for (const ON_MeshFace& f : mesh.m_F)
  {
    const int corners = f.IsQuad() ? 4 : 3;
    bool bKept = true;
    for (int k = 0; k < corners; k++)
      bKept = bKept && f.vi[k] >= 0 && f.vi[k] < count && finite[f.vi[k]];
    if (!bKept) continue;
    for (int k = 1; k + 1 < corners; k++)
    {
      const int a = f.vi[0], b = f.vi[k], c = f.vi[k + 1];
      if (a == b || b == c || a == c) continue;
      out.m_indices.insert(out.m_indices.end(), {gltf_index[a], gltf_index[b], gltf_index[c]});
      if (bOwnNormals) continue;
      const ON_3dPoint pa(mesh.m_V[a]), pb(mesh.m_V[b]), pc(mesh.m_V[c]);
      const ON_3dVector n = ON_CrossProduct(pb - pa, pc - pa);
      for (int v : {a, b, c})
        normals[v] = normals[v] + n;
    }
  }
  for (int i = 0; i < count; i++)
  {
    if (!finite[i]) continue;
    out.m_points.push_back(GltfVertex(mesh.m_V[i], metres_per_unit));
    // A vertex that no face gives a direction keeps model z, so that every normal is a unit.
    out.m_normals.push_back(GltfNormal(bOwnNormals ? ON_3dVector(mesh.m_N[i]) : normals[i]));
    if (bTex) out.m_tex.push_back(GltfTexCoordFromTexture(mesh.m_T[i]));
  }
  return out;
}

// One object ready to write.
struct CExportObject
{
  const CRhinoObject* m_object = nullptr;
  std::vector<CExportMesh> m_meshes;
  bool m_bTextured = false;
  bool m_bTransparencyImage = false;
  double m_opacity = 1.0;
  std::vector<unsigned char> m_png;           // base colour image; empty without texture
  std::vector<unsigned char> m_normal_png;    // tangent-space normal map, green up; empty without
  std::vector<unsigned char> m_occlusion_png; // ambient occlusion in red; empty without
  // A UDIM object's tiles (host/rhino/RhinoUdimTiles.h) in increasing order, each a material
  // of its own: its triangles (texture coordinates moved into the tile's 0..1) and its base
  // colour image. Empty for an object whose faces lie in tile 1001 alone, which m_meshes and
  // m_png hold.
  struct CTilePart
  {
    int m_tile = 0;
    std::vector<CExportMesh> m_meshes;
    std::vector<unsigned char> m_png;
  };
  std::vector<CTilePart> m_tiles;
};

// The triangles of `meshes` by the UDIM tile of their texture centres (beyond the tiles:
// tile 1001, unmoved), each tile's with the vertices they use, their texture coordinates
// moved into the tile's 0..1.
std::vector<CExportObject::CTilePart> SplitByTile(const std::vector<CExportMesh>& meshes)
{
  std::map<int, CExportObject::CTilePart> parts;
  for (const CExportMesh& mesh : meshes)
  {
    std::map<int, std::vector<std::uint32_t>> corners; // tile -> corner indices into `mesh`
    for (std::size_t i = 0; i + 2 < mesh.m_indices.size(); i += 3)
    {
      // glTF's t runs down: the system's v is 1 - t.
      float u = 0, t = 0;
      for (std::size_t k = 0; k < 3; k++)
      {
        u += mesh.m_tex[mesh.m_indices[i + k]].x / 3;
        t += mesh.m_tex[mesh.m_indices[i + k]].y / 3;
      }
      const int tile = UdimTileAt(u, 1.0 - t);
      std::vector<std::uint32_t>& list = corners[tile == 0 ? kUdimFirstTile : tile];
      list.insert(list.end(), mesh.m_indices.begin() + static_cast<std::ptrdiff_t>(i),
                  mesh.m_indices.begin() + static_cast<std::ptrdiff_t>(i + 3));
    }
    for (const auto& [tile, list] : corners)
    {
      int u0 = 0, v0 = 0;
      UdimTileOrigin(tile, u0, v0);
      CExportMesh part;
      std::map<std::uint32_t, std::uint32_t> index_of; // mesh vertex -> part vertex
      for (const std::uint32_t v : list)
      {
        const auto [it, bNew] = index_of.try_emplace(v, static_cast<std::uint32_t>(part.m_points.size()));
        part.m_indices.push_back(it->second);
        if (!bNew) continue;
        part.m_points.push_back(mesh.m_points[v]);
        part.m_normals.push_back(mesh.m_normals[v]);
        part.m_tex.push_back(
            ON_2fPoint(mesh.m_tex[v].x - static_cast<float>(u0), mesh.m_tex[v].y + static_cast<float>(v0)));
        if (!mesh.m_tangents.empty()) part.m_tangents.push_back(mesh.m_tangents[v]);
      }
      parts[tile].m_tile = tile;
      parts[tile].m_meshes.push_back(std::move(part));
    }
  }
  std::vector<CExportObject::CTilePart> tiles;
  for (auto& [tile, part] : parts)
    tiles.push_back(std::move(part));
  return tiles;
}

// The material's first switched-on bump texture marked as a tangent-space normal map, or null.
const ON_Texture* NormalMapTexture(const ON_Material& material)
{
  for (const ON_Texture& texture : material.m_textures)
    if (texture.m_bOn && texture.IsTangentSpaceNormalMap()) return &texture;
  return nullptr;
}

// The material's first switched-on occlusion texture, or null.
const ON_Texture* OcclusionTexture(const ON_Material& material)
{
  for (const ON_Texture& texture : material.m_textures)
    if (texture.m_bOn && texture.m_type == ON_Texture::occlusion_texture) return &texture;
  return nullptr;
}

void AppendBytes(void* context, void* data, int size)
{
  auto* bytes = static_cast<std::vector<unsigned char>*>(context);
  bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
}

bool RgbPng(const ON_wString& path, bool bGreenDown, std::vector<unsigned char>& png);

// The normal map as an RGB PNG, top row first, in glTF's convention (green up the image): a
// DirectX map's green is turned over. False when the image cannot be read.
bool NormalMapPng(const ON_Texture& texture, std::vector<unsigned char>& png)
{
  return RgbPng(texture.m_filename, texture.m_normal_map == ON_Texture::tangent_space_normal_map_y_down, png);
}

// The image file as an RGB PNG, top row first, its green turned over when asked. False when
// the image cannot be read.
bool RgbPng(const ON_wString& path, bool bGreenDown, std::vector<unsigned char>& png)
{
  CRhinoDib image;
  if (image.ReadFromFile(path) != 1) return false;
  const int width = image.Width(), height = image.Height();
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  for (int row = 0; row < height; row++)
  {
    unsigned char* out = rgb.data() + static_cast<std::size_t>(row) * width * 3;
    std::copy_n(image.Row(height - 1 - row), 3 * width, out);
    for (int x = 0; bGreenDown && x < width; x++)
      out[3 * x + 1] = static_cast<unsigned char>(255 - out[3 * x + 1]);
  }
  png.clear();
  return stbi_write_png_to_func(AppendBytes, &png, width, height, 3, rgb.data(), width * 3) != 0;
}

// Adds an embedded PNG as an image and a texture with the one sampler; the texture's index.
int AddPngTexture(tinygltf::Model& model, const std::vector<unsigned char>& png, const std::string& name);

// The diffuse bake with the transparency bake's mean as alpha (the display's coverage), as
// an RGBA PNG, top row first.
bool CombinedPng(const CRhinoDib& diffuse, const CRhinoDib& coverage, std::vector<unsigned char>& png)
{
  if (diffuse.IsEmpty() || diffuse.Width() != coverage.Width() || diffuse.Height() != coverage.Height())
    return false;
  const int width = diffuse.Width(), height = diffuse.Height();
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
  for (int row = 0; row < height; row++)
  {
    const unsigned char* colour = diffuse.Row(height - 1 - row);
    const unsigned char* cover = coverage.Row(height - 1 - row);
    unsigned char* out = rgba.data() + static_cast<std::size_t>(row) * width * 4;
    for (int x = 0; x < width; x++)
    {
      std::copy_n(colour + 3 * x, 3, out + 4 * x);
      out[4 * x + 3] =
          static_cast<unsigned char>((cover[3 * x] + cover[3 * x + 1] + cover[3 * x + 2] + 1) / 3);
    }
  }
  png.clear();
  return stbi_write_png_to_func(AppendBytes, &png, width, height, 4, rgba.data(), width * 4) != 0;
}

// Appends `values` to the buffer as a new view (4-byte aligned) and returns its index.
template <class T> int AddView(tinygltf::Model& model, const std::vector<T>& values, int target)
{
  // The buffer must already exist; BuildModel creates it before anything is added.
  std::vector<unsigned char>& data = model.buffers[0].data;
  // Rounds the end of the buffer up to a multiple of 4: 10 becomes 12, and 12 stays 12. An
  // embedded PNG can have any length, and the float and 32-bit index accessors that follow need
  // aligned offsets.
  data.resize((data.size() + 3) & ~std::size_t{3});
  tinygltf::BufferView view;
  view.buffer = 0;
  // Taken after the padding and before the insert, so that it points at the first byte of the new
  // values.
  view.byteOffset = data.size();
  view.byteLength = values.size() * sizeof(T);
  view.target = target;
  const auto* first = reinterpret_cast<const unsigned char*>(values.data());
  // The values are copied as raw memory and no stride is set, so T must be tightly packed: three
  // floats, 12 bytes, for a VEC3.
  data.insert(data.end(), first, first + view.byteLength);
  model.bufferViews.push_back(view);
  return static_cast<int>(model.bufferViews.size() - 1);
}

// Describes a whole view from its first byte. `count` is the number of elements, not of bytes or
// floats: 4 points are 4, not 12.
int AddAccessor(tinygltf::Model& model, int view, int component, int type, std::size_t count)
{
  tinygltf::Accessor accessor;
  accessor.bufferView = view;
  accessor.componentType = component;
  accessor.type = type;
  accessor.count = count;
  model.accessors.push_back(accessor);
  return static_cast<int>(model.accessors.size() - 1);
}

void AddPrimitive(tinygltf::Model& model, const CExportMesh& mesh, tinygltf::Primitive& primitive)
{
  const std::size_t count = mesh.m_points.size();
  const int positions = AddAccessor(model, AddView(model, mesh.m_points, TINYGLTF_TARGET_ARRAY_BUFFER),
                                    TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, count);
  std::vector<double> lo(3, std::numeric_limits<double>::infinity()), hi(3, -lo[0]);
  for (const ON_3fPoint& p : mesh.m_points)
    for (int k = 0; k < 3; k++)
    {
      lo[k] = std::min(lo[k], double((&p.x)[k]));
      hi[k] = std::max(hi[k], double((&p.x)[k]));
    }
  model.accessors[positions].minValues = lo;
  model.accessors[positions].maxValues = hi;
  primitive.attributes["POSITION"] = positions;
  primitive.attributes["NORMAL"] =
      AddAccessor(model, AddView(model, mesh.m_normals, TINYGLTF_TARGET_ARRAY_BUFFER),
                  TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, count);
  if (!mesh.m_tex.empty())
    primitive.attributes["TEXCOORD_0"] =
        AddAccessor(model, AddView(model, mesh.m_tex, TINYGLTF_TARGET_ARRAY_BUFFER),
                    TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, count);
  if (!mesh.m_tangents.empty())
    primitive.attributes["TANGENT"] =
        AddAccessor(model, AddView(model, mesh.m_tangents, TINYGLTF_TARGET_ARRAY_BUFFER),
                    TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, count);
  primitive.indices =
      AddAccessor(model, AddView(model, mesh.m_indices, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                  TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, mesh.m_indices.size());
  primitive.mode = TINYGLTF_MODE_TRIANGLES;
}

int AddMaterial(tinygltf::Model& model, const CExportObject& item, const std::vector<unsigned char>& png,
                const std::string& name)
{
  const ON_Material& source = item.m_object->ObjectMaterial();
  tinygltf::Material material;
  material.name = name;
  material.doubleSided = true;
  material.pbrMetallicRoughness.metallicFactor = 0.0;
  material.pbrMetallicRoughness.roughnessFactor = 1.0;
  std::vector<double>& factor = material.pbrMetallicRoughness.baseColorFactor;
  factor = {1.0, 1.0, 1.0, item.m_opacity};
  // glTF's factor is linear; the diffuse colour is sRGB-encoded as the images are. Alpha is
  // linear in both.
  const auto linear = [](double c) { return double(SrgbToLinear(float(c))); };
  if (png.empty())
    factor = {linear(source.m_diffuse.FractionRed()), linear(source.m_diffuse.FractionGreen()),
              linear(source.m_diffuse.FractionBlue()), item.m_opacity};
  if (item.m_opacity < 1.0 || item.m_bTransparencyImage) material.alphaMode = "BLEND";
  if (!png.empty())
    material.pbrMetallicRoughness.baseColorTexture.index = AddPngTexture(model, png, material.name);
  if (!item.m_normal_png.empty())
    material.normalTexture.index = AddPngTexture(model, item.m_normal_png, material.name + " normal map");
  if (!item.m_occlusion_png.empty())
    material.occlusionTexture.index =
        AddPngTexture(model, item.m_occlusion_png, material.name + " ambient occlusion");
  model.materials.push_back(material);
  return static_cast<int>(model.materials.size() - 1);
}

int AddPngTexture(tinygltf::Model& model, const std::vector<unsigned char>& png, const std::string& name)
{
  tinygltf::Image image;
  image.name = name;
  image.mimeType = "image/png";
  image.bufferView = AddView(model, png, 0);
  model.images.push_back(image);
  tinygltf::Texture texture;
  texture.source = static_cast<int>(model.images.size() - 1);
  texture.sampler = 0;
  model.textures.push_back(texture);
  return static_cast<int>(model.textures.size() - 1);
}

tinygltf::Model BuildModel(const std::vector<CExportObject>& items)
{
  tinygltf::Model model;
  model.asset.version = "2.0";
  model.asset.generator = "Velmora";
  model.buffers.resize(1);
  // Trilinear where minified, repeating, as the display samples.
  tinygltf::Sampler sampler;
  sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
  sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
  model.samplers.push_back(sampler);
  tinygltf::Scene scene;
  for (const CExportObject& item : items)
  {
    tinygltf::Mesh mesh;
    mesh.name = ObjectLabel(*item.m_object);
    const auto add = [&](const std::vector<CExportMesh>& parts, int material)
    {
      for (const CExportMesh& part : parts)
      {
        tinygltf::Primitive primitive;
        AddPrimitive(model, part, primitive);
        primitive.material = material;
        mesh.primitives.push_back(primitive);
      }
    };
    if (item.m_tiles.empty()) add(item.m_meshes, AddMaterial(model, item, item.m_png, mesh.name));
    for (const CExportObject::CTilePart& tile : item.m_tiles)
      add(tile.m_meshes, AddMaterial(model, item, tile.m_png, mesh.name + " " + std::to_string(tile.m_tile)));
    model.meshes.push_back(mesh);
    tinygltf::Node node;
    node.name = mesh.name;
    node.mesh = static_cast<int>(model.meshes.size() - 1);
    tinygltf::Value::Object extras;
    extras["id"] = tinygltf::Value(ON_UuidToString(item.m_object->Attributes().m_uuid));
    node.extras = tinygltf::Value(extras);
    model.nodes.push_back(node);
    scene.nodes.push_back(static_cast<int>(model.nodes.size() - 1));
  }
  if (model.images.empty()) model.samplers.clear();
  model.scenes.push_back(scene);
  model.defaultScene = 0;
  return model;
}

std::vector<unsigned char> Serialize(const tinygltf::Model& model, bool bBinary)
{
  tinygltf::TinyGLTF writer;
  std::ostringstream stream;
  // The last two arguments are pretty printing and binary output: the text form is indented, the
  // .glb is not.
  writer.WriteGltfSceneToStream(&model, stream, !bBinary, bBinary);
  const std::string text = stream.str();
  return std::vector<unsigned char>(text.begin(), text.end());
}

// A file name as a relative URI reference: every byte but the unreserved characters of
// RFC 3986 percent-encoded (a space, a '#' or a UTF-8 letter in a name would otherwise make a
// reference that engines resolve to another file, or none).
std::string UriOfFileName(const std::string& name)
{
  static const char* const hex = "0123456789ABCDEF";
  std::string uri;
  for (const unsigned char c : name)
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
      uri += static_cast<char>(c);
    else
      uri += {'%', hex[c >> 4], hex[c & 15]};
  return uri;
}

// The camera `velmora render` uses by default (one that frames every object), in glTF's frame.
CPreviewCamera PreviewCamera(const CRhinoDoc& doc, double metres_per_unit)
{
  CRhinoViewport viewport;
  std::string unused;
  CRhinoDisplayPipeline::SetupViewport(doc, ON_wString(), viewport.Width(), viewport.Height(), viewport,
                                       unused);
  CPreviewCamera camera;
  // Location and target get the same scale as the geometry, so the view frames the exported model
  // as it did the document. The up vector is a direction and is only turned.
  camera.m_location = GltfPointFromModel(viewport.CameraLocation(), metres_per_unit);
  camera.m_target = GltfPointFromModel(viewport.CameraTarget(), metres_per_unit);
  camera.m_up = GltfVectorFromModel(viewport.CameraUp());
  camera.m_lens_angle = viewport.LensAngle();
  return camera;
}
} // namespace

std::string GltfBufferFile(const std::string& path)
{
  if (!EndsWith(path, ".gltf")) return {};
  return std::filesystem::path(path).replace_extension(".bin").string();
}

std::string GltfExportPathProblem(const std::string& path)
{
  if (EndsWith(path, ".glb") || EndsWith(path, ".gltf")) return {};
  return "cannot export to " + path + ": the file name must end in .glb or .gltf";
}

bool HasDiffuseSource(const CRhinoObject& object)
{
  return HasChannelSource(DiffuseChannel, object);
}

CGltfExport::CGltfExport(CGltfExportOptions options) : m_options(std::move(options)) {}

std::unique_ptr<CTextureBaker> CGltfExport::NewBaker(const CBakeChannel& channel, const CRhinoObject& object,
                                                     int tile) const
{
  const bool bSeams = &channel == &DiffuseChannel && m_options.m_image.m_bSeams;
  auto baker =
      std::make_unique<CTextureBaker>(channel, m_options.m_width, m_options.m_height, bSeams, &object);
  CRhinoImageOptions options = m_options.m_image;
  options.m_tile = tile;
  baker->SetImageOptions(options);
  return baker;
}

bool CGltfExport::Export(CRhinoDoc& doc, const ON_SimpleArray<const CRhinoObject*>& objects)
{
  m_error.clear();
  m_warnings.clear();
  const std::string path = m_options.m_path.ToUtf8();
  const std::string preview = m_options.m_preview_path.ToUtf8();
  const bool bBinary = EndsWith(path, ".glb");
  if (m_error = GltfExportPathProblem(path); !m_error.empty()) return false;
  if (m_options.m_width < 1 || m_options.m_height < 1)
  {
    m_error = "cannot export " + path + ": the texture size must be at least 1 x 1";
    return false;
  }
  if (!TryFolderOf(path, m_error) || (!preview.empty() && !TryFolderOf(preview, m_error))) return false;
  CPreviewModules page_modules;
  if (!preview.empty() && !ReadPreviewModules(preview, page_modules, m_error)) return false;

  // Geometry first, then what must be baked, so that a missing bake is known before any.
  std::vector<CExportObject> items;
  std::string missing;
  for (const CRhinoObject* object : objects)
  {
    CExportObject item;
    item.m_object = object;
    ON_SimpleArray<const ON_Mesh*> meshes;
    object->GetMeshes(ON::render_mesh, meshes);
    const ON_Texture* normal_map = NormalMapTexture(object->ObjectMaterial());
    if (normal_map && !NormalMapPng(*normal_map, item.m_normal_png))
      m_warnings.push_back(ObjectLabel(*object) + "'s normal map " + normal_map->m_filename.ToUtf8() +
                           " cannot be read: exported without it");
    const bool bDiffuseSource = HasDiffuseSource(*object),
               bTransparencySource = HasTransparencySource(*object);
    const bool bLooksUp = bDiffuseSource || bTransparencySource || !item.m_normal_png.empty();
    // The options' occlusion image of the object, else its material's.
    std::optional<ON_wString> occlusion;
    for (const auto& [id, image] : m_options.m_occlusion_images)
      if (id == object->Attributes().m_uuid) occlusion = image;
    if (const ON_Texture* texture = OcclusionTexture(object->ObjectMaterial()); texture && !occlusion)
      occlusion = texture->m_filename;
    if (occlusion && !RgbPng(*occlusion, false, item.m_occlusion_png))
      m_warnings.push_back(ObjectLabel(*object) + "'s ambient-occlusion image " + occlusion->ToUtf8() +
                           " cannot be read: exported without it");
    bool bTex = true;
    int non_finite_faces = 0;
    for (const ON_Mesh* mesh : meshes)
    {
      CExportMesh part = item.m_normal_png.empty()
                             ? CExportMesh()
                             : ExportMeshWithTangents(*mesh, m_options.m_metres_per_unit);
      if (part.m_indices.empty()) part = ExportMesh(*mesh, m_options.m_metres_per_unit, bLooksUp);
      non_finite_faces += part.m_non_finite_faces;
      if (part.m_indices.empty()) continue; // glTF has no empty primitives
      bTex = bTex && !part.m_tex.empty();
      item.m_meshes.push_back(std::move(part));
    }
    if (non_finite_faces > 0)
      m_warnings.push_back(ObjectLabel(*object) + ": " + std::to_string(non_finite_faces) +
                           (non_finite_faces == 1 ? " face has" : " faces have") +
                           " a vertex or texture coordinate that is not a finite number: left out");
    if (item.m_meshes.empty())
    {
      m_warnings.push_back(ObjectLabel(*object) + " has no render mesh faces: left out");
      continue;
    }
    if (!bTex)
    {
      item.m_normal_png.clear();
      item.m_occlusion_png.clear();
      for (CExportMesh& mesh : item.m_meshes)
      {
        mesh.m_tex.clear();
        mesh.m_tangents.clear();
      }
      m_warnings.push_back(ObjectLabel(*object) + " has no texture coordinates: exported without a texture");
    }
    const ON_Material& material = object->ObjectMaterial();
    item.m_opacity = std::clamp(1.0 - material.m_transparency, 0.0, 1.0);
    item.m_bTextured = bTex && bDiffuseSource;
    item.m_bTransparencyImage = bTex && bTransparencySource;
    if (!item.m_bTextured && !item.m_bTransparencyImage && item.m_normal_png.empty() &&
        item.m_occlusion_png.empty())
      for (CExportMesh& mesh : item.m_meshes)
        mesh.m_tex.clear(); // no image to look up
    if (item.m_bTextured || item.m_bTransparencyImage)
    {
      // Faces beyond tile 1001: a material per tile, each with that tile's bake.
      std::vector<CExportObject::CTilePart> tiles = SplitByTile(item.m_meshes);
      if (tiles.size() > 1 || (tiles.size() == 1 && tiles.front().m_tile != kUdimFirstTile))
      {
        item.m_tiles = std::move(tiles);
        item.m_meshes.clear();
        if (!item.m_normal_png.empty() || !item.m_occlusion_png.empty())
          m_warnings.push_back(ObjectLabel(*object) +
                               "'s normal map and ambient-occlusion image are one image over its UDIM tiles: "
                               "exported without them");
        item.m_normal_png.clear();
        item.m_occlusion_png.clear();
        for (CExportObject::CTilePart& tile : item.m_tiles)
          for (CExportMesh& mesh : tile.m_meshes)
            mesh.m_tangents.clear();
      }
    }
    if (!m_options.m_bBakeMissing)
    {
      // Each tile's bake of a UDIM object, else the one of 0..1.
      std::vector<int> tiles;
      for (const CExportObject::CTilePart& tile : item.m_tiles)
        tiles.push_back(tile.m_tile);
      if (tiles.empty()) tiles.push_back(0);
      const auto cached = [&](const CBakeChannel& channel)
      {
        for (const int tile : tiles)
        {
          const std::unique_ptr<CTextureBaker> baker = NewBaker(channel, *object, tile);
          if (!CRhRdkTextureCache(m_options.m_width, m_options.m_height,
                                  baker->ComputeCacheKey(baker->Channel().m_key_seed))
                   .HasCachedTexture())
            return false;
        }
        return true;
      };
      const bool bDiffuse = !item.m_bTextured || cached(DiffuseChannel);
      const bool bTransparency = !item.m_bTransparencyImage || cached(TransparencyChannel);
      if (!bDiffuse || !bTransparency) missing += (missing.empty() ? "" : ", ") + ObjectLabel(*object);
    }
    items.push_back(std::move(item));
  }
  if (items.empty())
  {
    m_error = "cannot export " + path + ": none of the objects has render mesh faces";
    return false;
  }
  if (!missing.empty())
  {
    m_error = "no baked " + std::to_string(m_options.m_width) + "x" + std::to_string(m_options.m_height) +
              " texture in the cache for " + missing +
              " (bake missing textures to make them: --bake-missing)";
    return false;
  }

  for (CExportObject& item : items)
  {
    if (!item.m_bTextured && !item.m_bTransparencyImage) continue;
    // The bakes as values, as the cache holds them (or drawn where it cannot): the PNG without
    // the cache's own chunk, or the pixels to combine with the coverage. `tile` 0 is 0..1.
    const auto bake = [&](int tile, std::vector<unsigned char>& png)
    {
      CBakeResult diffuse =
          NewBaker(DiffuseChannel, *item.m_object, tile)->BakeImage(item.m_bTransparencyImage);
      bool bBaked = diffuse.Succeeded();
      if (bBaked && item.m_bTransparencyImage)
      {
        const CBakeResult coverage = NewBaker(TransparencyChannel, *item.m_object, tile)->BakeImage();
        bBaked = coverage.Succeeded() && CombinedPng(diffuse.m_image, coverage.m_image, png);
      }
      else if (bBaked)
      {
        png = std::move(diffuse.m_png);
        if (png.empty()) bBaked = diffuse.m_image.Encode("bake.png", png);
      }
      if (!bBaked)
        m_error = "cannot bake the textures of " + ObjectLabel(*item.m_object) +
                  (tile != 0 ? " (tile " + std::to_string(tile) + ")" : "") +
                  (diffuse.m_error.empty() ? "" : ": " + diffuse.m_error);
      return bBaked;
    };
    if (item.m_tiles.empty() && !bake(0, item.m_png)) return false;
    for (CExportObject::CTilePart& tile : item.m_tiles)
      if (!bake(tile.m_tile, tile.m_png)) return false;
  }

  tinygltf::Model model = BuildModel(items);
  std::vector<unsigned char> bytes = Serialize(model, bBinary);
  if (!bBinary)
  {
    // The geometry and images go to the side file; the .gltf names it.
    const std::filesystem::path bin = GltfBufferFile(path);
    const std::vector<unsigned char>& data = model.buffers[0].data;
    if (!RhinoWriteFile(bin.string(), data.data(), data.size(), m_error)) return false;
    std::string text(bytes.begin(), bytes.end());
    nlohmann::json json = nlohmann::json::parse(text);
    json["buffers"][0]["uri"] = UriOfFileName(bin.filename().string());
    text = json.dump(2);
    bytes.assign(text.begin(), text.end());
  }
  if (!RhinoWriteFile(path, bytes.data(), bytes.size(), m_error)) return false;
  if (!preview.empty())
  {
    const std::vector<unsigned char> glb = bBinary ? bytes : Serialize(model, true);
    if (!WriteGltfPreviewPage(preview, page_modules, glb, PreviewCamera(doc, m_options.m_metres_per_unit),
                              m_error))
      return false;
  }
  return true;
}
