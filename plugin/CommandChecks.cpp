/*
 * Gives the image commands shared ways to refuse, warn and report. The checks run before any
 * baking: each returns true once it has stored a failure in the host's last error, so a caller
 * only has to return its own failure code. The warnings and the written-image record come after
 * the work and depend on the covered and hit counts the caller passes in, where a negative value
 * means not counted. The functions keep no state of their own; everything ends up in the host
 * application object.
 */
#include "plugin/CommandChecks.h"

#include "geometry/TextureCoverage.h"
#include "host/opennurbs/ON_Uuid.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoFloatImage.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/RhinoWrittenImage.h"

std::string CommandObjectName(const CRhinoObject& object)
{
  const ON_3dmObjectAttributes& attributes = object.Attributes();
  return attributes.m_name.IsEmpty() ? ON_UuidToString(attributes.m_uuid) : attributes.m_name.ToUtf8();
}

std::string GroupedDigits(long long n)
{
  // Separators go in from the right, so an insertion never shifts the positions still to come:
  // 1048576 has 7 digits, i is 4 and then 1, giving 1048,576 and then 1,048,576. Up to three
  // digits the loop does not run.
  std::string digits = std::to_string(n);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

namespace
{
// Returns an empty string when the object can be baked. One usable mesh is enough, null entries
// are skipped, and an object without meshes counts as a problem.
std::string TextureSpaceProblem(const CRhinoObject& object)
{
  ON_SimpleArray<const ON_Mesh*> meshes;
  object.GetMeshes(ON::default_mesh, meshes);
  for (const ON_Mesh* mesh : meshes)
    if (mesh && (mesh->HasTextureCoordinates() || mesh->HasSurfaceParameters())) return {};
  return CommandObjectName(object) + " has no texture coordinates";
}
} // namespace

CRhinoCommand::result CommandFailure(const std::string& reason, CRhinoApp::error_kind kind)
{
  RhinoApp().SetLastError(reason, kind);
  return CRhinoCommand::failure;
}

bool FailsImageOutputCheck(const ON_wString& path, const CRhinoImageOptions& options)
{
  std::string error;
  if (CRhinoFloatImage::CheckOutputFormat(path.ToUtf8(), options.m_bits, error)) return false;
  CommandFailure(error, CRhinoApp::error_kind::input);
  return true;
}

bool FailsImageCommandChecks(const ON_wString& path, const CRhinoImageOptions& options,
                             const CRhinoObject& object)
{
  // The path comes first, so when both checks would fail the user gets the input error and not the
  // work error.
  if (FailsImageOutputCheck(path, options)) return true;
  const std::string problem = TextureSpaceProblem(object);
  if (problem.empty()) return false;
  CommandFailure(problem);
  return true;
}

void WarnOfEmptyImage(const CRhinoObject& object, std::int64_t covered, int width, int height, bool bUdimHint)
{
  // Without the tile hint, a count above 0 leaves nothing to say, so the meshes are not fetched.
  // With it, they are still needed to look for faces beyond the unit square.
  if (covered < 0 || (covered > 0 && !bUdimHint)) return;
  ON_SimpleArray<const ON_Mesh*> meshes;
  object.GetMeshes(ON::default_mesh, meshes);
  const std::string beyond = bUdimHint ? TilesBeyondUnitSquare(meshes) : std::string();
  const std::string hint = beyond.empty() ? "" : "; use --udim to bake each tile into its own image";
  if (covered == 0)
    RhinoApp().Warning(CommandObjectName(object) + " covers no pixel of the image: " +
                       UncoveredTextureReason(meshes, width, height) + hint);
  else if (!beyond.empty())
    RhinoApp().Warning(CommandObjectName(object) + " has faces outside 0..1 that the image does not show (" +
                       beyond + ")" + hint);
}

void WarnOfNoHit(const CRhinoObject& target, std::int64_t covered, std::int64_t hit)
{
  // A hit count of -1 also ends here, since not counted is no proof that the rays missed.
  if (covered <= 0 || hit != 0) return;
  RhinoApp().Warning("no ray hit a source: " + CommandObjectName(target) + " covers " +
                     std::to_string(covered) + (covered == 1 ? " pixel" : " pixels") +
                     " of the image and no source lies within the cage's front and rear distances there");
}

void ReportWrittenImage(const CRhinoObject& object, const std::string& file, const char* map, int width,
                        int height, const CRhinoImageOptions& options, std::int64_t covered, std::int64_t hit,
                        double seconds)
{
  CRhinoWrittenImage image;
  image.m_path = file;
  image.m_object = CommandObjectName(object);
  image.m_map = map;
  image.m_tile = options.m_tile;
  image.m_width = width;
  image.m_height = height;
  // The depth follows from the file format together with the requested bits, not from the request
  // alone.
  image.m_bits = CRhinoFloatImage::KeepsMoreThan8Bits(file, options.m_bits) ? 16 : 8;
  image.m_covered = covered;
  image.m_hit = hit;
  image.m_seconds = seconds;
  RhinoApp().ReportWrittenImage(image);
}
