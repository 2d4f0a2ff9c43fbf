#pragma once
// A mesh file read as a scene: its meshes as parts, each with a name, a stable path in the
// file and a material, and the materials as the document holds them. This is what opening a
// mesh file as a document, and a document's `{"file": ..., "part": N}`, read.
//
// Parts, by format:
//   glTF (.gltf, .glb): one part per triangle primitive of each node of the scene that shows
//     a mesh, depth first, in world coordinates of the file (node transforms applied), named by
//     the node (else its mesh, else "node N"). Instanced meshes become separate copies.
//   the import library's formats: one part per mesh it hands back, named by the mesh.
//   OBJ: one part per run of faces between `g`/`o` lines and, when the file names material
//     files, per `usemtl`; PLY: one part. Both named by the file's stem.
// Names are made unique in order by a suffix: "Wheel", "Wheel.2", "Wheel.3".
//
// Materials are ON_Materials with sRGB-encoded 8-bit colours (glTF's linear factors encoded
// by the sRGB curve, rounded) and textures whose m_filename is absolute: a side file, or an
// image inside the scene's file named by RhinoEmbeddedImagePath.

#include "host/opennurbs/ON_Material.h"
#include "host/opennurbs/ON_Mesh.h"

#include <string>
#include <vector>

struct CRhinoMeshScenePart
{
  ON_Mesh m_mesh;
  std::string m_name;  // unique in the scene
  std::string m_path;  // the node and primitive in the file ("0/3#1"), stable between reads
  int m_material = -1; // index into the scene's m_materials; -1: the default material
};

struct CRhinoMeshScene
{
  // The file's own up axis: y for glTF, Collada and FBX (the import library turns the latter
  // two to y-up); none for formats without a convention (OBJ, PLY, STL, ...).
  enum class EUp
  {
    None,
    Y
  };
  std::vector<CRhinoMeshScenePart> m_parts;
  std::vector<ON_Material> m_materials;
  EUp m_up = EUp::None;
  bool m_bMetres = false;              // the format's unit is the metre (glTF)
  std::vector<std::string> m_warnings; // one line each, without the file's name
};

// Reads the mesh file at `path` (UTF-8) under the limits of RhinoImportMeshFile, which picks
// the reader the same way. False with a one-line reason naming the file ("cannot read mesh
// file a.glb: ...") when it cannot be read or holds no mesh with faces.
bool RhinoReadMeshScene(const std::string& path, CRhinoMeshScene& scene, std::string& error);

// Turns a y-up mesh into the document's z-up frame: a quarter turn about x, (x, y, z) ->
// (x, -z, y), points and normals; the inverse of the glTF export's turn.
void RhinoTurnYUpToZUp(ON_Mesh& mesh);

// The path by which textures name image `image` inside the glTF file `file` ("FILE#image=N"),
// and its inverse: true with the file and the index when `path` has that form and names no
// regular file itself.
std::string RhinoEmbeddedImagePath(const std::string& file, int image);
bool RhinoSplitEmbeddedImagePath(const std::string& path, std::string& file, int& image);
