// velmora lowpoly DOC|MESHFILE [--objects NAME ...] (--faces N | --ratio R) [--error E] --maps LIST
// --size WxH --out PATH.glb|PATH.gltf [--padding N] [--unwrap auto|always|never] [--lock-borders]
// [--rays N] [--preview PATH.html] [--save [PATH]]: the plug-in's LowPoly command on the named objects
// (all by default) through the run verb, its options from the command line. A mesh file is opened as a
// document of one object named after the file.

#include "app/CommandLine.h"
#include "app/ExitCode.h"
#include "app/HostSession.h"
#include "app/Program.h"
#include "app/Verbs.h"
#include "transfer/TransferMaps.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Where the parser puts the option values. The defaults here are what the command gets for an
// option that is not given, so they must stay values that it accepts.
struct CLowPolyArguments
{
  std::string m_document;
  std::vector<std::string> m_objects; // names or ids; empty: every object
  int m_faces = 0;
  std::string m_ratio = "none";
  std::string m_error = "none";
  std::string m_maps = "normal-tangent";
  // Kept as typed and handed on in the request; this verb does not check its form.
  std::string m_size;
  std::string m_out;
  int m_padding = 4;
  std::string m_unwrap = "auto";
  bool m_bLockBorders = false;
  int m_rays = 16;
  std::string m_preview;
  // Empty both without --save and with a bare --save; m_save_option tells the two apart.
  std::string m_save_path;
  // The option pointers are borrowed from the CLI::App, which owns them. Run asks them whether an
  // option was given, which the values alone cannot always tell.
  const CLI::Option* m_faces_option = nullptr;
  const CLI::Option* m_ratio_option = nullptr;
  const CLI::Option* m_save_option = nullptr;
};

int Run(const CProgram& program, const CLowPolyArguments& args)
{
  // Equal when both or neither were given, and both cases are refused. With --faces 500 alone the
  // test is true == false, and the run goes on.
  if ((args.m_faces_option->count() > 0) == (args.m_ratio_option->count() > 0))
    return program.Fail(exit_bad_input, "give either --faces or --ratio");
  // The bound includes size(), so an empty list or a trailing comma still has its empty name
  // looked up. For "a," the passes start at 0 and 2, the second with an empty name, and start = 3
  // ends the loop.
  for (std::size_t start = 0; start <= args.m_maps.size();)
  {
    // Without a further comma, find gives npos, which min turns into the end of the text; the last
    // name then stops there and comma + 1 cannot wrap round to 0.
    const std::size_t comma = std::min(args.m_maps.find(',', start), args.m_maps.size());
    if (!FindTransferMap(args.m_maps.substr(start, comma - start)))
      return program.Fail(exit_bad_input, "bad --maps " + args.m_maps + ": expected maps of " +
                                              TransferMapNames() + ", comma-separated");
    start = comma + 1;
  }
  // Compared with its case, so "a.GLB" is refused. The dot is part of the extension.
  const std::string extension = std::filesystem::path(args.m_out).extension().string();
  if (extension != ".glb" && extension != ".gltf")
    return program.Fail(exit_bad_input,
                        "cannot export to " + args.m_out + ": the file name must end in .glb or .gltf");
  CRunRequest request;
  request.m_document = args.m_document;
  request.m_command = "LowPoly";
  request.m_image = args.m_out;
  request.m_size = args.m_size;
  // Every option is sent, given or not: with --ratio 0.5, Faces goes out as "0", and with --faces
  // 500, Ratio goes out as "none". The value of --padding travels under the name Gutter.
  request.m_options = {{"Faces", std::to_string(args.m_faces)},
                       {"Ratio", args.m_ratio},
                       {"Error", args.m_error},
                       {"Maps", args.m_maps},
                       {"Unwrap", args.m_unwrap},
                       {"Gutter", std::to_string(args.m_padding)},
                       {"LockBorders", args.m_bLockBorders ? "yes" : "no"},
                       {"Rays", std::to_string(args.m_rays)},
                       {"Preview", args.m_preview}};
  request.m_bSelectAll = args.m_objects.empty();
  request.m_select = args.m_objects;
  // Set only when --save was given; a bare --save passes on the empty path, which stands for
  // writing over DOC.
  if (args.m_save_option->count() > 0) request.m_save = args.m_save_path;
  if (!args.m_preview.empty()) request.m_also_writes.push_back(args.m_preview);
  // The run says what was written and saved; the preview page is the verb's own.
  const int code = RunCommandRequest(program, request);
  // Said only on success, after the run's own lines; a failed run returns its code unchanged.
  if (code == exit_success && !args.m_preview.empty()) program.Say("wrote " + args.m_preview);
  return code;
}

