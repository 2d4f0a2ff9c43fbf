#include "tests/fuzz/FuzzTargets.h"

#include "app/ImageSize.h"
#include "host/opennurbs/ON_BinaryArchive.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/ImageDecoding.h"
#include "host/rhino/ObjMeshReader.h"
#include "host/rhino/RhinoBase64.h"
#include "host/rhino/RhinoGltfReader.h"
#include "host/rhino/RhinoMeshHandback.h"
#include "host/rhino/RhinoMeshReaderProcess.h"
#include "host/rhino/RhinoPlyMeshReader.h"
#include "host/win/WinResources.h"
#include "host/win/windows.h"
#include "plugin/SettingsChunk.h"
#include "ui/controls/OrvIntegerNumberEdit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>
#include <vector>

namespace
{
// Documents name no real folder: mesh and image files they name are not found.
constexpr const char* kDocumentPath = "/nonexistent-velmora-fuzz/fuzz.velmora";

CFuzzOutcome Outcome(bool bAccepted, std::string error)
{
  return {bAccepted, bAccepted ? std::string() : std::move(error)};
}

CFuzzOutcome ReadDocument(const std::string& text)
{
  std::string error;
  const std::unique_ptr<CRhinoDoc> doc = CRhinoDocumentFile::ReadText(text, kDocumentPath, error);
  return Outcome(doc != nullptr, error);
}

CFuzzOutcome Document(const std::uint8_t* data, std::size_t size)
{
  return ReadDocument(std::string(reinterpret_cast<const char*>(data), size));
}

// Base64 text of a plug-in record; what decodes must encode back to the same text.
CFuzzOutcome Base64(const std::uint8_t* data, std::size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<unsigned char> bytes;
  if (!RhinoBase64Decode(text, bytes)) return Outcome(false, "not base64");
  return Outcome(RhinoBase64Encode(bytes) == text, "decoded text that does not encode back");
}

CFuzzOutcome Record(const std::uint8_t* data, std::size_t size)
{
  ON_BinaryArchive archive(std::vector<unsigned char>(data, data + size));
  CSettingsChunk chunk;
  if (!CSettingsChunk::Read(archive, chunk)) return Outcome(false, "record refused");
  // What is in force must be what the page can show.
  const bool bInRange =
      chunk.m_width >= 8 && chunk.m_width <= 4096 && chunk.m_height >= 8 && chunk.m_height <= 4096;
  return Outcome(bInRange, "a size outside the page's range was taken");
}

CFuzzOutcome Image(const std::uint8_t* data, std::size_t size)
{
  CRhinoDecodedImage image;
  std::string reason;
  const bool ok = RhinoDecodeImage(data, size, image, reason);
  if (ok && image.m_rgb.size() != std::size_t(image.m_width) * image.m_height * 3)
    return Outcome(false, "pixels and size disagree");
  return Outcome(ok, reason);
}

CFuzzOutcome Mesh(const std::uint8_t* data, std::size_t size)
{
  ON_Mesh mesh;
  std::string reason;
  const bool ok = RhinoReadPlyMesh(data, size, mesh, reason);
  if (ok)
    for (const ON_MeshFace& f : mesh.m_F)
      for (int k = 0; k < 4; k++)
        if (f.vi[k] < 0 || f.vi[k] >= mesh.VertexCount())
          return Outcome(false, "a face outside the vertices");
  return Outcome(ok, reason);
}

// glTF text or binary; side files are looked up in a folder that does not exist, data: URIs
// are read. Every face must name vertices of its mesh, with one normal and UV per vertex.
CFuzzOutcome Gltf(const std::uint8_t* data, std::size_t size, bool bBinary)
{
  CRhinoGltfFile file;
  std::string reason;
  const bool ok = RhinoReadGltf(data, size, bBinary, "/nonexistent-velmora-fuzz", file, reason);
  if (ok)
    for (const CRhinoGltfPart& part : file.m_parts)
    {
      const ON_Mesh& mesh = part.m_mesh;
      if ((mesh.m_N.Count() != 0 && mesh.m_N.Count() != mesh.VertexCount()) ||
          (mesh.m_S.Count() != 0 && mesh.m_S.Count() != mesh.VertexCount()))
        return Outcome(false, "normals or UVs not one per vertex");
      for (const ON_MeshFace& f : mesh.m_F)
        for (int k = 0; k < 4; k++)
          if (f.vi[k] < 0 || f.vi[k] >= mesh.VertexCount())
            return Outcome(false, "a face outside the vertices");
    }
  return Outcome(ok, reason);
}

CFuzzOutcome GltfText(const std::uint8_t* data, std::size_t size)
{
  return Gltf(data, size, false);
}

CFuzzOutcome GltfBinary(const std::uint8_t* data, std::size_t size)
{
  return Gltf(data, size, true);
}

// Faces that name only vertices of their mesh.
bool FacesWithinVertices(const std::vector<ON_Mesh>& meshes)
{
  for (const ON_Mesh& mesh : meshes)
    for (const ON_MeshFace& f : mesh.m_F)
      for (int k = 0; k < 4; k++)
        if (f.vi[k] < 0 || f.vi[k] >= mesh.VertexCount()) return false;
  return true;
}

// What the mesh reader process hands back, as the host checks it.
CFuzzOutcome MeshHandback(const std::uint8_t* data, std::size_t size)
{
  CRhinoImportedMeshes meshes;
  bool bRefusal = false;
  std::string reason;
  const bool ok = RhinoReadMeshHandback(data, size, meshes, bRefusal, reason);
  if (ok && !FacesWithinVertices(meshes.m_meshes)) return Outcome(false, "a face outside the vertices");
  if (ok && (meshes.m_names.size() != meshes.m_meshes.size() ||
             meshes.m_material_index.size() != meshes.m_meshes.size()))
    return Outcome(false, "names or materials not one per mesh");
  return Outcome(ok, reason);
}

// A file of the import library's formats read by the mesh reader process, named by what
// its start looks like (OFF, Collada, glTF, else FBX): the name picks the importer.
CFuzzOutcome Assimp(const std::uint8_t* data, std::size_t size)
{
  // A folder of this process's own, removed when it ends.
  static const struct CFolder
  {
    std::filesystem::path m_path;
    CFolder()
    {
      std::string pattern = (std::filesystem::temp_directory_path() / "velmora-fuzz-assimp-XXXXXX").string();
      m_path = ::mkdtemp(pattern.data()) ? pattern : "/nonexistent";
    }
    ~CFolder()
    {
      std::error_code error;
      std::filesystem::remove_all(m_path, error);
    }
  } folder;
  const std::string_view head(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 256));
  const char* extension = head.starts_with("OFF")                                                ? ".off"
                          : head.find("<?xml") != head.npos || head.find("COLLADA") != head.npos ? ".dae"
                          : head.starts_with("{")                                                ? ".gltf"
                                                                                                 : ".fbx";
  const std::string path = (folder.m_path / (std::string("input") + extension)).string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  CRhinoImportedMeshes meshes;
  std::string reason;
  const bool ok = RhinoReadMeshesInChild(path, meshes, reason);
  std::filesystem::remove(path);
  if (ok && !FacesWithinVertices(meshes.m_meshes)) return Outcome(false, "a face outside the vertices");
  return Outcome(ok, reason);
}

