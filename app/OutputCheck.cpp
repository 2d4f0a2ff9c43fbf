#include "app/OutputCheck.h"

#include "app/ExitCode.h"
#include "export/GltfExport.h"
#include "host/rdk/CRhRdkContent.h"
#include "host/rdk/CRhRdkDecal.h"
#include "host/rdk/CRhRdkImageTexture.h"
#include "host/rdk/CRhRdkObjectDataAccess.h"
#include "host/rdk/RdkDocumentData.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoJsonReader.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/RhinoFileWriter.h"
#include "host/rhino/RhinoInputFile.h"
#include "host/rhino/RhinoLimits.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <system_error>

namespace
{
// Whether the two paths name one file: the same file when both exist, else the same
// normalized absolute name of the file a write would replace.
bool SameFile(const std::string& a, const std::string& b)
{
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec))
    return std::filesystem::equivalent(a, b, ec) && !ec;
  const auto name = [](const std::string& p)
  {
    std::error_code e;
    return std::filesystem::weakly_canonical(std::filesystem::absolute(RhinoWrittenFile(p), e), e);
  };
  return name(a) == name(b);
}

// A file the run reads, and what it is to the run ("the document", "a mesh file" ...).
struct CInputFile
{
  std::string m_path;
  std::string m_what;
};

// The image textures of `content` and its children.
void AddContentImages(const CRhRdkContent& content, std::vector<CInputFile>& inputs)
{
  if (const auto* image = dynamic_cast<const CRhRdkImageTexture*>(&content))
    inputs.push_back({image->m_params.m_file.ToUtf8(), "an image this run reads"});
  for (int i = 0; i < content.ChildCount(); i++)
    AddContentImages(content.Child(i), inputs);
}

// A URI's %XX escapes decoded; false for a broken one.
bool DecodeUri(const std::string& uri, std::string& out)
{
  const auto digit = [](char c) -> int
  {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  out.clear();
  for (std::size_t i = 0; i < uri.size(); i++)
  {
    if (uri[i] != '%')
    {
      out += uri[i];
      continue;
    }
    if (i + 2 >= uri.size() || digit(uri[i + 1]) < 0 || digit(uri[i + 2]) < 0) return false;
    out += static_cast<char>(digit(uri[i + 1]) * 16 + digit(uri[i + 2]));
    i += 2;
  }
  return true;
}

// The files that a glTF mesh file names and its reading opens: its buffers' and images'
// URIs that are no data URI, against its folder. None for other formats, or for a file
// that cannot be read as JSON (its import has refused it then).
std::vector<std::string> MeshSideFiles(const std::string& mesh)
{
  std::vector<std::string> files;
  if (GltfBufferFile(mesh).empty()) return files;
  std::vector<unsigned char> bytes;
  CRhinoFileIdentity identity;
  std::string reason;
  CRhinoJsonReader::json json;
  if (!RhinoReadInputFile(mesh, bytes, identity, reason, RhinoLimits::MaxInputFileBytes) ||
      !CRhinoJsonReader::Parse(std::string(bytes.begin(), bytes.end()), json, reason) || !json.is_object())
    return files;
  const std::filesystem::path folder = std::filesystem::path(mesh).parent_path();
  for (const char* list : {"buffers", "images"})
  {
    const auto found = json.find(list);
    if (found == json.end() || !found->is_array()) continue;
    for (const auto& item : *found)
    {
      if (!item.is_object() || !item.contains("uri") || !item["uri"].is_string()) continue;
      const std::string uri = item["uri"].get<std::string>();
      std::string file;
      if (uri.rfind("data:", 0) == 0 || !DecodeUri(uri, file) || file.empty()) continue;
      files.push_back((folder / file).string());
    }
  }
  return files;
}

// Every file the run on `doc` reads but the document itself.
std::vector<CInputFile> RunInputs(const CRhinoDoc& doc)
{
  std::vector<CInputFile> inputs;
  std::set<std::string> meshes, images;
  const auto add_image = [&](const ON_wString& file)
  {
    if (images.insert(file.ToUtf8()).second) inputs.push_back({file.ToUtf8(), "an image this run reads"});
  };
  for (int i = 0; i < doc.ObjectCount(); i++)
  {
    const CRhinoObject* object = doc.Object(i);
    if (!object) continue;
    const std::string& mesh = object->GeometrySource().m_file;
    if (!mesh.empty() && meshes.insert(mesh).second)
    {
      inputs.push_back({mesh, "a mesh file this run reads"});
      for (const std::string& side : MeshSideFiles(mesh))
        inputs.push_back({side, "a file that the mesh file " + mesh + " names"});
    }
    const std::unique_ptr<CRhRdkDecalIterator> decals(
        CRhRdkObjectDataAccess(object).NewDecalIterator(RhinoApp().GetDefaultRenderApp()));
    for (const IRhRdkDecal* decal = decals ? decals->Next() : nullptr; decal; decal = decals->Next())
      add_image(decal->ImageFile());
  }
  // The objects' materials are the table's.
  for (int i = 0; i < doc.m_material_table.MaterialCount(); i++)
    for (const ON_Texture& texture : doc.m_material_table[i].m_textures)
      add_image(texture.m_filename);
  if (const CRhRdkDocumentData* contents = RhRdkFindDocumentData(doc))
    for (int i = 0; i < contents->ContentCount(); i++)
      AddContentImages(contents->Content(i), inputs);
  return inputs;
}

// Whether `path` names a regular file (after links) that this process may not write or
// that has no write bit at all (root may write anything, yet the owner made it read-only).
bool IsReadOnlyFile(const std::string& path)
{
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0;
}

// An output as the checks see it: its file, how messages name it, and what it may replace.
struct COutputFile
{
  std::string m_path;
  std::string m_shown;
  bool m_bDocument;
};
} // namespace

