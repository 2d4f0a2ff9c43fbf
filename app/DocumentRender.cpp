/*
 * Opens a document in a host session, draws one picture of it into memory, and joins pictures into
 * one. RenderDocument does the whole path from request to image: session, output check, viewport,
 * object lookup, drawing. RenderBeforeAndAfter runs it twice on the same request, without and then
 * with the plug-in, and writes the SideBySide result to disk only when both drawings succeed.
 * Failures come back as an exit code with a line in `error`.
 */
#include "app/DocumentRender.h"

#include "app/ConsoleUserInterface.h"
#include "app/ExitCode.h"
#include "app/HostSession.h"
#include "app/OutputCheck.h"
#include "app/Program.h"
#include "host/rdk/CRhRdkTextureCache.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDisplayPipeline.h"
#include "host/rhino/CRhinoDoc.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace
{
// Pixels between the two pictures of SideBySide.
constexpr int kGap = 16;

} // namespace

int RenderDocument(const CProgram& program, const CRenderRequest& request, CRhinoDib& image, int& baked,
                   std::string& error)
{
  // No answers and no input stream are given, so a drawing never waits for a reply at the console.
  CConsoleUserInterface ui({}, nullptr, std::cerr, program.ShowsProgress() ? stderr : nullptr);
  CHostSession session(&ui);
  if (request.m_bPlugIns && !session.LoadPlugIn(error)) return exit_bad_input;
  if (!session.OpenDocument(request.m_document, error)) return exit_bad_input;
  // An empty text from the check means the output is accepted, which also leaves `error` empty;
  // otherwise `code` carries the exit code that the check chose.
  if (!request.m_output.empty())
    if (int code = exit_success;
        !(error = CheckRunOutputs({{request.m_output}}, session.Document(), false, code)).empty())
      return code;
  CRhinoViewport viewport;
  if (!CRhinoDisplayPipeline::SetupViewport(session.Document(), ON_wString(request.m_view.c_str()),
                                            request.m_width, request.m_height, viewport, error))
  {
    error = request.m_document + ": " + error;
    return exit_bad_input;
  }
  // Stays empty when the request names no objects, which the request defines as drawing them all.
  // One unknown name fails the whole request.
  std::vector<const CRhinoObject*> drawn;
  for (const std::string& name : request.m_objects)
  {
    const CRhinoObject* object = session.Document().FindObject(ON_wString(name.c_str()));
    if (!object)
    {
      error = request.m_document + ": the document has no object named \"" + name + "\"";
      return exit_bad_input;
    }
    drawn.push_back(object);
  }
  // The plug-in's bakes are counted by the host's texture cache, whether or not stored.
  const int before = CRhRdkTextureCache::BakeCount();
  // The bake counter is static and shared by all sessions, so it is read before the pipeline
  // exists and only the difference is reported. `baked` is left untouched on every failing return.
  CRhinoDisplayPipeline pipeline(session.Document());
  pipeline.SetDrawnObjects(drawn);
  pipeline.SetTextureFilter(request.m_filter);
  if (!pipeline.CheckPixelWork(viewport, error))
  {
    error = request.m_document + ": " + error;
    return exit_bad_input;
  }
  if (!pipeline.DrawFrame(viewport, image, error)) return exit_failed;
  baked = CRhRdkTextureCache::BakeCount() - before;
  return exit_success;
}

// `request` is taken by value because its output and plug-in flag are changed here. Setting the
// output lets the first drawing refuse a bad path before any work is done.
int RenderBeforeAndAfter(const CProgram& program, CRenderRequest request, const std::string& image,
                         int& baked, std::string& error)
{
  CRhinoDib before, after;
  request.m_output = image;
  request.m_bPlugIns = false;
  int code = RenderDocument(program, request, before, baked, error);
  if (code != exit_success) return code;
  request.m_bPlugIns = true;
  code = RenderDocument(program, request, after, baked, error);
  if (code != exit_success) return code;
  const CRhinoDib both = SideBySide(before, after);
  if (!both.WriteToFile(ON_wString(image.c_str())))
  {
    error = both.IsEmpty() ? "cannot make the picture for " + image : both.LastError();
    return exit_failed;
  }
  return exit_success;
}

CRhinoDib SideBySide(const CRhinoDib& left, const CRhinoDib& right)
{
  CRhinoDib both;
  if (left.IsEmpty() || right.IsEmpty()) return both;
  const int height = std::max(left.Height(), right.Height());
  if (!both.CreateDib(left.Width() + kGap + right.Width(), height)) return both;
  // Three bytes per pixel, all 255, paint the ground white, so the gap and the space under a
  // shorter picture need no further drawing.
  for (int y = 0; y < height; y++)
    std::memset(both.Row(y), 255, static_cast<std::size_t>(both.Width()) * 3);
  // Each picture sits at the top of its column.
  const auto place = [&](const CRhinoDib& part, int x0)
  {
    // Row 0 is the bottom row, so a shorter part is shifted up: with heights 480 and 300, its rows
    // 0 to 299 land in rows 180 to 479.
    for (int y = 0; y < part.Height(); y++)
      std::memcpy(both.Row(height - part.Height() + y) + 3 * x0, part.Row(y),
                  static_cast<std::size_t>(part.Width()) * 3);
  };
  place(left, 0);
  place(right, left.Width() + kGap);
  return both;
}
