/*
 * Decides, before any image is made, whether an image command can go on. Each check returns its
 * reason as text, and an empty string means it passed.
 */
#include "plugin/CommandChecks.h"

#include "host/opennurbs/ON_Uuid.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoFloatImage.h"
#include "host/rhino/CRhinoObject.h"

namespace
{
std::string TextureSpaceProblem(const CRhinoObject& object)
{
  ON_SimpleArray<const ON_Mesh*> meshes;
  object.GetMeshes(ON::default_mesh, meshes);
  // One usable mesh is enough: the loop returns at the first, even if other meshes have neither
  // kind of coordinates. Null entries are skipped, and an empty list falls through to the reason.
  for (const ON_Mesh* mesh : meshes)
    if (mesh && (mesh->HasTextureCoordinates() || mesh->HasSurfaceParameters())) return {};
  const ON_3dmObjectAttributes& attributes = object.Attributes();
  const std::string name =
      attributes.m_name.IsEmpty() ? ON_UuidToString(attributes.m_uuid) : attributes.m_name.ToUtf8();
  return name + " has no texture coordinates";
}

std::string OutputImageProblem(const ON_wString& path, const CRhinoImageOptions& options)
{
  std::string error;
  // The text in `error` is passed on only when the check fails, since a non-empty result would
  // stop the command.
  return CRhinoFloatImage::CheckOutputFormat(path.ToUtf8(), options.m_bits, error) ? std::string() : error;
}
} // namespace

CRhinoCommand::result CommandFailure(const std::string& reason)
{
  RhinoApp().SetLastError(reason);
  return CRhinoCommand::failure;
}

std::string ImageCommandProblem(const ON_wString& path, const CRhinoImageOptions& options,
                                const CRhinoObject& object)
{
  if (std::string problem = OutputImageProblem(path, options); !problem.empty()) return problem;
  return TextureSpaceProblem(object);
}