template <class T> bool SameArrays(const ON_SimpleArray<T>& a, const ON_SimpleArray<T>& b)
{
  return a.Count() == b.Count() &&
         (a.Count() == 0 || std::memcmp(a.Array(), b.Array(), sizeof(T) * a.UnsignedCount()) == 0);
}

// OBJ text, parsed in one pass and in chunks of a size the first byte picks: the two must
// give the same meshes or the same refusal (a difference aborts the run).
CFuzzOutcome Obj(const std::uint8_t* data, std::size_t size)
{
  const std::size_t chunk_bytes = size > 0 ? 1 + data[0] % 64 : 1;
  std::vector<ON_Mesh> one, many;
  std::string reason, chunked_reason;
  const bool ok = RhinoParseObjText({data, data + size}, 0, one, reason);
  bool same = RhinoParseObjText({data, data + size}, chunk_bytes, many, chunked_reason) == ok &&
              chunked_reason == reason && many.size() == one.size();
  for (std::size_t m = 0; same && m < one.size(); m++)
    same = SameArrays(one[m].m_V, many[m].m_V) && SameArrays(one[m].m_F, many[m].m_F) &&
           SameArrays(one[m].m_T, many[m].m_T) && SameArrays(one[m].m_S, many[m].m_S) &&
           SameArrays(one[m].m_N, many[m].m_N);
  if (!same)
  {
    std::fprintf(stderr, "obj: chunks of %zu bytes give other meshes than one pass\n", chunk_bytes);
    std::abort();
  }
  for (const ON_Mesh& mesh : one)
    for (const ON_MeshFace& f : mesh.m_F)
      for (int k = 0; k < 4; k++)
        if (f.vi[k] < 0 || f.vi[k] >= mesh.VertexCount())
          return Outcome(false, "a face outside the vertices");
  return Outcome(ok, reason);
}

