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
#include "plugin/UdimTileRun.h"
#include "transfer/ImageNameTemplate.h"

#include <chrono>
#include <string>
#include <vector>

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
  const auto start = std::chrono::steady_clock::now();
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
  ReportWrittenImage(object, file, "diffuse", width, height, options, covered, -1,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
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
  go.SetCommandPrompt(L"Select objects");
  go.GetObjects(1, 0);
  if (go.Result() != CRhinoGet::object || go.ObjectCount() < 1) return cancel;
  std::vector<const CRhinoObject*> objects;
  for (int i = 0; i < go.ObjectCount(); i++)
  {
    objects.push_back(go.Object(i).Object());
    if (!objects.back()) return CommandFailure("the picked object is not in the document");
  }

  ON_wString path;
  int width = kProposedSide, height = kProposedSide, unused = 0;
  CRhinoImageOptions options;
  options.m_asked = kEveryImageOption & ~image_dither;
  options.m_why_not_asked = "a colour bake is rounded, not dithered (--dither is for normal maps)";
  // Without a confirmed answer there is no path or size to bake with.
  if (!RhRdkPromptForSaveImageFileParams(path, width, height, unused, options)) return cancel;

  // One object's file is the path as given; several objects' (or a path with braces) a name
  // template, every name made before any work.
  const std::string given = path.ToUtf8();
  std::vector<std::string> files = {given};
  if (objects.size() > 1 || given.find_first_of("{}") != std::string::npos)
  {
    std::vector<CImageNameFields> names;
    for (const CRhinoObject* object : objects)
      names.push_back({CommandObjectName(*object), "diffuse",
                       std::to_string(width) + "x" + std::to_string(height), std::nullopt});
    std::string reason;
    if (!ExpandImageNames(given, names, files, reason))
      return CommandFailure(reason, CRhinoApp::error_kind::input);
  }
  for (std::size_t i = 0; i < objects.size(); i++)
    if (FailsImageCommandChecks(ON_wString(files[i].c_str()), options, *objects[i])) return failure;

  // Each object as if it were baked alone, one after another.
  for (std::size_t i = 0; i < objects.size(); i++)
  {
    const CRhinoObject& object = *objects[i];
    const std::string& file = files[i];
    if (options.m_bUdim)
    {
      if (const result tiles = RunUdimTiles(object, file, width, height, options, BakeIntoFile);
          tiles != success)
        return tiles;
      continue;
    }
    std::int64_t covered = -1;
    if (std::string error = BakeIntoFile(object, file, width, height, options, covered); !error.empty())
      return CommandFailure(error);
    WarnOfEmptyImage(object, covered, width, height, true);
    GiveObjectImageMaterial(context.m_doc, go.Object(static_cast<int>(i)), ON_wString(file.c_str()),
                            ON_Texture::bitmap_texture, ON_Texture::no_normal_map, true);
  }

  context.m_doc.Regen();
  return success;
}