// A share above 0 up to 1.
const CLI::Validator kShare(
    [](std::string& text) -> std::string
    {
      try
      {
        std::size_t end = 0;
        const double value = std::stod(text, &end);
        // An empty string tells CLI11 that the value is valid. The end check refuses trailing
        // text: "0.5x" parses as 0.5 but stops at 3 of 4 characters. A NaN fails both comparisons.
        // Text that is no number makes stod throw, and the empty catch leads to the message below.
        if (end == text.size() && value > 0.0 && value <= 1.0) return {};
      }
      catch (const std::exception&)
      {
      }
      return "expected a share above 0 up to 1";
    },
    "R");

// A distance of 0 or more.
const CLI::Validator kDistance(
    [](std::string& text) -> std::string
    {
      try
      {
        std::size_t end = 0;
        const double value = std::stod(text, &end);
        // Unlike a share, a distance has no upper bound, so "inf" would pass the comparison;
        // isfinite refuses it.
        if (end == text.size() && value >= 0.0 && std::isfinite(value)) return {};
      }
      catch (const std::exception&)
      {
      }
      return "expected a distance of 0 or more in model units";
    },
    "E");
} // namespace

CVerbRunner DefineLowPolyVerb(CLI::App& verb)
{
  // Shared with the returned runner, because CLI11 writes into these fields when it parses, after
  // this function has returned, and the runner reads them later still.
  auto args = std::make_shared<CLowPolyArguments>();
  verb.add_option("DOC", args->m_document, "The document file, or a mesh file (OBJ, glTF, PLY, FBX ...)")
      ->required();
  verb.add_option("--objects", args->m_objects, "Simplify only these objects, by name or id")
      ->type_name("NAME");
  // The range starts at 1, so a typed value can't be mistaken for the default 0 of an option not
  // given.
  args->m_faces_option = verb.add_option("--faces", args->m_faces, "Triangles of each low copy")
                             ->check(CLI::Range(1, 2000000000));
  args->m_ratio_option =
      verb.add_option("--ratio", args->m_ratio, "Share of each object's triangles to keep")->check(kShare);
  verb.add_option("--error", args->m_error, "Stop simplifying before the error passes this, model units")
      ->check(kDistance);
  verb.add_option("--maps", args->m_maps, "The maps to transfer, comma-separated: " + TransferMapNames())
      ->type_name("MAP[,MAP...]")
      ->capture_default_str();
  verb.add_option("--size", args->m_size, "Size of the maps and of the texture space, pixels")
      ->type_name("WxH")
      ->required();
  verb.add_option("--out", args->m_out, "The glTF file to write (.glb, or .gltf with a .bin beside it)")
      ->type_name("PATH")
      ->required();
  verb.add_option("--padding", args->m_padding, "Empty texels between charts, filled by edge padding")
      ->check(CLI::Range(0, 256))
      ->capture_default_str();
  verb.add_option(
          "--unwrap", args->m_unwrap,
          "auto keeps texture coordinates worth keeping (inside 0..1, not overlapping), always, never")
      ->check(CLI::IsMember({"auto", "always", "never"}))
      ->capture_default_str();
  verb.add_flag("--lock-borders", args->m_bLockBorders, "Keep the vertices of open borders where they are");
  verb.add_option("--rays", args->m_rays,
                  "Ambient-occlusion rays per pixel (16 here: the transfer's default is higher)")
      ->check(CLI::Range(1, 4096))
      ->capture_default_str();
  verb.add_option("--preview", args->m_preview, "Also write a page that shows the asset in a browser")
      ->type_name("PATH.html");
  // Zero or one value: a bare --save is accepted and still counts as given, which Run relies on.
  args->m_save_option = verb.add_option("--save", args->m_save_path,
                                        "Write the document with the low copies (to PATH, else over DOC)")
                            ->expected(0, 1)
                            ->type_name("[PATH]");
  return [args](const CProgram& program) { return Run(program, *args); };
}
