// velmora render DOC --image PATH [--size WxH] [--view NAME] [--filter F] [--no-plugins]:
// draws the document through the host's display pipeline into an image file, with the
// plug-in's display conduit (which bakes what a plain display cannot show) unless
// --no-plugins.

#include "app/DocumentRender.h"
#include "app/ExitCode.h"
#include "app/ImageSize.h"
#include "app/Program.h"
#include "app/Verbs.h"
#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The texture filters by their names on the command line.
struct CFilterName
{
  // This is what the user types for --filter. Run compares it as exact text, so a different letter
  // case does not match.
  const char* m_name;
  CRhinoTextureFilter m_filter;
};
// The one list of accepted names: FilterNames gives it to the check of --filter, and Run searches
// it again for the value. A new row is thus accepted and applied at once; only the option's help
// and type name repeat the names by hand.
constexpr CFilterName kFilterNames[] = {
    {"nearest", CRhinoTextureFilter::nearest},
    {"bilinear", CRhinoTextureFilter::bilinear},
    {"trilinear", CRhinoTextureFilter::trilinear},
};

std::vector<std::string> FilterNames()
{
  std::vector<std::string> names;
  for (const CFilterName& row : kFilterNames)
    names.emplace_back(row.m_name);
  return names;
}

struct CRenderArguments
{
  CRenderRequest m_request;
  // Must stay a name from kFilterNames: Run leaves the request's own filter as it is when no row
  // matches.
  std::string m_filter = "trilinear";
  std::string m_image;
  std::string m_size = "800x600";
  bool m_bNoPlugIns = false;
};

// Takes the arguments by value because it completes the request inside them; the set that the
// parser filled stays unchanged.
int Run(const CProgram& program, CRenderArguments args)
{
  // The default takes the same path as a typed size, so 800x600 is parsed here too, into the
  // request itself.
  if (!ParseImageSize(args.m_size, args.m_request.m_width, args.m_request.m_height))
    return program.Fail(exit_bad_input, "bad --size " + args.m_size +
                                            ": expected WxH, whole numbers of pixels from 1 to 65536");
  args.m_request.m_bPlugIns = !args.m_bNoPlugIns;
  for (const CFilterName& row : kFilterNames)
    if (args.m_filter == row.m_name) args.m_request.m_filter = row.m_filter;
  CRhinoDib image;
  int baked = 0;
  std::string error;
  std::string error_format;
  // Asked before the drawing, so that an output name with an unusable format costs no render.
  if (!CRhinoDib::CheckOutputFormat(args.m_image, error_format))
    return program.Fail(exit_bad_input, error_format);
  args.m_request.m_output = args.m_image;
  // The result is already an exit code, so a failure passes through unchanged, with its text in
  // error. The image and the baked count are used only after success.
  const int code = RenderDocument(program, args.m_request, image, baked, error);
  if (code != exit_success) return program.Fail(code, error);
  if (!image.WriteToFile(ON_wString(args.m_image.c_str())))
    return program.Fail(exit_failed, image.LastError());
  program.Say("wrote " + args.m_image +
              (args.m_bNoPlugIns ? std::string(" (no plug-ins)")
                                 : " (" + std::to_string(baked) + " textures baked)"));
  return exit_success;
}
} // namespace

CVerbRunner DefineRenderVerb(CLI::App& verb)
{
  // The options write into this object by reference during the parse, which happens after this
  // function returns. The returned runner shares ownership and so keeps it alive until Run has
  // read it.
  auto args = std::make_shared<CRenderArguments>();
  verb.add_option("DOC", args->m_request.m_document, "The document file")->required();
  verb.add_option("--image", args->m_image, "The image file to write (.png, .jpg, .bmp, .tga)")
      ->type_name("PATH")
      ->required();
  verb.add_option("--size", args->m_size, "The picture's size in pixels")
      ->type_name("WxH")
      ->capture_default_str();
  verb.add_option("--view", args->m_request.m_view,
                  "A named view of the document (default: one that frames all)")
      ->type_name("NAME");
  verb.add_option("--filter", args->m_filter,
                  "How textures are sampled: trilinear (bilinear with mipmaps, as a real display; the "
                  "default), bilinear (no mipmaps: minified textures shimmer) or nearest (the texel "
                  "under each point, to inspect single texels)")
      ->type_name("nearest|bilinear|trilinear")
      ->check(CLI::IsMember(FilterNames()));
  verb.add_flag("--no-plugins", args->m_bNoPlugIns, "Draw without loading the plug-in (a plain display)");
  return [args](const CProgram& program) { return Run(program, *args); };
}
