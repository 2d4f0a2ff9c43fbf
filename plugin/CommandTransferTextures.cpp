#include "plugin/CommandTransferTextures.h"

#include "geometry/BakeFinish.h"
#include "geometry/RowBands.h"
#include "host/rdk/RhRdkPromptForSaveImageFileParams.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoFloatImage.h"
#include "host/rhino/CRhinoGetObject.h"
#include "host/rhino/CRhinoGetOption.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/CRhinoProgressJob.h"
#include "host/rhino/RhinoFileWriter.h"
#include "host/rhino/RhinoRgbaPng.h"
#include "plugin/CommandChecks.h"
#include "plugin/ObjectMaterialImage.h"
#include "plugin/UdimTileRun.h"
#include "transfer/ImageNameTemplate.h"
#include "transfer/TransferBaker.h"
#include "transfer/TransferGroups.h"
#include "transfer/TransferOptionTexts.h"
#include "transfer/UvLayout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <string>

namespace
{
// What the save-image prompt proposes.
constexpr int kProposedSide = 1024;

// The options as the command asks them, and what they turn into.
struct COptionTexts
{
  std::string m_map = "normal-tangent";
  CTransferOptionTexts m_ray_options; // Front, Rear, NormalY, Rays, AoDistance, PositionSpace, ...
  std::string m_cage = "none";
  // Which sources each target takes: "all" of them, or "TARGET:SOURCE,SOURCE;TARGET:..." by id.
  std::string m_groups = "all";
  // What the occlusion rays meet beside the target's sources: "none", or ids separated by commas.
  std::string m_occluders = "none";
};

// The objects of a list of ids separated by `separator` into `objects`; false with the reason.
bool ReadObjectIds(const CRhinoDoc& doc, const std::string& text, char separator, const char* option,
                   std::vector<const CRhinoObject*>& objects, std::string& reason)
{
  for (std::size_t start = 0; start <= text.size();)
  {
    const std::size_t end = std::min(text.find(separator, start), text.size());
    const std::string id_text = text.substr(start, end - start);
    ON_UUID id;
    const CRhinoObject* object = ON_UuidFromString(id_text.c_str(), id) ? doc.LookupObject(id) : nullptr;
    if (!object)
    {
      reason = std::string("bad ") + option + " " + text + ": " + id_text + " is not the id of an object";
      return false;
    }
    objects.push_back(object);
    start = end + 1;
  }
  return true;
}

// Each target's sources under the Groups option (every picked source for "all").
bool ReadGroups(const CRhinoDoc& doc, const std::string& text,
                const std::vector<const CRhinoObject*>& targets,
                const std::vector<const CRhinoObject*>& picked,
                std::vector<std::vector<const CRhinoObject*>>& sources, std::string& reason)
{
  sources.assign(targets.size(), picked);
  if (text == "all") return true;
  std::vector<bool> given(targets.size(), false);
  for (std::size_t start = 0; start <= text.size();)
  {
    const std::size_t end = std::min(text.find(';', start), text.size());
    const std::string group = text.substr(start, end - start);
    const std::size_t colon = group.find(':');
    std::vector<const CRhinoObject*> target, group_sources;
    if (colon == std::string::npos ||
        !ReadObjectIds(doc, group.substr(0, colon), ',', "Groups", target, reason) || target.size() != 1 ||
        !ReadObjectIds(doc, group.substr(colon + 1), ',', "Groups", group_sources, reason))
    {
      if (reason.empty()) reason = "bad Groups " + text + ": expected TARGET:SOURCE,SOURCE;... by id";
      return false;
    }
    const auto at = std::find(targets.begin(), targets.end(), target.front());
    if (at != targets.end())
    {
      sources[static_cast<std::size_t>(at - targets.begin())] = group_sources;
      given[static_cast<std::size_t>(at - targets.begin())] = true;
    }
    start = end + 1;
  }
  for (std::size_t t = 0; t < targets.size(); t++)
    if (!given[t])
    {
      reason = "bad Groups: no group for the target " + CommandObjectName(*targets[t]);
      return false;
    }
  return true;
}

// Reads the option texts into `options` and `cage`; the reason for the first bad value.
bool ReadOptions(const COptionTexts& texts, const CRhinoDoc& doc, CTransferOptions& options,
                 std::vector<ETransferMap>& maps, const CRhinoObject*& cage, std::string& reason)
{
  if (!ReadTransferMapList(texts.m_map, maps, reason)) return false;
  options.m_map = maps.front();
  if (!ReadTransferOptionTexts(texts.m_ray_options, options, reason) ||
      !CheckTransferOptionsApply(texts.m_ray_options, maps, false, reason))
    return false;
  cage = nullptr;
  if (texts.m_cage != "none" && !(cage = doc.FindObject(ON_wString(texts.m_cage.c_str()))))
  {
    reason = "no cage object " + texts.m_cage;
    return false;
  }
  return true;
}

// Whether `file` is an SVG file (".svg", any case): the uv-layout's vector output.
bool IsSvgFile(const std::string& file)
{
  if (file.size() < 4) return false;
  std::string extension = file.substr(file.size() - 4);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".svg";
}

// Writes the map's file: an image, or the uv-layout as SVG or over nothing (RGBA PNG).
bool WriteMap(const std::string& file, ETransferMap map, const CRhinoObject& target, CRhinoDib& image,
              const CRhinoFloatImage* values, const CTransferOptions& options, std::string& error)
{
  if (IsSvgFile(file))
  {
    const std::string svg = UvLayoutSvg(UvLayoutSegments(&target), image.Width(), image.Height(),
                                        options.m_line_width, options.m_bTransparentLayout);
    return RhinoWriteFile(file, svg.data(), svg.size(), error);
  }
  if (map == ETransferMap::uv_layout && options.m_bTransparentLayout)
  {
    // White lines over black: each pixel's red is its cover.
    const int w = image.Width(), h = image.Height();
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
      {
        const unsigned char* pixel = image.Row(h - 1 - y) + 3 * static_cast<std::size_t>(x);
        unsigned char* out = rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
        std::copy_n(pixel, 3, out);
        out[3] = pixel[0];
      }
    return RhinoWriteRgbaPng(file, rgba.data(), w, h, error);
  }
  return CRhinoFloatImage::WriteBake(file, options.m_image.m_bits, image, values, error);
}

// A colour map replaces the bitmap textures, as BakeTextures' result does; a normal map takes
// the bump slot, and an occlusion map the occlusion slot (for the export), leaving the other
// textures and their mapping channels alone; a tangent-space normal map is marked so, with its
// green convention, for the display and export.
void GiveMap(CRhinoDoc& doc, const CRhinoObjRef& target, ETransferMap map, bool bGreenDown,
             const ON_wString& path)
{
  const CTransferMapRow& row = TransferMapRow(map);
  const ON_Texture::NORMAL_MAP normal_map = map != ETransferMap::normal_tangent ? ON_Texture::no_normal_map
                                            : bGreenDown ? ON_Texture::tangent_space_normal_map_y_down
                                                         : ON_Texture::tangent_space_normal_map;
  if (map == ETransferMap::appearance)
    GiveObjectImageMaterial(doc, target, path, ON_Texture::bitmap_texture, ON_Texture::no_normal_map, true);
  else if (map == ETransferMap::ambient_occlusion)
    GiveObjectImageMaterial(doc, target, path, ON_Texture::occlusion_texture, ON_Texture::no_normal_map,
                            false);
  else if (row.m_bNormalMap)
    GiveObjectImageMaterial(doc, target, path, ON_Texture::bump_texture, normal_map, false);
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
  if (target_pick.GetObjects(1, 0) != CRhinoGet::object || target_pick.ObjectCount() < 1) return cancel;
  std::vector<const CRhinoObject*> targets;
  for (int i = 0; i < target_pick.ObjectCount(); i++)
  {
    targets.push_back(target_pick.Object(i).Object());
    if (!targets.back()) return CommandFailure("the picked target is not in the document");
  }

  CRhinoGetObject source_pick;
  // None: the target is its own source (its own normals, points and coverage).
  source_pick.SetCommandPrompt(L"Select source objects");
  if (source_pick.GetObjects(0, 0) != CRhinoGet::object) return cancel;
  std::vector<const CRhinoObject*> sources;
  for (int i = 0; i < source_pick.ObjectCount(); i++)
    if (const CRhinoObject* source = source_pick.Object(i).Object()) sources.push_back(source);

  COptionTexts texts;
  CRhinoGetOption get_options;
  get_options.SetCommandPrompt(L"Transfer options");
  // The options in the order they are asked, with their names: the map, the maps' and rays'
  // options of the one table, then the objects.
  std::vector<std::pair<std::string, std::string*>> fields = {{"Map", &texts.m_map}};
  for (const CTransferOptionTextRow& row : TransferOptionTextRows())
    fields.emplace_back(row.m_name, &(texts.m_ray_options.*row.m_text));
  fields.insert(fields.end(),
                {{"Cage", &texts.m_cage}, {"Groups", &texts.m_groups}, {"Occluders", &texts.m_occluders}});
  for (const auto& [name, text] : fields)
    get_options.AddCommandOption(ON_wString(name.c_str()), ON_wString(text->c_str()));
  if (get_options.GetOption() == CRhinoGet::cancel) return cancel;
  for (std::size_t i = 0; i < fields.size(); i++)
    *fields[i].second = get_options.OptionValue(static_cast<int>(i)).ToUtf8();
  CTransferOptions options;
  std::vector<ETransferMap> maps;
  const CRhinoObject* cage = nullptr;
  std::string reason;
  if (!ReadOptions(texts, context.m_doc, options, maps, cage, reason))
    return CommandFailure(reason, CRhinoApp::error_kind::input);
  if (sources.empty())
    for (ETransferMap map : maps)
      if (!TransferMapWithoutSources(map))
        return CommandFailure(std::string("the map ") + TransferMapRow(map).m_name +
                                  " needs source objects (without them: " + TransferMapNamesWithoutSources() +
                                  ")",
                              CRhinoApp::error_kind::input);

  // An unreadable skew map is bad input, refused before any work (the read is kept for the bake).
  if (CRhinoDib skew_map;
      !options.m_skew_map.empty() && !skew_map.ReadFromFile(ON_wString(options.m_skew_map.c_str())))
    return CommandFailure(skew_map.LastError(), CRhinoApp::error_kind::input);
  if (!sources.empty() && options.m_bFlatOwnNormals)
    return CommandFailure("OwnNormals flat is for a target without sources", CRhinoApp::error_kind::input);
  std::vector<std::vector<const CRhinoObject*>> group_sources;
  std::vector<const CRhinoObject*> occluders;
  if (!ReadGroups(context.m_doc, texts.m_groups, targets, sources, group_sources, reason) ||
      (texts.m_occluders != "none" &&
       !ReadObjectIds(context.m_doc, texts.m_occluders, ',', "Occluders", occluders, reason)))
    return CommandFailure(reason, CRhinoApp::error_kind::input);

  ON_wString path;
  int width = kProposedSide, height = kProposedSide, unused = 0;
  options.m_image.m_asked =
      image_padding | image_samples | image_sample_at | image_bits | image_dither | image_udim;
  options.m_image.m_why_not_asked = "it draws no seam lines";
  // Without a confirmed answer there is no path or size to bake with.
  if (!RhRdkPromptForSaveImageFileParams(path, width, height, unused, options.m_image)) return cancel;
  // Each target's tiles: with --udim those it bakes, else 0 alone (the square [0,1]^2).
  const bool bUdim = options.m_image.m_bUdim;
  std::vector<std::vector<int>> target_tiles(targets.size(), std::vector<int>{0});
  if (bUdim)
    for (std::size_t t = 0; t < targets.size(); t++)
      if (std::optional<result> failed = ChooseUdimTiles(*targets[t], options.m_image, target_tiles[t]))
        return *failed;
  const auto tile_size = [&](int tile, int& tile_width, int& tile_height)
  {
    tile_width = width, tile_height = height;
    options.m_image.TileSize(tile, tile_width, tile_height);
  };
  // Every file name, each target's tiles and each tile's maps in turn, before any work. A
  // template without {tile} takes the tile as a plain path does (NAME.1001.EXT, or <UDIM>).
  const std::string name_template = bUdim ? TileNameTemplate(path.ToUtf8()) : path.ToUtf8();
  std::vector<CImageNameFields> names;
  for (std::size_t t = 0; t < targets.size(); t++)
    for (const int tile : target_tiles[t])
      for (ETransferMap map : maps)
      {
        int tile_width = 0, tile_height = 0;
        tile_size(tile, tile_width, tile_height);
        names.push_back({CommandObjectName(*targets[t]), TransferMapRow(map).m_name,
                         std::to_string(tile_width) + "x" + std::to_string(tile_height),
                         bUdim ? std::optional<std::string>(std::to_string(tile)) : std::nullopt});
      }
  std::vector<std::string> files;
  if (!ExpandImageNames(name_template, names, files, reason))
    return CommandFailure(reason, CRhinoApp::error_kind::input);
  // Raw positions leave 0 .. 1: only a float image (an .exr file, at any bits) holds them.
  for (std::size_t i = 0; i < files.size(); i++)
  {
    const ETransferMap map = maps[i % maps.size()];
    if (options.m_bPositionRaw && map == ETransferMap::position &&
        !CRhinoFloatImage::KeepsMoreThan8Bits(files[i], 8))
      return CommandFailure("PositionRange raw needs an .exr image, not " + files[i] +
                                " (other formats hold 0 .. 1 alone)",
                            CRhinoApp::error_kind::input);
    if (IsSvgFile(files[i]) && map != ETransferMap::uv_layout)
      return CommandFailure(files[i] + ": only the uv-layout map writes SVG, not " +
                                TransferMapRow(map).m_name,
                            CRhinoApp::error_kind::input);
    if (!IsSvgFile(files[i]) && FailsImageOutputCheck(ON_wString(files[i].c_str()), options.m_image))
      return failure;
    if (map == ETransferMap::uv_layout && options.m_bTransparentLayout && !IsSvgFile(files[i]) &&
        (!CRhinoDib::IsPngOutput(files[i]) || options.m_image.m_bits != 8))
      return CommandFailure(files[i] + ": a transparent uv-layout is written as an 8-bit .png or an .svg",
                            CRhinoApp::error_kind::input);
  }
  // One image alone is reported as it always was; several, or a tile's, each with its file.
  const bool bOne = files.size() == 1 && !bUdim;

  // Shares measured at 2048 x 2048 on the README's torus (release build): the scene and the
  // rays of a normal map 0.063 s, the PNG's encode and write 0.012 s.
  std::optional<CRhinoProgressJob> progress;
  progress.emplace(std::initializer_list<CRhinoProgressJob::CPhase>{{kBakingPhase, 85}, {kWritingPhase, 15}});
  // Finer than 8 bits, or dithered to 8, the map is finished from its unquantised values.
  const bool bValues = FinishKeepsValues(files.front(), options.m_image);
  // Several groups bake side by side where none of them reads what another's maps change
  // (a target's material, given at the end): as many as a budget of their images allows.
  // UDIM tiles bake their groups one after another.
  const bool bTargetSeen = std::any_of(
      targets.begin(), targets.end(),
      [&](const CRhinoObject* target)
      {
        return target == cage || std::find(occluders.begin(), occluders.end(), target) != occluders.end() ||
               std::any_of(group_sources.begin(), group_sources.end(),
                           [&](const auto& group)
                           { return std::find(group.begin(), group.end(), target) != group.end(); });
      });
  constexpr double kGroupImageBudget = 1024.0 * 1024.0 * 1024.0; // bytes held by the groups in flight
  constexpr std::size_t kMostGroupsInFlight = 4;
  const double group_bytes = static_cast<double>(maps.size()) * width * height *
                             (CRhinoUiDib::BytesPerPixel + 1 + (bValues ? 12 : 0));
  const std::size_t window =
      targets.size() < 2 || bTargetSeen || bUdim || RowBandStates() == 1
          ? 1
          : std::clamp<std::size_t>(static_cast<std::size_t>(kGroupImageBudget / group_bytes), 1,
                                    kMostGroupsInFlight);
  struct CGift
  {
    std::size_t m_target;
    ETransferMap m_map;
    std::string m_file;
  };
  std::vector<CGift> gifts; // side by side: the maps given to their targets once no group bakes
  std::size_t next = 0;
  std::string error;
  int tile = 0;                 // the UDIM tile of the map being told (0: none)
  std::vector<int> empty_tiles; // of the target baking, when tiled
  const auto tell = [&](std::size_t t, ETransferMap map, const CTransferResult& transfer, CRhinoDib& image,
                        CRhinoFloatImage* values)
  {
    const CRhinoObject& target = *targets[t];
    if (!transfer.m_bDone)
    {
      error = transfer.m_error;
      return false;
    }
    const std::string& file = files[next++];
    progress->BeginPhase(1);
    if (!WriteMap(file, map, target, image, values, options, error)) return false;
    progress->Done();
    if (next < files.size())
    {
      progress.reset();
      progress.emplace(
          std::initializer_list<CRhinoProgressJob::CPhase>{{kBakingPhase, 85}, {kWritingPhase, 15}});
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f s", transfer.m_seconds);
    RhinoApp().Print(ON_wString(((bOne ? "" : file + ": ") + GroupedDigits(transfer.m_hit) + " of " +
                                 GroupedDigits(transfer.m_covered) + " pixels hit, " + seconds)
                                    .c_str()));
    CRhinoImageOptions written = options.m_image;
    written.m_tile = tile;
    int image_width = width, image_height = height;
    if (bUdim) tile_size(tile, image_width, image_height);
    ReportWrittenImage(target, file, TransferMapRow(map).m_name, image_width, image_height, written,
                       transfer.m_covered, transfer.m_hit, transfer.m_seconds);
    WarnOfNoHit(target, transfer.m_covered, transfer.m_hit);
    if (bUdim)
    {
      if (transfer.m_covered == 0 && (empty_tiles.empty() || empty_tiles.back() != tile))
        empty_tiles.push_back(tile);
      return true;
    }
    WarnOfEmptyImage(target, transfer.m_covered, width, height);
    if (window == 1)
      GiveMap(context.m_doc, target_pick.Object(static_cast<int>(t)), map, options.m_bGreenDown,
              ON_wString(file.c_str()));
    else
      gifts.push_back({t, map, file});
    return true;
  };
  const auto bake = [&](std::size_t t, const CTransferBaker::CMapDone& done)
  {
    const CRhinoObject& target = *targets[t];
    CTransferBaker baker(width, height, &target, group_sources[t], cage, options);
    // The occluders beside the target's own sources, for the occlusion rays alone.
    std::vector<const CRhinoObject*> extra;
    for (const CRhinoObject* occluder : occluders)
      if (occluder != &target &&
          std::find(group_sources[t].begin(), group_sources[t].end(), occluder) == group_sources[t].end())
        extra.push_back(occluder);
    if (std::find(maps.begin(), maps.end(), ETransferMap::ambient_occlusion) != maps.end() ||
        std::find(maps.begin(), maps.end(), ETransferMap::bent_normal) != maps.end())
      baker.SetOccluders(std::move(extra));
    if (!bUdim) return baker.BakeMaps(maps, bValues, done);
    // The tiles in one bake: the target's frames and the scene made once for all of them.
    std::vector<CTransferBaker::CTransferTile> tiles;
    for (const int number : target_tiles[t])
    {
      CTransferBaker::CTransferTile& entry = tiles.emplace_back(CTransferBaker::CTransferTile{number, 0, 0});
      tile_size(number, entry.m_width, entry.m_height);
    }
    empty_tiles.clear();
    const CTransferResult transfer =
        baker.BakeTiles(tiles, maps, bValues,
                        [&](int number, ETransferMap map, const CTransferResult& map_result, CRhinoDib& image,
                            CRhinoFloatImage* values)
                        {
                          tile = number; // groups bake one after another: `done` tells this map now
                          return done(map, map_result, image, values);
                        });
    WarnOfEmptyUdimTiles(empty_tiles);
    if (transfer.m_bDone && error.empty())
      for (ETransferMap map : maps)
      {
        // The target shows each map's tiles as one UDIM set, where one name holds them all
        // (not where {size} differs between the tiles).
        std::set<std::string> sets;
        for (const int number : target_tiles[t])
        {
          int tile_width = 0, tile_height = 0;
          tile_size(number, tile_width, tile_height);
          std::string set;
          ExpandImageName(name_template,
                          {CommandObjectName(target), TransferMapRow(map).m_name,
                           std::to_string(tile_width) + "x" + std::to_string(tile_height), "<UDIM>"},
                          set, reason);
          sets.insert(set);
        }
        if (sets.size() == 1)
          GiveMap(context.m_doc, target_pick.Object(static_cast<int>(t)), map, options.m_bGreenDown,
                  ON_wString(sets.begin()->c_str()));
        else
          RhinoApp().Warning("the material of " + CommandObjectName(target) + " is left as it was: the " +
                             TransferMapRow(map).m_name + " tiles' names differ by more than the tile");
      }
    return transfer;
  };
  const CTransferResult transfer = BakeGroups(targets.size(), window, bake, tell);
  if (!transfer.m_bDone && error.empty()) error = transfer.m_error;
  for (const CGift& gift : gifts)
    GiveMap(context.m_doc, target_pick.Object(static_cast<int>(gift.m_target)), gift.m_map,
            options.m_bGreenDown, ON_wString(gift.m_file.c_str()));
  context.m_doc.Regen();
  if (!error.empty()) return CommandFailure(error);
  return success;
}
