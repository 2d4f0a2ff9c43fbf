#include "plugin/CommandTransferTextures.h"

#include "geometry/EdgePadding.h"
#include "host/rdk/RhRdkPromptForSaveImageFileParams.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoFloatImage.h"
#include "host/rhino/CRhinoGetObject.h"
#include "host/rhino/CRhinoGetOption.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/CRhinoProgressJob.h"
#include "plugin/CommandChecks.h"
#include "plugin/ObjectMaterialImage.h"
#include "transfer/TransferBaker.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
// What the save-image prompt proposes.
constexpr int kProposedSide = 1024;

// "1,048,576".
std::string Grouped(long long n)
{
  std::string digits = std::to_string(n);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

// A whole text read as a number; false for anything else.
bool ReadNumber(const std::string& text, double& value)
{
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// The options as the command asks them, and what they turn into.
struct COptionTexts
{
  std::string m_map = "normal-tangent";
  std::string m_front = "auto";
  std::string m_rear = "auto";
  std::string m_normal_y = "up";
  std::string m_rays = std::to_string(kDefaultOcclusionRays);
  std::string m_ao_distance = "auto";
  std::string m_cage = "none";
};

// Reads the option texts into `options` and `cage`; the reason for the first bad value.
bool ReadOptions(const COptionTexts& texts, const CRhinoDoc& doc, CTransferOptions& options,
                 const CRhinoObject*& cage, std::string& reason)
{
  const CTransferMapRow* map = FindTransferMap(texts.m_map);
  if (!map)
  {
    reason = "no map " + texts.m_map + " (maps: " + TransferMapNames() + ")";
    return false;
  }
  options.m_map = map->m_map;
  for (auto [text, value, name] : {std::tuple{&texts.m_front, &options.m_front, "Front"},
                                   std::tuple{&texts.m_rear, &options.m_rear, "Rear"},
                                   std::tuple{&texts.m_ao_distance, &options.m_ao_distance, "AoDistance"}})
  {
    if (*text == "auto")
      *value = -1.0;
    else if (!ReadNumber(*text, *value) || *value < 0.0)
    {
      reason = std::string("bad ") + name + " " + *text + ": expected a distance of 0 or more, or auto";
      return false;
    }
  }
  if (texts.m_normal_y != "up" && texts.m_normal_y != "down")
  {
    reason = "bad NormalY " + texts.m_normal_y + ": expected up (OpenGL) or down (DirectX)";
    return false;
  }
  options.m_bGreenDown = texts.m_normal_y == "down";
  double rays = 0;
  if (!ReadNumber(texts.m_rays, rays) || rays != std::floor(rays) || rays < 1 || rays > kMaxOcclusionRays)
  {
    reason = "bad Rays " + texts.m_rays + ": expected a whole number from 1 to " +
             std::to_string(kMaxOcclusionRays);
    return false;
  }
  options.m_rays = static_cast<int>(rays);
  cage = nullptr;
  if (texts.m_cage != "none" && !(cage = doc.FindObject(ON_wString(texts.m_cage.c_str()))))
  {
    reason = "no cage object " + texts.m_cage;
    return false;
  }
  return true;
}
} // namespace

CCommandTransferTextures::CCommandTransferTextures() : CRhinoCommand(false, false, nullptr, false) {}

ON_UUID CCommandTransferTextures::CommandUUID()
{
  return ON_UuidFromLiteral("608fe6ee-54fb-4d54-ae5a-db6fb4ed1755");
}

const wchar_t* CCommandTransferTextures::EnglishCommandName()
{
  return L"TransferTextures";
}

CRhinoCommand::result CCommandTransferTextures::RunCommand(const CRhinoCommandContext& context)
{
  CRhinoGetObject target_pick;
  target_pick.EnablePreSelect(true, true);
  target_pick.SetCommandPrompt(L"Select target object");
  if (target_pick.GetObjects(1, 1) != CRhinoGet::object || target_pick.ObjectCount() != 1) return cancel;
  const CRhinoObject* target = target_pick.Object(0).Object();
  if (!target) return CommandFailure("the picked target is not in the document");

  CRhinoGetObject source_pick;
  source_pick.SetCommandPrompt(L"Select source objects");
  if (source_pick.GetObjects(1, 0) != CRhinoGet::object) return cancel;
  std::vector<const CRhinoObject*> sources;
  for (int i = 0; i < source_pick.ObjectCount(); i++)
    if (const CRhinoObject* source = source_pick.Object(i).Object()) sources.push_back(source);

  COptionTexts texts;
  CRhinoGetOption get_options;
  get_options.SetCommandPrompt(L"Transfer options");
  // The options in the order they are asked, with their names.
  const struct
  {
    const wchar_t* m_name;
    std::string* m_text;
  } fields[] = {{L"Map", &texts.m_map},   {L"Front", &texts.m_front},
                {L"Rear", &texts.m_rear}, {L"NormalY", &texts.m_normal_y},
                {L"Rays", &texts.m_rays}, {L"AoDistance", &texts.m_ao_distance},
                {L"Cage", &texts.m_cage}};
  for (std::size_t i = 0; i < std::size(fields); i++)
    get_options.AddCommandOption(fields[i].m_name, ON_wString(fields[i].m_text->c_str()));
  if (get_options.GetOption() == CRhinoGet::cancel) return cancel;
  for (std::size_t i = 0; i < std::size(fields); i++)
    *fields[i].m_text = get_options.OptionValue(static_cast<int>(i)).ToUtf8();
  CTransferOptions options;
  const CRhinoObject* cage = nullptr;
  std::string reason;
  if (!ReadOptions(texts, context.m_doc, options, cage, reason))
    return CommandFailure(reason, CRhinoApp::error_kind::input);

  ON_wString path;
  int width = kProposedSide, height = kProposedSide, unused = 0;
  options.m_image.m_asked = image_padding | image_samples | image_sample_at | image_bits | image_dither;
  options.m_image.m_why_not_asked = "it draws no seam lines and bakes one image";
  // Without a confirmed answer there is no path or size to bake with.
  if (!RhRdkPromptForSaveImageFileParams(path, width, height, unused, options.m_image)) return cancel;
  if (FailsImageOutputCheck(path, options.m_image)) return failure;
  const std::string file = path.ToUtf8();

  // Shares measured at 2048 x 2048 on the README's torus (release build): the scene and the
  // rays of a normal map 0.063 s, the PNG's encode and write 0.012 s.
  CRhinoProgressJob progress({{kBakingPhase, 85}, {kWritingPhase, 15}});
  // Finer than 8 bits, or dithered to 8, the map is finished from its unquantised values.
  const bool bFine = CRhinoFloatImage::KeepsMoreThan8Bits(file, options.m_image.m_bits);
  CRhinoDib image;
  CRhinoFloatImage values;
  const CTransferResult transfer = CTransferBaker(width, height, target, sources, cage, options)
                                       .Bake(image, bFine || options.m_image.m_bDither ? &values : nullptr);
  if (!transfer.m_bDone) return CommandFailure(transfer.m_error);
  progress.BeginPhase(1);
  if (std::string error; !CRhinoFloatImage::WriteBake(file, options.m_image.m_bits, options.m_image.m_bDither,
                                                      image, &values, error))
    return CommandFailure(error);
  progress.Done();
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", transfer.m_seconds);
  RhinoApp().Print(ON_wString(
      (Grouped(transfer.m_hit) + " of " + Grouped(transfer.m_covered) + " pixels hit, " + seconds).c_str()));
  WarnOfEmptyImage(*target, transfer.m_covered, width, height);
  WarnOfNoHit(*target, transfer.m_covered, transfer.m_hit);

  // A colour map replaces the bitmap textures, as BakeTextures' result does; a normal map
  // takes the bump slot and leaves the other textures and their mapping channels alone; a
  // tangent-space one is marked so, with its green convention, for the display and export.
  const CTransferMapRow& row = TransferMapRow(options.m_map);
  const ON_Texture::NORMAL_MAP normal_map =
      options.m_map != ETransferMap::normal_tangent ? ON_Texture::no_normal_map
      : options.m_bGreenDown                        ? ON_Texture::tangent_space_normal_map_y_down
                                                    : ON_Texture::tangent_space_normal_map;
  if (options.m_map == ETransferMap::appearance)
    GiveObjectImageMaterial(context.m_doc, target_pick.Object(0), path, ON_Texture::bitmap_texture,
                            ON_Texture::no_normal_map, true);
  else if (row.m_bNormalMap)
    GiveObjectImageMaterial(context.m_doc, target_pick.Object(0), path, ON_Texture::bump_texture, normal_map,
                            false);
  context.m_doc.Regen();
  return success;
}
