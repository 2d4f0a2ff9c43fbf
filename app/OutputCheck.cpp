/*
 * Compares an output path with the files a document names and words the refusal at the first
 * match. The search goes from the document's own path through each object's mesh file, material
 * textures and decals to the material table and the rendering-kit contents. Those last two are
 * searched apart from the objects, so an image that no object uses counts too.
 */
#include "app/OutputCheck.h"

#include "host/rdk/CRhRdkContent.h"
#include "host/rdk/CRhRdkDecal.h"
#include "host/rdk/CRhRdkImageTexture.h"
#include "host/rdk/CRhRdkObjectDataAccess.h"
#include "host/rdk/RdkDocumentData.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace
{
// Whether the two paths name one file: the same file when both exist, else the same
// normalized absolute name.
bool SameFile(const std::string& a, const std::string& b)
{
  // An empty name means that no file is set, and it matches nothing.
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  // Comparing the files themselves sees through links, but it needs both to exist.
  if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec))
    return std::filesystem::equivalent(a, b, ec) && !ec;
  const auto name = [](const std::string& p)
  {
    std::error_code e;
    return std::filesystem::weakly_canonical(std::filesystem::absolute(p, e), e);
  };
  // An output that is not yet written has no file to compare, so the names decide: "./a.png" and
  // "a.png" become the same absolute path.
  return name(a) == name(b);
}

// Whether `content` or one of its children is an image texture of the file `output`.
bool ContentReads(const CRhRdkContent& content, const std::string& output)
{
  // An image texture of another file does not end the search, as its children may still read the
  // output.
  if (const auto* image = dynamic_cast<const CRhRdkImageTexture*>(&content))
    if (SameFile(output, image->m_params.m_file.ToUtf8())) return true;
  for (int i = 0; i < content.ChildCount(); i++)
    if (ContentReads(content.Child(i), output)) return true;
  return false;
}
} // namespace

std::string OutputNamesInput(const std::string& output, const CRhinoDoc& doc, bool bDocument)
{
  const auto refuse = [&](const char* what)
  { return "cannot write " + output + ": it is " + what + " this run reads"; };
  // bDocument lifts this one test; mesh files and images are still refused.
  if (!bDocument && SameFile(output, doc.Path())) return refuse("the document");
  for (int i = 0; i < doc.ObjectCount(); i++)
  {
    const CRhinoObject* object = doc.Object(i);
    if (!object) continue;
    if (SameFile(output, object->GeometrySource().m_file)) return refuse("a mesh file");
    for (const ON_Texture& texture : object->ObjectMaterial().m_textures)
      if (SameFile(output, texture.m_filename.ToUtf8())) return refuse("an image");
    const std::unique_ptr<CRhRdkDecalIterator> decals(
        CRhRdkObjectDataAccess(object).NewDecalIterator(RhinoApp().GetDefaultRenderApp()));
    // The iterator may be null; the loop then ends before its step could call Next() on it.
    for (const IRhRdkDecal* decal = decals ? decals->Next() : nullptr; decal; decal = decals->Next())
      if (SameFile(output, decal->ImageFile().ToUtf8())) return refuse("an image");
  }
  for (int i = 0; i < doc.m_material_table.MaterialCount(); i++)
    for (const ON_Texture& texture : doc.m_material_table[i].m_textures)
      if (SameFile(output, texture.m_filename.ToUtf8())) return refuse("an image");
  if (const CRhRdkDocumentData* contents = RhRdkFindDocumentData(doc))
    for (int i = 0; i < contents->ContentCount(); i++)
      if (ContentReads(contents->Content(i), output)) return refuse("an image");
  return {};
}
