#include "plugin/CommandBakeTextures.h"

#include "baking/TextureBaker.h"
#include "geometry/UdimTiles.h"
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
#include "plugin/UdimTileRun.h"

#include <string>

namespace
{
// What the save-image prompt proposes.
constexpr int kProposedSide = 1024;

// What writing the user's file does, and what it costs against the bake (shares of the
// progress bar, measured at 2048 x 2048 on the README's sphere and ball, release build:
// the bake with its cache entry 0.037 s; the PNG's write 0.002 s, a JPEG's encode and
// write 0.035 s; drawing unquantised 0.041 s, an EXR's encode and write 0.157 s).
enum class EWrite
{
  encoded, // a PNG: the bytes encoded for the cache
  encode,  // another 8-bit format: encoded here
  fine,    // more than 8 bits: drawn unquantised for the file, then encoded
};
struct CWriteCost
{
  EWrite m_write;
  int m_bake_share;
  int m_write_share;
};
constexpr CWriteCost kWriteCosts[] = {
    {EWrite::encoded, 95, 5},
    {EWrite::encode, 50, 50},
    {EWrite::fine, 20, 80},
};

const CWriteCost& WriteCost(EWrite write)
{
  for (const CWriteCost& cost : kWriteCosts)
    if (cost.m_write == write) return cost;
  return kWriteCosts[0];
}

// Bakes `object` with `options` into `file` (a path the host can write, checked), with the
// progress job's phases. The failure's reason, or empty, and the covered pixels in `covered`.
std::string BakeIntoFile(const CRhinoObject& object, const std::string& file, int width, int height,
                         const CRhinoImageOptions& options, std::int64_t& covered)
{
  // The image is baked (or read from the cache) into memory and written once.
  // A PNG is written from the bytes encoded for the cache (or read from it), not encoded again.
  const bool bPng = CRhinoDib::IsPngOutput(file);
  const bool bFine = CRhinoFloatImage::KeepsMoreThan8Bits(file, options.m_bits);
  const CWriteCost& cost = WriteCost(bFine ? EWrite::fine : bPng ? EWrite::encoded : EWrite::encode);
  CRhinoProgressJob progress({{kBakingPhase, cost.m_bake_share}, {kWritingPhase, cost.m_write_share}});
  CDiffuseTextureBaker baker(width, height, options.m_bSeams, &object);
  baker.SetImageOptions(options);
  std::string error;
  if (bFine)
  {
    // Finer than the cache's 8 bits: drawn for this file.
    CRhinoFloatImage fine;
    if (!baker.DrawUnquantised(fine, error)) return error;
    progress.BeginPhase(1);
    if (!fine.WriteToFile(file, error)) return error;
  }
  else
  {
    const CBakeResult baked = baker.BakeImage(!bPng);
    if (!baked.Succeeded()) return baked.m_error;
    progress.BeginPhase(1);
    if (bPng && !baked.m_png.empty())
    {
      if (!RhinoWriteFile(file, baked.m_png.data(), baked.m_png.size(), error)) return error;
    }
    else if (baked.m_image.WriteToFile(ON_wString(file.c_str())) == 0)
      return baked.m_image.LastError();
  }
  progress.Done();
  covered = baker.CoveredPixels();
  return {};
}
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
  if (!object) return CommandFailure("the picked object is not in the document");

  ON_wString path;
  int width = kProposedSide, height = kProposedSide, unused = 0;
  CRhinoImageOptions options;
  options.m_asked = kEveryImageOption & ~image_dither;
  options.m_why_not_asked = "a colour bake is rounded, not dithered (--dither is for normal maps)";
  // Without a confirmed answer there is no path or size to bake with.
  if (!RhRdkPromptForSaveImageFileParams(path, width, height, unused, options)) return cancel;

  if (FailsImageCommandChecks(path, options, *object)) return failure;

  const std::string file = path.ToUtf8();
  if (options.m_bUdim)
  {
    // The object shows the tiles' images as one UDIM set.
    const result tiles = RunUdimTiles(*object, file, width, height, options, BakeIntoFile);
    if (tiles != success) return tiles;
    GiveObjectImageMaterial(context.m_doc, go.Object(0), ON_wString(UdimTilePath(file, "<UDIM>").c_str()),
                            ON_Texture::bitmap_texture, ON_Texture::no_normal_map, true);
    context.m_doc.Regen();
    return success;
  }
  std::int64_t covered = -1;
  if (std::string error = BakeIntoFile(*object, file, width, height, options, covered); !error.empty())
    return CommandFailure(error);
  WarnOfEmptyImage(*object, covered, width, height, true);

  GiveObjectImageMaterial(context.m_doc, go.Object(0), path, ON_Texture::bitmap_texture,
                          ON_Texture::no_normal_map, true);

  context.m_doc.Regen();
  return success;
}
