/*
 * Reads a mesh file into one scene form whatever its format. RhinoReadMeshScene checks the file,
 * then picks a reader by extension, or for PLY with the help of the file's first bytes; what is
 * left goes to the child process. The readers fill a fresh scene, adding materials in file order
 * so that a part's material index stays valid, and put what they cannot keep into its warnings.
 * Names are made unique last, once the parts are known. Coordinates stay in the file's own axes:
 * the scene only records the up axis, and RhinoTurnYUpToZUp is a separate step.
 */
#include "host/rhino/RhinoMeshScene.h"

#include "host/rhino/ObjMeshReader.h"
#include "host/rhino/RhinoDocumentPaths.h"
#include "host/rhino/RhinoGltfReader.h"
#include "host/rhino/RhinoInputFile.h"
#include "host/rhino/RhinoLimits.h"
#include "host/rhino/RhinoMeshHandback.h"
#include "host/rhino/RhinoMeshImport.h"
#include "host/rhino/RhinoMeshReaderProcess.h"
#include "host/rhino/RhinoPrintableBytes.h"
#include "host/rhino/RhinoSrgb.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace
{
// Joins a glTF file's path and an image index; RhinoEmbeddedImagePath writes it and
// RhinoSplitEmbeddedImagePath looks for it, so both must use this one constant.
constexpr char kEmbeddedImageMark[] = "#image=";

std::string LowerExtension(const std::string& path)
{
  // "a/Wheel.GLB" gives ".glb"; a name without an extension gives an empty string. The unsigned
  // char parameter matters because std::tolower is undefined for negative values.
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

bool IsGltfName(const std::string& path)
{
  const std::string extension = LowerExtension(path);
  return extension == ".gltf" || extension == ".glb";
}

// An 8-bit sRGB channel of a linear-light factor, rounded.
int SrgbByte(double linear)
{
  // A linear 0.5 becomes about 0.735 on the sRGB curve and so 188, where Byte would give 128.
  return static_cast<int>(std::lround(LinearToSrgb(static_cast<float>(linear)) * 255.0f));
}

// An 8-bit channel of a factor 0 to 1 taken as it is.
int Byte(double value)
{
  return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

// Makes each part's name unique, in order, by the smallest free suffix ".2", ".3", ...
void MakeNamesUnique(std::vector<CRhinoMeshScenePart>& parts)
{
  // Original names are reserved before any renaming, so a new suffix cannot take a name that a
  // later part already has. "Wheel", "Wheel", "Wheel.2" becomes "Wheel", "Wheel.3", "Wheel.2".
  std::set<std::string> used;
  for (const CRhinoMeshScenePart& part : parts)
    used.insert(part.m_name);
  std::map<std::string, int> seen; // how often each name was met so far
  for (CRhinoMeshScenePart& part : parts)
  {
    int& count = seen[part.m_name];
    // The first part with a name keeps it. For the second, `count` is now 2, so the search below
    // starts at ".2".
    if (count++ == 0) continue;
    std::string name;
    // The condition builds the candidate and tests it in one go; `name` holds the free one when
    // the loop ends.
    for (int k = count; used.count(name = part.m_name + "." + std::to_string(k)); k++)
      ;
    used.insert(name);
    part.m_name = name;
  }
}

// A texture path as a file names it, in `folder`: backslashes (as Windows tools write them) read
// as slashes.
std::string TexturePath(const std::string& folder, std::string name)
{
  // "maps\wood.png" becomes "maps/wood.png" before it is resolved, since a backslash is an
  // ordinary character in a POSIX file name.
  std::replace(name.begin(), name.end(), '\\', '/');
  return RhinoResolveInFolder(folder, name);
}

ON_Texture ImageTexture(const std::string& file, ON_Texture::TYPE type)
{
  ON_Texture texture;
  texture.m_filename = ON_wString(file.c_str());
  texture.m_type = type;
  return texture;
}

// A glTF texture use as an ON_Texture: the image's side file, or the image inside the glTF
// file; the sampler's magnification filter (bilinear unless nearest). False when the use
// names no image.
bool GltfTexture(const std::string& path, const CRhinoGltfFile& file, const CRhinoGltfTextureUse& use,
                 ON_Texture::TYPE type, const char* what, CRhinoMeshScene& scene, ON_Texture& out)
{
  // Indices come from the file, so both the texture and its image are range-checked; a negative
  // index means that none is named.
  if (use.m_texture < 0 || use.m_texture >= int(file.m_textures.size())) return false;
  const CRhinoGltfTexture& texture = file.m_textures[std::size_t(use.m_texture)];
  if (texture.m_image < 0 || texture.m_image >= int(file.m_images.size())) return false;
  const CRhinoGltfImage& image = file.m_images[std::size_t(texture.m_image)];
  // An image without a side file is named by its image index, not the texture's: texture 5 showing
  // image 2 of "a.glb" becomes "a.glb#image=2".
  out =
      ImageTexture(image.m_file.empty() ? RhinoEmbeddedImagePath(path, texture.m_image) : image.m_file, type);
  // Stays -1 without a valid sampler, which ends up as the linear filter below.
  int filter = -1;
  if (texture.m_sampler >= 0 && texture.m_sampler < int(file.m_samplers.size()))
  {
    const CRhinoGltfSampler& sampler = file.m_samplers[std::size_t(texture.m_sampler)];
    filter = sampler.m_mag_filter;
    // An unsupported wrap or texture coordinate set only adds a warning; the texture is still
    // used.
    if (sampler.m_wrap_s != 10497 || sampler.m_wrap_t != 10497)
      scene.m_warnings.push_back(
          std::string("textures[") + std::to_string(use.m_texture) + "] (" + what +
          "): only repeating images are sampled; its clamped or mirrored wrap is not kept");
  }
  out.m_filter = filter == 9728 ? ON_Texture::nearest_filter : ON_Texture::linear_filter;
  if (use.m_texcoord != 0)
    scene.m_warnings.push_back(std::string("textures[") + std::to_string(use.m_texture) + "] (" + what +
                               "): reads TEXCOORD_" + std::to_string(use.m_texcoord) +
                               "; only TEXCOORD_0 is read, which it is mapped by");
  return true;
}

ON_Material GltfMaterial(const std::string& path, const CRhinoGltfFile& file, const CRhinoGltfMaterial& m,
                         CRhinoMeshScene& scene)
{
  ON_Material out;
  out.m_material_name = ON_wString(m.m_name.c_str());
  out.m_diffuse =
      ON_Color(SrgbByte(m.m_base_color[0]), SrgbByte(m.m_base_color[1]), SrgbByte(m.m_base_color[2]));
  out.m_emission = ON_Color(SrgbByte(m.m_emissive[0]), SrgbByte(m.m_emissive[1]), SrgbByte(m.m_emissive[2]));
  // An opaque material ignores its alpha. In the other modes a base colour alpha of 0.25 gives a
  // transparency of 0.75.
  if (m.m_alpha != CRhinoGltfMaterial::EAlpha::Opaque)
    out.m_transparency = 1.0 - std::clamp(m.m_base_color[3], 0.0, 1.0);
  ON_Texture texture;
  if (GltfTexture(path, file, m.m_base_color_texture, ON_Texture::bitmap_texture, "baseColorTexture", scene,
                  texture))
    out.m_textures.Append(texture);
  // `texture` can be reused because GltfTexture assigns it afresh before returning true, so
  // nothing of the base colour texture carries over.
  if (GltfTexture(path, file, m.m_normal_texture, ON_Texture::bump_texture, "normalTexture", scene, texture))
  {
    texture.m_normal_map = ON_Texture::tangent_space_normal_map; // glTF's green runs along +Y
    out.m_textures.Append(texture);
  }
  return out;
}

// Whether `name` is a relative path without "." or ".." segments: a side file inside the
// folder of the file naming it.
bool IsInsideFolder(const std::string& name)
{
  if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
  // Iterating a path yields an empty last segment after a trailing slash, so "maps/" is refused as
  // well. "mtl/a.mtl" passes and "../a.mtl" does not.
  for (const std::filesystem::path& segment : std::filesystem::path(name))
    if (segment == "." || segment == ".." || segment.empty()) return false;
  return true;
}

// An MTL material as the document holds it: Kd, d (else 1 - Tr), Ke; map_Kd, map_d, and
// map_bump, bump or norm as a tangent-space normal map. Texture names are relative to `folder`.
ON_Material MtlMaterial(const tinyobj::material_t& m, const std::string& folder)
{
  ON_Material out;
  out.m_material_name = ON_wString(m.name.c_str());
  out.m_diffuse = ON_Color(Byte(m.diffuse[0]), Byte(m.diffuse[1]), Byte(m.diffuse[2]));
  out.m_emission = ON_Color(Byte(m.emission[0]), Byte(m.emission[1]), Byte(m.emission[2]));
  // Dissolve is opacity, so 1 (solid) becomes a transparency of 0.
  out.m_transparency = 1.0 - std::clamp(double(m.dissolve), 0.0, 1.0);
  const auto add = [&](const std::string& name, ON_Texture::TYPE type, bool bNormalMap)
  {
    if (name.empty()) return;
    ON_Texture texture = ImageTexture(TexturePath(folder, name), type);
    if (bNormalMap) texture.m_normal_map = ON_Texture::tangent_space_normal_map;
    out.m_textures.Append(texture);
  };
  add(m.diffuse_texname, ON_Texture::bitmap_texture, false);
  add(m.alpha_texname, ON_Texture::transparency_texture, false);
  // With both kinds of map present, norm wins and the bump map is left out.
  add(m.normal_texname.empty() ? m.bump_texname : m.normal_texname, ON_Texture::bump_texture, true);
  return out;
}

// An OBJ file's meshes split by `usemtl`, with the materials of its `mtllib` files (side files
// inside its folder; one that cannot be read is warned about and its materials are the default).
bool ReadObjScene(const std::string& path, CRhinoMeshScene& scene, std::string& error)
{
  std::vector<ON_Mesh> meshes;
  CRhinoObjMaterialNames names;
  std::string reason;
  // `names` runs parallel to `meshes`: entry i of its mesh names and mesh materials describes mesh
  // i.
  if (!RhinoReadObjMeshes(path, meshes, reason, &names))
  {
    error = "cannot read mesh file " + RhinoPrintableBytes(path) + ": " + RhinoPrintableBytes(reason);
    return false;
  }
  const std::string folder = RhinoFolderOf(RhinoAbsolutePath(path));
  // Shared by all the libraries: LoadMtl appends to `materials` and maps names to positions in
  // that growing list, so indices from an earlier library stay valid. A name defined twice keeps
  // its first index.
  std::map<std::string, int> material_map;
  std::vector<tinyobj::material_t> materials;
  for (const std::string& library : names.m_libraries)
  {
    std::vector<unsigned char> bytes;
    CRhinoFileIdentity identity;
    if (!IsInsideFolder(library))
    {
      scene.m_warnings.push_back("material file \"" + library +
                                 "\" is not a relative path inside the file's folder");
      continue;
    }
    if (!RhinoReadInputFile(RhinoResolveInFolder(folder, library), bytes, identity, reason,
                            RhinoLimits::MaxInputFileBytes))
    {
      scene.m_warnings.push_back("material file " + library + ": " + reason);
      continue;
    }
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    std::string warning, failure;
    tinyobj::LoadMtl(&material_map, &materials, &text, &warning, &failure);
  }
  // Converted one for one and in order, so the indices in `material_map` also fit
  // scene.m_materials.
  for (const tinyobj::material_t& m : materials)
    scene.m_materials.push_back(MtlMaterial(m, folder));
  const std::string stem = std::filesystem::path(path).stem().string();
  for (std::size_t i = 0; i < meshes.size(); i++)
  {
    const std::string& material = names.m_mesh_materials[i];
    const auto found = material_map.find(material);
    // Only a named material that was not found is worth a warning; a mesh without `usemtl` is
    // normal.
    if (!material.empty() && found == material_map.end())
      scene.m_warnings.push_back("material \"" + material + "\" is in no material file; the default is used");
    const std::string& name = names.m_mesh_names[i];
    // Named by the mesh, else by its material, else by the file's stem. The mesh is moved out, so
    // meshes[i] must not be read after this.
    scene.m_parts.push_back({std::move(meshes[i]),
                             !name.empty()      ? name
                             : material.empty() ? stem
                                                : material,
                             std::to_string(i), found == material_map.end() ? -1 : found->second});
  }
  return true;
}

bool ReadGltfScene(const std::string& path, CRhinoMeshScene& scene, std::string& reason)
{
  CRhinoGltfFile file;
  if (!RhinoReadGltfFile(path, file, reason)) return false;
  // Order matters: a part's m_material is passed on below as an index into this list.
  for (const CRhinoGltfMaterial& m : file.m_materials)
    scene.m_materials.push_back(GltfMaterial(path, file, m, scene));
  for (CRhinoGltfPart& part : file.m_parts)
  {
    const CRhinoGltfNode& node = file.m_nodes[std::size_t(part.m_node)];
    std::string name = node.m_name;
    // The node's own name comes first, then its mesh's; the index check covers a node for which no
    // mesh is recorded.
    if (name.empty() && part.m_mesh_index >= 0) name = file.m_meshes[std::size_t(part.m_mesh_index)].m_name;
    if (name.empty()) name = "node " + std::to_string(part.m_node);
    std::string node_path;
    // Nodes 0 and 3 with primitive 1 give "0/3#1". Built from indices, the path does not change
    // when names are missing or repeated.
    for (int n : file.NodePath(part.m_node))
      node_path += (node_path.empty() ? "" : "/") + std::to_string(n);
    scene.m_parts.push_back(
        {std::move(part.m_mesh), name, node_path + "#" + std::to_string(part.m_primitive), part.m_material});
  }
  scene.m_up = CRhinoMeshScene::EUp::Y;
  scene.m_bMetres = true;
  return true;
}

// The meshes the import library's reader handed back, with their names and materials.
bool ReadChildScene(const std::string& path, CRhinoMeshScene& scene, std::string& reason)
{
  CRhinoImportedMeshes found;
  if (!RhinoReadMeshesInChild(path, found, reason)) return false;
  const std::string folder = RhinoFolderOf(RhinoAbsolutePath(path));
  for (const CRhinoImportedMaterial& m : found.m_materials)
  {
    ON_Material out;
    // Without a diffuse colour the ON_Material default stays.
    if (m.m_bHasDiffuse)
      out.m_diffuse = ON_Color(Byte(m.m_diffuse[0]), Byte(m.m_diffuse[1]), Byte(m.m_diffuse[2]));
    // Textures embedded in the file ("*0") are not handed back.
    if (!m.m_texture.empty() && m.m_texture[0] != '*')
      out.m_textures.Append(ImageTexture(TexturePath(folder, m.m_texture), ON_Texture::bitmap_texture));
    else if (!m.m_texture.empty())
      scene.m_warnings.push_back("a texture embedded in the file (" + m.m_texture + ") is not read");
    // Added even when its texture was skipped, so that later materials keep their index.
    scene.m_materials.push_back(out);
  }
  for (std::size_t i = 0; i < found.m_meshes.size(); i++)
  {
    const std::string& name = found.m_names[i];
    const std::uint32_t material = found.m_material_index[i];
    // A material index past the end becomes -1, the default material: index 7 in a file with 3
    // materials, for example.
    scene.m_parts.push_back({std::move(found.m_meshes[i]), name.empty() ? "mesh " + std::to_string(i) : name,
                             std::to_string(i),
                             material < found.m_materials.size() ? static_cast<int>(material) : -1});
  }
  const std::string extension = LowerExtension(path);
  if (extension == ".dae" || extension == ".fbx") scene.m_up = CRhinoMeshScene::EUp::Y;
  return true;
}
} // namespace

bool RhinoReadMeshScene(const std::string& path, CRhinoMeshScene& scene, std::string& error)
{
  // Filled in place of `scene`, which the caller therefore keeps unchanged when reading fails.
  CRhinoMeshScene read;
  std::string reason;
  std::vector<unsigned char> head;
  // Wraps a bare reason in the message naming the file. ReadObjScene and RhinoImportMeshFile fill
  // `error` themselves, so their failures return directly; wrapping them too would name the file
  // twice.
  const auto fail = [&](const std::string& why)
  {
    error = "cannot read mesh file " + RhinoPrintableBytes(path) + ": " + RhinoPrintableBytes(why);
    return false;
  };
  // Runs before a reader is chosen and also delivers the first bytes, which the PLY test below
  // needs.
  if (!RhinoCheckInputFile(path, reason, &head)) return fail(reason);
  if (IsGltfName(path))
  {
    if (!ReadGltfScene(path, read, reason)) return fail(reason);
  }
  else if (LowerExtension(path) == ".obj")
  {
    if (!ReadObjScene(path, read, error)) return false;
  }
  else if (RhinoIsPlyFile(path, head))
  {
    std::vector<ON_Mesh> meshes;
    if (!RhinoImportMeshFile(path, meshes, error)) return false;
    const std::string stem = std::filesystem::path(path).stem().string();
    // Parts share the stem here; MakeNamesUnique tells them apart.
    for (std::size_t i = 0; i < meshes.size(); i++)
      read.m_parts.push_back({std::move(meshes[i]), stem, std::to_string(i), -1});
  }
  else if (!ReadChildScene(path, read, reason))
    return fail(reason);
  if (read.m_parts.empty()) return fail("the file holds no mesh with faces");
  MakeNamesUnique(read.m_parts);
  scene = std::move(read);
  return true;
}

// (1, 2, 3) becomes (1, -3, 2). This is a pure rotation, not a mirroring, so the faces keep their
// winding and need no change.
void RhinoTurnYUpToZUp(ON_Mesh& mesh)
{
  for (ON_3fPoint& p : mesh.m_V)
    p = ON_3fPoint(p.x, -p.z, p.y);
  for (ON_3fVector& n : mesh.m_N)
    n = ON_3fVector(n.x, -n.z, n.y);
  // Face normals still point along the old axes, so they are dropped rather than turned, and
  // cached values computed from the old points go with them.
  mesh.m_FN.Empty();
  mesh.InvalidateCaches();
}

std::string RhinoEmbeddedImagePath(const std::string& file, int image)
{
  return file + kEmbeddedImageMark + std::to_string(image);
}

bool RhinoSplitEmbeddedImagePath(const std::string& path, std::string& file, int& image)
{
  // The last mark counts, so a file name may contain the mark itself: "a#image=1.glb#image=4" is
  // image 4 of "a#image=1.glb".
  const std::size_t mark = path.rfind(kEmbeddedImageMark);
  if (mark == std::string::npos) return false;
  // sizeof counts the terminating null, hence the - 1.
  const std::string digits = path.substr(mark + sizeof(kEmbeddedImageMark) - 1);
  // Nine digits at most, so std::stoi below cannot overflow an int; signs and spaces are refused
  // too.
  if (digits.empty() || digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
    return false;
  std::error_code ec;
  // A real file of that name takes precedence over the embedded reading. `file` and `image` are
  // set only after this last check.
  if (std::filesystem::is_regular_file(path, ec) || !IsGltfName(path.substr(0, mark))) return false;
  file = path.substr(0, mark);
  image = std::stoi(digits);
  return true;
}
