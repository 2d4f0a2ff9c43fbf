#include "plugin/CommandLowPoly.h"

#include "export/GltfExport.h"
#include "geometry/MeshSimplifier.h"
#include "host/rdk/RhRdkPromptForSaveImageFileParams.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoGetObject.h"
#include "host/rhino/CRhinoGetOption.h"
#include "host/rhino/CRhinoObjRef.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/RhinoFileWriter.h"
#include "host/rhino/RhinoMeshImport.h"
#include "plugin/CommandChecks.h"
#include "plugin/ObjectMaterialImage.h"
#include "transfer/TransferBaker.h"
#include "unwrap/MeshUnwrapper.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// What the save-image prompt proposes.
constexpr int kProposedSide = 2048;
// The cage reaches this share beyond the measured error, in front of the low mesh and behind
// it (rays along an interpolated normal may meet the original farther than its nearest point).
constexpr double kCageShare = 1.5;
// ... and at least this share of the object's size, for copies that lie on their original.
constexpr double kLeastCage = 1e-3;

CRhinoCommand::result Fail(const std::string& reason)
{
  return CommandFailure(reason);
}

void Say(const std::string& line)
{
  RhinoApp().Print(ON_wString(line.c_str()));
}

std::string Fixed(double value, int digits)
{
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

// A length in model units with four significant digits.
std::string Length(double value)
{
  char text[64];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

bool ReadNumber(const std::string& text, double& value)
{
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

enum class EUnwrap
{
  automatic, // keep a texture space worth keeping, else unwrap
  always,
  never, // keep the texture space as it is; an object without one fails
};

struct CUnwrapRow
{
  const char* m_name;
  EUnwrap m_unwrap;
};
const CUnwrapRow unwrap_rows[] = {
    {"auto", EUnwrap::automatic}, {"always", EUnwrap::always}, {"never", EUnwrap::never}};

// The options as the command asks them.
struct COptionTexts
{
  std::string m_faces = "0";
  std::string m_ratio = "none";
  std::string m_error = "none";
  std::string m_maps = "normal-tangent";
  std::string m_unwrap = "auto";
  std::string m_padding = "4";
  std::string m_lock_borders = "no";
  std::string m_rays = "16";
  std::string m_preview; // a preview page to write beside the glTF; empty: none
};

struct CLowPolyOptions
{
  CSimplifyOptions m_simplify;
  std::vector<ETransferMap> m_maps;
  EUnwrap m_unwrap = EUnwrap::automatic;
  int m_padding = 4;
  int m_rays = 16; // ambient-occlusion rays per sample
};

bool WholeNumber(const std::string& text, double least, double most, int& value)
{
  double number = 0;
  if (!ReadNumber(text, number) || number != std::floor(number) || number < least || number > most)
    return false;
  value = static_cast<int>(number);
  return true;
}

bool ReadOptions(const COptionTexts& texts, CLowPolyOptions& options, std::string& reason)
{
  CSimplifyOptions& simplify = options.m_simplify;
  const bool bRatio = texts.m_ratio != "none";
  if (!WholeNumber(texts.m_faces, 0, 2e9, simplify.m_faces))
  {
    reason = "bad Faces " + texts.m_faces + ": expected a whole number of triangles, 1 or more";
    return false;
  }
  if (bRatio &&
      (!ReadNumber(texts.m_ratio, simplify.m_ratio) || !(simplify.m_ratio > 0 && simplify.m_ratio <= 1)))
  {
    reason = "bad Ratio " + texts.m_ratio + ": expected a share above 0 up to 1";
    return false;
  }
  if ((simplify.m_faces > 0) == bRatio)
  {
    reason = "give either Faces or Ratio, not " + std::string(bRatio ? "both" : "neither");
    return false;
  }
  if (texts.m_error != "none" &&
      (!ReadNumber(texts.m_error, simplify.m_max_error) || simplify.m_max_error < 0))
  {
    reason = "bad Error " + texts.m_error + ": expected a distance of 0 or more in model units, or none";
    return false;
  }
  options.m_maps.clear();
  for (std::size_t start = 0; start <= texts.m_maps.size();)
  {
    const std::size_t comma = std::min(texts.m_maps.find(',', start), texts.m_maps.size());
    const std::string name = texts.m_maps.substr(start, comma - start);
    const CTransferMapRow* row = FindTransferMap(name);
    if (!row)
    {
      reason = "no map " + name + " (maps: " + TransferMapNames() + ")";
      return false;
    }
    if (std::find(options.m_maps.begin(), options.m_maps.end(), row->m_map) == options.m_maps.end())
      options.m_maps.push_back(row->m_map);
    start = comma + 1;
  }
  const auto unwrap = std::find_if(std::begin(unwrap_rows), std::end(unwrap_rows),
                                   [&](const CUnwrapRow& row) { return texts.m_unwrap == row.m_name; });
  if (unwrap == std::end(unwrap_rows))
  {
    reason = "bad Unwrap " + texts.m_unwrap + ": expected auto, always or never";
    return false;
  }
  options.m_unwrap = unwrap->m_unwrap;
  if (!WholeNumber(texts.m_padding, 0, 256, options.m_padding))
  {
    reason = "bad Gutter " + texts.m_padding + ": expected a whole number of texels from 0 to 256";
    return false;
  }
  if (texts.m_lock_borders != "yes" && texts.m_lock_borders != "no")
  {
    reason = "bad LockBorders " + texts.m_lock_borders + ": expected yes or no";
    return false;
  }
  simplify.m_bLockBorders = texts.m_lock_borders == "yes";
  if (!WholeNumber(texts.m_rays, 1, kMaxOcclusionRays, options.m_rays))
  {
    reason = "bad Rays " + texts.m_rays + ": expected a whole number from 1 to " +
             std::to_string(kMaxOcclusionRays);
    return false;
  }
  return true;
}

// A label fit for a file name: the object's name with what is not a letter, digit, '-' or
// '_' turned into '_'; "objectN" (its place among the picked) for an object without a name.
std::string FileLabel(const CRhinoObject& object, int place)
{
  std::string label = object.Attributes().m_name.ToUtf8();
  for (char& c : label)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
  return label.empty() ? "object" + std::to_string(place + 1) : label;
}

// The mesh as an OBJ file: positions, the texture coordinates (its surface parameters, over
// [0,1]^2), normals when it has them; triangles. With `bYUp` (a document whose mesh files are
// y-up, turned to z-up as they are read) points and normals are turned back, (x, y, z) ->
// (x, z, -y), so that the file reads as the mesh it was.
bool WriteObj(const ON_Mesh& mesh, bool bYUp, const std::string& path, std::string& error)
{
  std::string text = "# low copy made by velmora lowpoly\n";
  char line[160];
  for (const ON_3fPoint& p : mesh.m_V)
    text.append(line, bYUp ? std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", p.x, p.z, -p.y)
                           : std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", p.x, p.y, p.z));
  for (const ON_2dPoint& s : mesh.m_S)
    text.append(line, std::snprintf(line, sizeof line, "vt %.9g %.9g\n", s.x, s.y));
  const bool bNormals = mesh.m_N.Count() == mesh.VertexCount();
  for (int i = 0; bNormals && i < mesh.VertexCount(); i++)
  {
    const ON_3fVector& n = mesh.m_N[i];
    text.append(line, bYUp ? std::snprintf(line, sizeof line, "vn %.7g %.7g %.7g\n", n.x, n.z, -n.y)
                           : std::snprintf(line, sizeof line, "vn %.7g %.7g %.7g\n", n.x, n.y, n.z));
  }
  for (const ON_MeshFace& f : mesh.m_F)
  {
    text += "f";
    for (int k = 0; k < 3; k++)
    {
      const int i = f.vi[k] + 1;
      text.append(line, bNormals ? std::snprintf(line, sizeof line, " %d/%d/%d", i, i, i)
                                 : std::snprintf(line, sizeof line, " %d/%d", i, i));
    }
    text += "\n";
  }
  return RhinoWriteFile(path, text.data(), text.size(), error);
}

// Why `path` may not be written: it names the document or a mesh file one of its objects
// reads (a second run over a saved document would otherwise overwrite the first copy's
// file); empty when it may.
std::string ReadFileProblem(const std::string& path, const CRhinoDoc& doc)
{
  const auto same = [&path](const std::string& other)
  {
    std::error_code ec;
    return !other.empty() && std::filesystem::weakly_canonical(std::filesystem::absolute(path), ec) ==
                                 std::filesystem::weakly_canonical(std::filesystem::absolute(other), ec);
  };
  if (same(doc.Path())) return "cannot write " + path + ": it is the document";
  for (int i = 0; i < doc.ObjectCount(); i++)
    if (const CRhinoObject* object = doc.Object(i); object && same(object->GeometrySource().m_file))
      return "cannot write " + path + ": it is a mesh file the document reads";
  return {};
}

// One object's road: simplify, texture space, the copy in the document, its maps.
class CLowPolyRoad
{
public:
  CLowPolyRoad(CRhinoDoc& doc, const CLowPolyOptions& options, int width, int height, std::string stem)
      : m_doc(doc), m_options(options), m_width(width), m_height(height), m_stem(std::move(stem))
  {
  }

  // Adds the low copy of `original` to the document and appends its id and occlusion image
  // (if any) to `occlusion`; null with the reason.
  const CRhinoObject* Make(const CRhinoObject& original, int place,
                           std::vector<std::pair<ON_UUID, ON_wString>>& occlusion, std::string& reason);

private:
  CRhinoDoc& m_doc;
  const CLowPolyOptions& m_options;
  int m_width, m_height;
  std::string m_stem;                // the glTF path without its extension
  std::vector<std::string> m_labels; // of the objects made so far
};

const CRhinoObject* CLowPolyRoad::Make(const CRhinoObject& original, int place,
                                       std::vector<std::pair<ON_UUID, ON_wString>>& occlusion,
                                       std::string& reason)
{
  const std::string name = original.Attributes().m_name.ToUtf8();
  const std::string shown = name.empty() ? ON_UuidToString(original.Attributes().m_uuid) : name;
  std::string label = FileLabel(original, place);
  // Two objects of one name write files of their own.
  if (std::find(m_labels.begin(), m_labels.end(), label) != m_labels.end())
    label += "-" + std::to_string(place + 1);
  m_labels.push_back(label);
  ON_SimpleArray<const ON_Mesh*> meshes;
  original.GetMeshes(ON::render_mesh, meshes);
  std::vector<ON_Mesh> copies;
  for (const ON_Mesh* mesh : meshes)
    if (mesh) copies.push_back(*mesh);
  const ON_Mesh high = RhinoJoinMeshes(std::move(copies));

  if (m_options.m_unwrap == EUnwrap::never && !high.HasSurfaceParameters())
  {
    reason = shown + " has no texture coordinates to keep (unwrap never)";
    return nullptr;
  }
  // Simplify, keeping the texture coordinates where they may be kept.
  std::string why_not;
  const bool bKeep = m_options.m_unwrap == EUnwrap::never ||
                     (m_options.m_unwrap == EUnwrap::automatic && HasUsableTextureSpace(high, why_not));
  CSimplifyOptions simplify = m_options.m_simplify;
  simplify.m_bTextureCoordinates = bKeep;
  CSimplifiedMesh low;
  if (!SimplifyMesh(high, simplify, low, reason))
  {
    reason = shown + ": " + reason;
    return nullptr;
  }
  Say(shown + ": " + GroupedDigits(low.m_source_faces) + " -> " + GroupedDigits(low.m_faces) +
      " faces, error " + Length(low.m_error) + " (the simplifier's estimate " +
      Length(low.m_estimated_error) + ")");

  // Texture space: the kept one when it is still worth keeping, else our own.
  std::string why_low;
  if (m_options.m_unwrap == EUnwrap::never || (bKeep && HasUsableTextureSpace(low.m_mesh, why_low)))
    Say(shown + ": its own texture coordinates kept");
  else
  {
    CUnwrapOptions unwrap;
    unwrap.m_width = m_width;
    unwrap.m_height = m_height;
    unwrap.m_padding = m_options.m_padding;
    CUnwrapResult charts;
    if (!UnwrapMesh(low.m_mesh, unwrap, charts, reason))
    {
      reason = shown + ": " + reason;
      return nullptr;
    }
    Say(shown + ": unwrapped" +
        (m_options.m_unwrap == EUnwrap::automatic ? " (its texture coordinates are not worth keeping: " +
                                                        (why_not.empty() ? why_low : why_not) + ")"
                                                  : std::string()) +
        ", " + std::to_string(charts.m_charts) + " charts, efficiency " + Fixed(charts.m_efficiency, 3) +
        ", stretch " + Fixed(charts.m_max_stretch, 2) + " at most, " + Fixed(charts.m_mean_stretch, 3) +
        " on average");
  }

  // The copy, in a mesh file of its own so that a saved document names it.
  const std::string obj = m_stem + "-" + label + "-low.obj";
  if (reason = ReadFileProblem(obj, m_doc); !reason.empty()) return nullptr;
  if (!WriteObj(low.m_mesh, m_doc.m_bMeshFilesYUp, obj, reason)) return nullptr;
  CRhinoGeometrySource source;
  source.m_kind = CRhinoGeometrySource::kind::mesh_file;
  source.m_file = std::filesystem::absolute(obj).string();
  std::unique_ptr<CRhinoObject> made = CRhinoObject::CreateMeshObject(low.m_mesh, source);
  ON_3dmObjectAttributes attributes;
  attributes.m_name = ON_wString(((name.empty() ? label : name) + "-low").c_str());
  made->SetAttributes(attributes);
  const CRhinoObject* copy = m_doc.AddObject(std::move(made));

  // The maps: the cage from the measured error, one transfer each.
  ON_3fPoint lo = low.m_mesh.m_V[0], hi = lo;
  for (const ON_3fPoint& p : low.m_mesh.m_V)
  {
    lo = ON_3fPoint(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = ON_3fPoint(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  }
  const double diagonal = (hi - lo).Length();
  CTransferOptions transfer;
  transfer.m_front = transfer.m_rear = std::max(kCageShare * low.m_error, kLeastCage * diagonal);
  transfer.m_rays = m_options.m_rays;
  transfer.m_image.m_padding = m_options.m_padding;
  ON_Material material(original.ObjectMaterial());
  for (ON_Texture::TYPE type : {ON_Texture::bitmap_texture, ON_Texture::bump_texture,
                                ON_Texture::transparency_texture, ON_Texture::emap_texture})
    material.DeleteTexture(nullptr, type);
  material.m_material_name = ON_wString((shown + "-low").c_str());
  for (ETransferMap map : m_options.m_maps)
  {
    const CTransferMapRow& row = TransferMapRow(map);
    if (map == ETransferMap::appearance && !HasDiffuseSource(original))
    {
      // Its appearance is its diffuse colour, which the copy's material has.
      Say(shown + ": appearance: it shows no texture, its diffuse colour is kept");
      continue;
    }
    transfer.m_map = map;
    CRhinoDib image;
    const CTransferResult result =
        CTransferBaker(m_width, m_height, copy, {&original}, nullptr, transfer).Bake(image);
    if (!result.m_bDone)
    {
      reason = shown + ": " + row.m_name + ": " + result.m_error;
      return nullptr;
    }
    const ON_wString path((m_stem + "-" + label + "-" + row.m_name + ".png").c_str());
    if (image.WriteToFile(path) == 0)
    {
      reason = image.LastError();
      return nullptr;
    }
    Say(shown + ": " + row.m_name + ": " + GroupedDigits(result.m_hit) + " of " +
        GroupedDigits(result.m_covered) + " pixels hit, " + GroupedDigits(result.m_covered - result.m_hit) +
        " without a hit (cage " + Length(transfer.m_front) + "), " + Fixed(result.m_seconds, 2) + " s");
    WarnOfNoHit(*copy, result.m_covered, result.m_hit);
    if (map == ETransferMap::appearance)
      material = MaterialWithImage(material, path, ON_Texture::bitmap_texture);
    else if (map == ETransferMap::normal_tangent)
      material =
          MaterialWithImage(material, path, ON_Texture::bump_texture, ON_Texture::tangent_space_normal_map);
    else if (map == ETransferMap::ambient_occlusion)
      occlusion.emplace_back(copy->Attributes().m_uuid, path);
  }
  GiveObjectNewMaterial(m_doc, CRhinoObjRef(copy), material, true);
  return copy;
}
} // namespace

CCommandLowPoly::CCommandLowPoly() : CRhinoCommand(false, false, nullptr, false) {}

ON_UUID CCommandLowPoly::CommandUUID()
{
  return ON_UuidFromLiteral("4c1f7d2a-93e5-4b8e-a0d6-5e27c8b13f94");
}

const wchar_t* CCommandLowPoly::EnglishCommandName()
{
  return L"LowPoly";
}

CRhinoCommand::result CCommandLowPoly::RunCommand(const CRhinoCommandContext& context)
{
  CRhinoGetObject pick;
  pick.EnablePreSelect(true, true);
  pick.SetCommandPrompt(L"Select objects to simplify");
  if (pick.GetObjects(1, 0) != CRhinoGet::object) return cancel;
  std::vector<const CRhinoObject*> originals;
  for (int i = 0; i < pick.ObjectCount(); i++)
    if (const CRhinoObject* object = pick.Object(i).Object()) originals.push_back(object);
  if (originals.empty()) return cancel;

  COptionTexts texts;
  CRhinoGetOption get_options;
  get_options.SetCommandPrompt(L"Low-poly options");
  const struct
  {
    const wchar_t* m_name;
    std::string* m_text;
  } fields[] = {{L"Faces", &texts.m_faces},
                {L"Ratio", &texts.m_ratio},
                {L"Error", &texts.m_error},
                {L"Maps", &texts.m_maps},
                {L"Unwrap", &texts.m_unwrap},
                {L"Gutter", &texts.m_padding},
                {L"LockBorders", &texts.m_lock_borders},
                {L"Rays", &texts.m_rays},
                {L"Preview", &texts.m_preview}};
  for (const auto& field : fields)
    get_options.AddCommandOption(field.m_name, ON_wString(field.m_text->c_str()));
  if (get_options.GetOption() == CRhinoGet::cancel) return cancel;
  for (std::size_t i = 0; i < std::size(fields); i++)
    *fields[i].m_text = get_options.OptionValue(static_cast<int>(i)).ToUtf8();
  CLowPolyOptions options;
  std::string reason;
  if (!ReadOptions(texts, options, reason)) return Fail(reason);

  CGltfExportOptions export_options;
  export_options.m_width = export_options.m_height = kProposedSide;
  int unused = 0;
  CRhinoImageOptions sampling; // the transfer casts one ray per pixel whatever the answer
  if (!RhRdkPromptForSaveImageFileParams(export_options.m_path, export_options.m_width,
                                         export_options.m_height, unused, sampling))
    return cancel;
  const std::string path = export_options.m_path.ToUtf8();
  const std::string extension = std::filesystem::path(path).extension().string();
  if (extension != ".glb" && extension != ".gltf")
    return Fail("cannot export to " + path + ": the file name must end in .glb or .gltf");
  const std::string stem = path.substr(0, path.size() - extension.size());
  export_options.m_preview_path = ON_wString(texts.m_preview.c_str());

  CLowPolyRoad road(context.m_doc, options, export_options.m_width, export_options.m_height, stem);
  ON_SimpleArray<const CRhinoObject*> copies;
  for (std::size_t i = 0; i < originals.size(); i++)
  {
    const CRhinoObject* copy =
        road.Make(*originals[i], static_cast<int>(i), export_options.m_occlusion_images, reason);
    if (!copy) return Fail(reason);
    copies.Append(copy);
  }
  export_options.m_bBakeMissing = true;
  CGltfExport exporter(export_options);
  if (!exporter.Export(context.m_doc, copies)) return Fail(exporter.Error());
  for (const std::string& warning : exporter.Warnings())
    RhinoApp().Warning(warning);
  context.m_doc.Regen();
  return success;
}
