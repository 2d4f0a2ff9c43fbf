// velmora export DOC --out PATH.glb|PATH.gltf [--objects NAME ...] [--size WxH] [--bake-missing]
// [--preview PATH.html]: the plug-in's ExportBakedGltf command on the named objects (all by
// default), its prompts answered from the command line: the file and the size of the baked
// images (default 256x256, the display-baking size), whether to bake what the cache lacks, and
// the preview page.

#include "app/CommandLine.h"
#include "app/ExitCode.h"
#include "app/Program.h"
#include "app/RunReport.h"
#include "app/RunRequest.h"
#include "app/Verbs.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

namespace
{
struct CExportArguments
{
  std::string m_document;
  std::string m_out;
  std::vector<std::string> m_objects; // names or ids; empty: every object
  std::string m_size = "256x256";
  bool m_bBakeMissing = false;
  std::string m_preview;
  CImageOptionFlags m_image_flags; // refused by the command, which asks none of them
};

int Run(const CProgram& program, const CExportArguments& args)
{
  CRunRequest request;
  request.m_document = args.m_document;
  request.m_command = "ExportBakedGltf";
  request.m_image = args.m_out;
  request.m_size = args.m_size;
  request.m_image_flags = args.m_image_flags;
  request.m_answers = {{"Bake missing textures", args.m_bBakeMissing ? "Yes" : "No"},
                       {"Preview page", args.m_preview}};
  if (!args.m_preview.empty()) request.m_also_writes.push_back(args.m_preview);
  request.m_bSelectAll = args.m_objects.empty();
  request.m_select = args.m_objects;
  const int code = RunCommandRequest(program, request);
  if (code != exit_success) return code;
  // The run's record lists the files, which are no images of an object.
  if (program.m_report)
  {
    std::vector<CRhinoWrittenImage> files(1);
    files[0].m_path = args.m_out;
    files[0].m_map = "gltf";
    if (!args.m_preview.empty())
    {
      files.emplace_back().m_path = args.m_preview;
      files.back().m_map = "preview";
    }
    program.m_report->Add(files, {});
  }
  // The run verb has said that it wrote the file; the preview page is the verb's own.
  if (!args.m_preview.empty()) program.Say("wrote " + args.m_preview);
  return code;
}
} // namespace

CVerbRunner DefineExportVerb(CLI::App& verb)
{
  auto args = std::make_shared<CExportArguments>();
  verb.add_option("DOC", args->m_document, "The document file")->required();
  verb.add_option("--out", args->m_out, "The glTF file to write (.glb, or .gltf with a .bin beside it)")
      ->type_name("PATH")
      ->required();
  verb.add_option("--objects", args->m_objects, "Export only these objects, by name or id")
      ->type_name("NAME");
  verb.add_option("--size", args->m_size, "Size of the baked textures in pixels")
      ->type_name("WxH")
      ->capture_default_str();
  verb.add_flag("--bake-missing", args->m_bBakeMissing,
                "Bake the textures that the cache lacks (else their absence fails the export)");
  verb.add_option("--preview", args->m_preview, "Also write a page that shows the model in a browser")
      ->type_name("PATH.html");
  AddImageOptionFlags(verb, args->m_image_flags);
  return [args](const CProgram& program) { return Run(program, *args); };
}
