/*
 * Turns one picked object and the answers of the save-image prompt into a normal map file.
 * RunCommand settles the pick, the path and the options first, so a cancel or a failed check ends
 * it before any baking. One lambda then does the work for both outputs: called directly for a
 * single image, or handed to RunUdimTiles for a tiled one.
 */
#include "plugin/CommandGenerateNormalMap.h"

#include "geometry/NormalMapGenerator.h"
#include "host/rdk/RhRdkPromptForSaveImageFileParams.h"
#include "host/rhino/CRhinoGetObject.h"
#include "host/rhino/CRhinoProgressJob.h"
#include "plugin/CommandChecks.h"
#include "plugin/UdimTileRun.h"

#include <chrono>
#include <string>

namespace
{
// What the save-image prompt proposes.
constexpr int kProposedSide = 1024;
} // namespace

CCommandGenerateNormalMap::CCommandGenerateNormalMap() : CRhinoCommand(false, false, nullptr, false) {}

ON_UUID CCommandGenerateNormalMap::CommandUUID()
{
  return ON_UuidFromLiteral("467cf23e-66b1-489c-aa49-c883725dc054");
}

const wchar_t* CCommandGenerateNormalMap::EnglishCommandName()
{
  return L"GenerateNormalMap";
}

CRhinoCommand::result CCommandGenerateNormalMap::RunCommand(const CRhinoCommandContext&)
{
  CRhinoGetObject go;
  go.EnablePreSelect(true, true);
  go.SetCommandPrompt(L"Select object");
  go.GetObjects(1, 1);
  if (go.Result() != CRhinoGet::object) return cancel;
  if (go.ObjectCount() != 1) return success;
  const CRhinoObject* object = go.Object(0).Object();
  if (!object) return CommandFailure("the picked object is not in the document");

  ON_wString path;
  int width = kProposedSide, height = kProposedSide, unused = 0;
  CRhinoImageOptions options;
  options.m_asked = kEveryImageOption & ~image_seams;
  options.m_why_not_asked = "a normal map has no seam lines";
  // Without a confirmed answer there is no path or size to generate with.
  if (!RhRdkPromptForSaveImageFileParams(path, width, height, unused, options)) return cancel;

  if (FailsImageCommandChecks(path, options, *object)) return failure;

  // The generator writes the file itself: one phase.
  const auto generate = [](const CRhinoObject& target, const std::string& file, int w, int h,
                           const CRhinoImageOptions& with, std::int64_t& covered)
  {
    // Started before the generator is built, so the reported seconds cover its setup and the
    // file's writing too.
    const auto start = std::chrono::steady_clock::now();
    CRhinoProgressJob progress({{kBakingPhase, 1}});
    CNormalMapGenerator generator(w, h, &target);
    generator.m_options = with;
    // A failure leaves `covered` as the caller set it and reports no image.
    if (!generator.Generate(ON_wString(file.c_str()))) return generator.LastError();
    progress.Done();
    covered = generator.CoveredPixels();
    // The -1 sits where the texture transfer passes its count of pixels hit; this bake counts
    // covered pixels only.
    ReportWrittenImage(target, file, "normal", w, h, with, covered, -1,
                       std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // An empty string means success; the caller below tests for that.
    return std::string();
  };
  // The tiled run's result is final: the empty-image warning below is for a single image.
  if (options.m_bUdim) return RunUdimTiles(*object, path.ToUtf8(), width, height, options, generate);
  std::int64_t covered = -1;
  if (const std::string error = generate(*object, path.ToUtf8(), width, height, options, covered);
      !error.empty())
    return CommandFailure(error);
  WarnOfEmptyImage(*object, covered, width, height);
  return success;
}
