// velmora demo [--out DIR]: the main job on the bundled example (examples/bake.velmora, a
// ball that shows every kind of source): bakes its diffuse appearance with BakeTextures and
// keeps the changed document, writes its normal map, and draws it before and after display
// baking, side by side; then, on examples/transfer.velmora, transfers a detailed torus's shape
// (tangent-space normal map) and appearance onto a 16 x 8 low torus with TransferTextures and
// keeps the low torus's document with both, and draws the detailed torus, the low torus
// plain and the low torus with the transferred maps side by side. Says where the files are.

#include "app/CommandLine.h"
#include "app/DocumentRender.h"
#include "app/ExitCode.h"
#include "app/Program.h"
#include "app/Verbs.h"
#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The example, its object and the sizes the demo uses.
constexpr const char* kExample = "bake.velmora";
constexpr const char* kObject = "Ball";
constexpr const char* kTextureSize = "1024x512"; // texture space of a sphere: twice as wide as high
constexpr int kPictureWidth = 640, kPictureHeight = 480;
// The transfer example: the detailed source, the low target and their texture size.
constexpr const char* kTransferExample = "transfer.velmora";
constexpr const char* kTransferSize = "1024x512";
constexpr int kTransferPictureWidth = 400, kTransferPictureHeight = 300; // each of the three

// The bundled examples: $VELMORA_EXAMPLES, else the source tree's examples folder.
fs::path ExamplesFolder()
{
  const char* folder = std::getenv("VELMORA_EXAMPLES");
  return folder && *folder ? fs::path(folder) : fs::path(VELMORA_EXAMPLES_DIR);
}

int Run(const CProgram& program, const std::string& out_text)
{
  const std::string example = (ExamplesFolder() / kExample).string();
  if (!fs::is_regular_file(example))
    return program.Fail(exit_bad_input,
                        "cannot find the bundled example " + example + " (set VELMORA_EXAMPLES)");
  std::error_code error;
  const fs::path out = fs::absolute(out_text);
  fs::create_directories(out, error);
  if (error) return program.Fail(exit_failed, "cannot create " + out.string() + ": " + error.message());

  const std::string baked = (out / "ball-baked.png").string();
  const std::string document = (out / "ball-baked.velmora").string();
  const std::string normals = (out / "ball-normals.png").string();
  const std::string pictures = (out / "before-after.png").string();

  program.Note("baking " + std::string(kObject) + " of " + example);
  CObjectImageArguments target{example, kObject, baked, kTextureSize, {}};
  CRunRequest bake = ObjectImageRequest(target, "BakeTextures");
  bake.m_save = document;
  int code = RunCommandRequest(program, bake);
  if (code != exit_success) return code;
  target.m_image = normals;
  code = RunCommandRequest(program, ObjectImageRequest(target, "GenerateNormalMap"));
  if (code != exit_success) return code;

  CRenderRequest request;
  request.m_document = example;
  request.m_view = "Perspective";
  request.m_width = kPictureWidth;
  request.m_height = kPictureHeight;
  int textures = 0;
  std::string why;
  code = RenderBeforeAndAfter(program, request, pictures, textures, why);
  if (code != exit_success) return program.Fail(code, why);

  // The transfers: the normal map into the low torus's bump slot, then the colour map into
  // the same document.
  const std::string transfer_example = (ExamplesFolder() / kTransferExample).string();
  const std::string transferred = (out / "torus-transferred.velmora").string();
  const std::string torus_normals = (out / "torus-normals.png").string();
  const std::string torus_colours = (out / "torus-colours.png").string();
  for (const auto& [source_document, map, image] :
       {std::tuple{transfer_example, "normal-tangent", torus_normals},
        std::tuple{transferred, "appearance", torus_colours}})
  {
    program.Note("transferring " + std::string(map) + " onto Low of " + transfer_example);
    CRunRequest transfer;
    transfer.m_document = source_document;
    transfer.m_command = "TransferTextures";
    transfer.m_select = {"Low"};
    transfer.m_picks = {{"Detailed"}};
    transfer.m_image = image;
    transfer.m_size = kTransferSize;
    transfer.m_options = {{"Map", map}};
    transfer.m_save = transferred;
    code = RunCommandRequest(program, transfer);
    if (code != exit_success) return code;
  }
  const std::string torus_pictures = (out / "torus-transferred.png").string();
  const std::tuple<std::string, const char*> panels[] = {
      {transferred, "Detailed"}, {transfer_example, "Low"}, {transferred, "Low"}};
  CRhinoDib drawn[3];
  for (int i = 0; i < 3; i++)
  {
    CRenderRequest panel;
    panel.m_document = std::get<0>(panels[i]);
    panel.m_objects = {std::get<1>(panels[i])};
    panel.m_view = "Perspective";
    panel.m_width = kTransferPictureWidth;
    panel.m_height = kTransferPictureHeight;
    code = RenderDocument(program, panel, drawn[i], textures, why);
    if (code != exit_success) return program.Fail(code, why);
  }
  const CRhinoDib all = SideBySide(SideBySide(drawn[0], drawn[1]), drawn[2]);
  if (!all.WriteToFile(ON_wString(torus_pictures.c_str())))
    return program.Fail(exit_failed,
                        all.IsEmpty() ? "cannot make the picture " + torus_pictures : all.LastError());

  program.Say("baked texture:      " + baked);
  program.Say("document with it:   " + document);
  program.Say("normal map:         " + normals);
  program.Say("before and after:   " + pictures);
  program.Say("transferred maps:   " + torus_normals + ", " + torus_colours);
  program.Say("low torus with them: " + transferred);
  program.Say("detailed, low, low with the maps: " + torus_pictures);
  return exit_success;
}
} // namespace

CVerbRunner DefineDemoVerb(CLI::App& verb)
{
  auto out = std::make_shared<std::string>("out");
  verb.add_option("--out", *out, "The folder for the demo's files")->type_name("DIR")->capture_default_str();
  return [out](const CProgram& program) { return Run(program, *out); };
}