CFuzzOutcome Size(const std::uint8_t* data, std::size_t size)
{
  int width = 0, height = 0;
  const bool ok = ParseImageSize(std::string(reinterpret_cast<const char*>(data), size), width, height);
  if (ok && (width < 1 || height < 1 || width > 65536 || height > 65536))
    return Outcome(false, "a side out of range");
  return Outcome(ok, "bad size");
}

// Text typed into the integer number edit, as UTF-32 code units from the bytes.
CFuzzOutcome NumberText(const std::uint8_t* data, std::size_t size)
{
  std::wstring text;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    text += static_cast<wchar_t>(data[i] | data[i + 1] << 8);
  const COrvIntegerNumberEdit edit;
  const double value = edit.ParseValue(text.c_str());
  return Outcome(value == value, "the parsed value is not a number");
}

// Reads the fuzzer's bytes in order; zeros once they run out.
class CByteSource
{
public:
  CByteSource(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
  std::uint32_t Long() { return Word() | std::uint32_t(Word()) << 16; }
  // Up to 15 characters.
  // A coordinate in dialog units, -512 to 511: the windowing layer bounds larger windows
  // (8192 pixels a side), but painting those would make each run take seconds.
  short Unit() { return static_cast<short>(Word() % 1024 - 512); }
  std::wstring Text()
  {
    std::wstring text;
    for (int n = Byte() % 16; n > 0; n--)
      text += static_cast<wchar_t>(Word());
    return text;
  }

private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

INT_PTR FuzzDialogProc(HWND, UINT, WPARAM, LPARAM)
{
  return FALSE;
}

// A dialog template made from the bytes (styles, sizes, font, up to 8 controls of the
// standard classes and others), made into a dialog, painted and destroyed.
CFuzzOutcome DialogTemplate(const std::uint8_t* data, std::size_t size)
{
  static const wchar_t* const kClasses[] = {L"Button", L"Edit", L"Static", L"#32770", L"NoSuchClass", L""};
  CByteSource in(data, size);
  std::vector<std::wstring> texts;
  texts.reserve(20);
  CWinDialogTemplate t{};
  t.id = in.Word();
  t.style = in.Long() & ~WS_CHILD;
  t.exStyle = in.Long();
  texts.push_back(in.Text());
  t.caption = texts.back().c_str();
  // Fonts are cached per height for the run: sizes as templates use them, 1 to 48 points.
  t.pointSize = static_cast<WORD>(1 + in.Byte() % 48);
  texts.push_back(in.Text());
  t.typeface = texts.back().c_str();
  t.x = in.Unit(), t.y = in.Unit(), t.cx = in.Unit(), t.cy = in.Unit();
  std::vector<CWinDialogItem> items(in.Byte() % 9);
  for (CWinDialogItem& item : items)
  {
    item.className = kClasses[in.Byte() % std::size(kClasses)];
    texts.push_back(in.Text());
    item.text = texts.back().c_str();
    item.id = in.Word();
    item.x = in.Unit(), item.y = in.Unit(), item.cx = in.Unit(), item.cy = in.Unit();
    item.style = in.Long();
    item.exStyle = in.Long();
  }
  t.items = items.data();
  t.itemCount = static_cast<int>(items.size());
  HWND dialog = CreateDialogIndirectParamW(nullptr, &t, nullptr, FuzzDialogProc, 0);
  if (!dialog) return Outcome(false, "the dialog could not be made");
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  DestroyWindow(dialog);
  return Outcome(true, "");
}

constexpr CFuzzTarget kTargets[] = {
    {"document", Document},
    {"record", Record},
    {"base64", Base64},
    {"image", Image},
    {"mesh", Mesh},
    {"obj", Obj},
    {"gltf", GltfText},
    {"glb", GltfBinary},
    {"size", Size},
    {"number-text", NumberText},
    {"dialog-template", DialogTemplate},
    {"mesh-handback", MeshHandback},
    {"assimp", Assimp},
};
} // namespace

std::span<const CFuzzTarget> VelmoraFuzzTargets()
{
  return kTargets;
}

const CFuzzTarget* VelmoraFindFuzzTarget(const std::string& name)
{
  for (const CFuzzTarget& t : kTargets)
    if (name == t.m_name) return &t;
  return nullptr;
}
