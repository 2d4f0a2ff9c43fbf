/*
 * Collects everything a glTF export needs through a series of prompts, then hands it to the
 * exporter in one options object. Picked objects come first, then path and image size, then the
 * choice to bake missing images, then the preview path. Cancelling any prompt ends the command
 * before the exporter is created, so nothing has been exported by then. Answers that cannot be
 * used are input failures, while a failed export is a failure of the work.
 */
#include "plugin/CommandExportBakedGltf.h"

#include "export/GltfExport.h"
#include "host/rdk/RhRdkPromptForSaveImageFileParams.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoGetObject.h"
#include "host/rhino/RhinoDocumentFormat.h"
#include "plugin/BakingSettings.h"
#include "plugin/CommandChecks.h"

namespace
{
// The answer of a Yes/No prompt, by its first letter in either case; false for another answer.
bool ParseYesNo(const ON_wString& text, bool& value)
{
  const std::string answer = text.ToUtf8();
  // Only the first letter counts, so "yes", "Y" and "yep" all mean true. On an empty or other
  // answer `value` is left untouched.
  if (answer.empty() || (answer[0] != 'y' && answer[0] != 'Y' && answer[0] != 'n' && answer[0] != 'N'))
    return false;
  value = answer[0] == 'y' || answer[0] == 'Y';
  return true;
}
} // namespace

CCommandExportBakedGltf::CCommandExportBakedGltf() : CRhinoCommand(false, false, nullptr, false) {}

ON_UUID CCommandExportBakedGltf::CommandUUID()
{
  return ON_UuidFromLiteral("86b55dc1-2365-43c3-ab58-ff22f670388d");
}

const wchar_t* CCommandExportBakedGltf::EnglishCommandName()
{
  return L"ExportBakedGltf";
}

CRhinoCommand::result CCommandExportBakedGltf::RunCommand(const CRhinoCommandContext& context)
{
  CRhinoGetObject go;
  go.EnablePreSelect(true, true);
  go.SetCommandPrompt(L"Select objects to export");
  if (go.GetObjects(1, 0) != CRhinoGet::object) return cancel;
  ON_SimpleArray<const CRhinoObject*> objects;
  // Picks that no longer resolve to an object are skipped; the command fails only when none is
  // left.
  for (int i = 0; i < go.ObjectCount(); i++)
    if (const CRhinoObject* object = go.Object(i).Object()) objects.Append(object);
  if (objects.Count() == 0) return CommandFailure("none of the picked objects is in the document");

  CGltfExportOptions options;
  // A temporary is enough, because the settings are shared by the whole module. They only seed the
  // prompt, which may overwrite both sizes, and the answer is not stored back.
  const CBakingSettings settings;
  options.m_width = settings.TextureWidth();
  options.m_height = settings.TextureHeight();
  options.m_metres_per_unit = RhinoMetresPerUnit(context.m_doc.m_units);
  int unused = 0;
  // The export bakes as the display does (no seam lines) unless asked otherwise: its images are
  // 8-bit PNG, one per object.
  CRhinoImageOptions& image = options.m_image;
  // `image` refers into `options`, so the mask set here and the user's answers reach the exporter
  // without a copy.
  image.m_asked = image_padding | image_samples | image_sample_at | image_seams;
  image.m_why_not_asked = "its images are 8-bit PNG, one per object (no 16 bits, dither or UDIM tiles)";
  if (!RhRdkPromptForSaveImageFileParams(options.m_path, options.m_width, options.m_height, unused, image))
    return cancel;
  // Checked before the remaining prompts, so a bad path is refused without asking further
  // questions.
  if (const std::string problem = GltfExportPathProblem(options.m_path.ToUtf8()); !problem.empty())
    return CommandFailure(problem, CRhinoApp::error_kind::input);

  CRhinoGetString bake;
  bake.SetCommandPrompt(L"Bake missing textures");
  bake.SetDefaultString(L"No");
  if (bake.GetString() != CRhinoGet::string) return cancel;
  if (!ParseYesNo(bake.String(), options.m_bBakeMissing))
    return CommandFailure("Bake missing textures: answer Yes or No, not " + bake.String().ToUtf8(),
                          CRhinoApp::error_kind::input);

  CRhinoGetString preview;
  preview.SetCommandPrompt(L"Preview page");
  if (preview.GetString() != CRhinoGet::string) return cancel;
  options.m_preview_path = preview.String();

  CGltfExport exporter(options);
  if (!exporter.Export(context.m_doc, objects)) return CommandFailure(exporter.Error());
  // Reached only after a successful export; a failed one reports just its error.
  for (const std::string& warning : exporter.Warnings())
    RhinoApp().Warning(warning);
  return success;
}