std::string CheckRunOutputs(const std::vector<CRunOutput>& outputs, const CRhinoDoc& doc, bool bForce,
                            int& exit_code, const std::vector<std::string>& also_reads)
{
  std::vector<COutputFile> files;
  for (const CRunOutput& output : outputs)
  {
    files.push_back({output.m_path, output.m_path, output.m_bDocument});
    if (const std::string buffer = GltfBufferFile(output.m_path); !buffer.empty() && !output.m_bDocument)
      files.push_back({buffer, buffer + " (the buffer of " + output.m_path + ")", false});
  }
  exit_code = exit_bad_input;
  for (std::size_t i = 0; i < files.size(); i++)
    for (std::size_t j = 0; j < i; j++)
      if (SameFile(files[i].m_path, files[j].m_path))
        return "cannot write " + files[i].m_shown + ": " +
               (files[i].m_shown == files[j].m_shown
                    ? std::string("two outputs of this run are that file")
                    : "it is the same file as " + files[j].m_shown + ", which this run also writes");
  std::vector<CInputFile> inputs = RunInputs(doc);
  for (const std::string& path : also_reads)
    inputs.push_back({path, "an image this run reads"});
  for (const COutputFile& file : files)
  {
    if (!file.m_bDocument && SameFile(file.m_path, doc.Path()))
      return "cannot write " + file.m_shown + ": it is the document this run reads";
    for (const CInputFile& input : inputs)
      if (SameFile(file.m_path, input.m_path))
        return "cannot write " + file.m_shown + ": it is " + input.m_what;
  }
  for (const COutputFile& file : files)
    if (file.m_bDocument && !bForce && IsReadOnlyFile(file.m_path))
      return "cannot write " + file.m_shown + ": it is read-only (--force replaces it)";
  exit_code = exit_failed;
  for (const COutputFile& file : files)
    if (std::string error; !RhinoCanWriteFile(file.m_path, error))
      return "cannot write " + file.m_shown + error.substr(std::string("cannot write " + file.m_path).size());
  exit_code = exit_success;
  return {};
}
