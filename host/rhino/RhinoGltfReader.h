#pragma once
// Reading glTF 2.0 files: `.gltf` (JSON text, buffers and images in side files or data: URIs)
// and `.glb` (the binary container, its buffer in the file). Our own reader on the JSON
// library: every index, count, stride and byte range is checked against the bytes actually
// present, and the totals against RhinoLimits, before anything is allocated for them.
//
// Side files (the `uri` of buffers and images) are opened through RhinoInputFile (regular
// files only, never blocking) and only inside the glTF file's folder: a uri is
// percent-decoded and then must be a relative path without "." or ".." segments, an empty
// segment, a backslash or a NUL; absolute paths and every scheme but `data:` (base64 only)
// are refused. All buffers of one file together are held to RhinoLimits::MaxInputFileBytes.
//
// The meshes follow RhinoImportMeshFile's contract (host/rhino/RhinoMeshImport.h), as the
// import library gave them: one mesh per triangle primitive (mode 4; strips and fans become
// triangles; points and lines are dropped) and node that shows it, in world coordinates (the
// node transforms applied; normals by the inverse transpose, renormalised, unless the
// transform is the identity, under which points and normals stay as stored; a mirroring
// transform keeps each triangle's corners in the file's order), identical vertices joined, TEXCOORD_0 as
// surface parameters and texture coordinates with v flipped (v' = 1 - v) so that v = 0 is the
// bottom of the image. Nodes, materials, textures, samplers and images are kept as records
// for callers that make objects and materials from them.

#include "host/opennurbs/ON_Mesh.h"
#include "host/opennurbs/ON_Xform.h"

#include <cstddef>
#include <string>
#include <vector>

// A material's use of a texture; m_texture -1: none.
struct CRhinoGltfTextureUse
{
  int m_texture = -1; // index into CRhinoGltfFile::m_textures
  int m_texcoord = 0; // the TEXCOORD_n set it reads
  double m_scale = 1; // normalTexture.scale, occlusionTexture.strength; 1 otherwise
};

// A material as the file states it (colour factors in linear light, as glTF defines them).
struct CRhinoGltfMaterial
{
  enum class EAlpha
  {
    Opaque,
    Mask,
    Blend
  };
  std::string m_name;
  double m_base_color[4] = {1, 1, 1, 1};
  CRhinoGltfTextureUse m_base_color_texture;
  double m_metallic = 1;
  double m_roughness = 1;
  CRhinoGltfTextureUse m_normal_texture;
  double m_emissive[3] = {0, 0, 0};
  CRhinoGltfTextureUse m_emissive_texture;
  EAlpha m_alpha = EAlpha::Opaque;
  double m_alpha_cutoff = 0.5;
  bool m_bDoubleSided = false;
};

// glTF's sampler codes (9728 nearest, 9729 linear, ...; wrap 33071 clamp, 33648 mirrored,
// 10497 repeat); -1: not given.
struct CRhinoGltfSampler
{
  int m_mag_filter = -1;
  int m_min_filter = -1;
  int m_wrap_s = 10497;
  int m_wrap_t = 10497;
};

struct CRhinoGltfTexture
{
  int m_image = -1;   // index into m_images; -1: none
  int m_sampler = -1; // index into m_samplers; -1: the default sampler
};

// Where an image's encoded bytes are: exactly one of a buffer view, a side file or the
// bytes of a data: URI. Images are not read or decoded by the reader (RhinoGltfImageBytes).
struct CRhinoGltfImage
{
  std::string m_name;
  std::string m_mime_type;
  int m_buffer_view = -1;
  std::string m_file;                 // the side file's path, checked as above; empty: none
  std::vector<unsigned char> m_bytes; // decoded from a data: URI
};

struct CRhinoGltfBufferView
{
  int m_buffer = 0;
  std::size_t m_offset = 0; // in bytes, within the buffer
  std::size_t m_length = 0;
};

struct CRhinoGltfNode
{
  std::string m_name;
  int m_parent = -1; // -1: a root
  int m_mesh = -1;   // index into the file's meshes; -1: none
  std::vector<int> m_children;
  ON_Xform m_world;        // the node's transform to world coordinates (file units, y up)
  bool m_bInScene = false; // reached from the scene that was read
};

struct CRhinoGltfMesh
{
  std::string m_name;
  std::vector<int> m_primitive_materials; // per primitive, points and lines included; -1: default
};

// One primitive as shown by one node.
struct CRhinoGltfPart
{
  ON_Mesh m_mesh;
  int m_node = -1;
  int m_mesh_index = -1;
  int m_primitive = -1;
  int m_material = -1; // index into m_materials; -1: the default material
};

struct CRhinoGltfFile
{
  // Depth first over the scene's nodes (children in order), each node's primitives in order.
  std::vector<CRhinoGltfPart> m_parts;
  std::vector<CRhinoGltfNode> m_nodes;
  std::vector<int> m_roots; // the scene's root nodes, in order
  std::vector<CRhinoGltfMesh> m_meshes;
  std::vector<CRhinoGltfMaterial> m_materials;
  std::vector<CRhinoGltfTexture> m_textures;
  std::vector<CRhinoGltfSampler> m_samplers;
  std::vector<CRhinoGltfImage> m_images;
  std::vector<CRhinoGltfBufferView> m_buffer_views;
  std::vector<std::vector<unsigned char>> m_buffers; // each exactly its byteLength
  // Node indices from the scene's root down to `node`, inclusive.
  std::vector<int> NodePath(int node) const;
};

// Reads the file at `path` (UTF-8): binary when its extension is `.glb` (any case), JSON
// text otherwise; never by its content. False with a one-line reason without the path
// ("accessors[2]: 40 elements of 12 bytes run past bufferViews[1] (36 bytes)"); `file` is
// then unspecified.
bool RhinoReadGltfFile(const std::string& path, CRhinoGltfFile& file, std::string& reason);

// The same over bytes in memory; side files are looked up in `folder` (which need not exist).
bool RhinoReadGltf(const unsigned char* data, std::size_t size, bool bBinary, const std::string& folder,
                   CRhinoGltfFile& file, std::string& reason);

// Moves the parts' meshes to the end of `meshes` in the order the import library gave them:
// by material, then those without normals before those with, without UVs before with, then
// in scene order. The import library numbered the materials in the order they are first
// named when each node's children are read before its own mesh, the default material last.
void RhinoTakeGltfMeshes(CRhinoGltfFile& file, std::vector<ON_Mesh>& meshes);

// The encoded bytes of image `image` of `file` (its side file read through the input rules).
// False with a one-line reason.
bool RhinoGltfImageBytes(const CRhinoGltfFile& file, int image, std::vector<unsigned char>& bytes,
                         std::string& reason);
