#include "plugin/CommandBakeTextures.h"

#include "baking/TextureBaker.h"
#include "host/rdk/RhRdkPromptForSaveImageFileParams.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoFloatImage.h"
#include "host/rhino/CRhinoGetObject.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/CRhinoProgressJob.h"
#include "host/rhino/RhinoFileWriter.h"
#include "plugin/CommandChecks.h"
#include "plugin/ObjectMaterialImage.h"

namespace
{
// What the save-image prompt proposes.
constexpr int kProposedSide = 1024;
} // namespace

CCommandVelmora::CCommandVelmora() : CRhinoCommand(false, false, nullptr, false) {}

ON_UUID CCommandVelmora::CommandUUID()
{
  return ON_UuidFromLiteral("6bbae7a0-379f-467e-b5d5-13453debb8ba");
}

const wchar_t* CCommandVelmora::EnglishCommandName()
{
  return L"BakeTextures";
}

CRhinoCommand::result CCommandVelmora::RunCommand(const CRhinoCommandContext& context)
{
  CRhinoGetObject go;
  go.EnablePreSelect(true, true);
  go.SetCommandPrompt(L"Select object");
  go.GetObjects(1, 1);
  if (go.Result() != CRhinoGet::object) return cancel;
  if (go.ObjectCount() != 1)
  {
    context.m_doc.Regen();
    return success;
  }
  const CRhinoObject* object = go.Object(0).Object();
  if (!object) return failure;

  ON_wString path;
  int width = kProposedSide, height = kProposedSide, unused = 0;
  CRhinoImageOptions options;
  options.m_asked = kEveryImageOption & ~image_dither;
  options.m_why_not_asked = "a colour bake is rounded, not dithered (--dither is for normal maps)";
  // Without a confirmed answer there is no path or size to bake with.
  if (!RhRdkPromptForSaveImageFileParams(path, width, height, unused, options)) return cancel;

  if (const std::string problem = ImageCommandProblem(path, options, *object); !problem.empty())
    return CommandFailure(problem);

  // The image is baked (or read from the cache) into memory and written once.
  // A PNG is written from the bytes encoded for the cache (or read from it), not encoded again.
  CRhinoProgressJob progress({{L"baking", 2}, {L"writing", 3}});
  const std::string file = path.ToUtf8();
  const bool bPng = CRhinoDib::IsPngOutput(file);
  CDiffuseTextureBaker baker(width, height, options.m_bSeams, object);
  baker.SetImageOptions(options);
  if (CRhinoFloatImage::KeepsMoreThan8Bits(file, options.m_bits))
  {
    // Finer than the cache's 8 bits: drawn for this file.
    CRhinoFloatImage fine;
    std::string error;
    if (!baker.DrawUnquantised(fine, error)) return CommandFailure(error);
    progress.BeginPhase(1);
    if (!fine.WriteToFile(file, error)) return CommandFailure(error);
  }
  else
  {
    const CBakeResult baked = baker.BakeImage(!bPng);
    if (!baked.Succeeded()) return CommandFailure(baked.m_error);
    progress.BeginPhase(1);
    if (bPng && !baked.m_png.empty())
    {
      std::string error;
      if (!RhinoWriteFile(file, baked.m_png.data(), baked.m_png.size(), error)) return CommandFailure(error);
    }
    else if (baked.m_image.WriteToFile(path) == 0)
      return CommandFailure(baked.m_image.LastError());
  }
  progress.Done();
  WarnOfEmptyImage(*object, baker.CoveredPixels(), width, height);

  GiveObjectImageMaterial(context.m_doc, go.Object(0), path, ON_Texture::bitmap_texture,
                          ON_Texture::no_normal_map, true);

  context.m_doc.Regen();
  return success;
}
