#pragma once
// The seam through which the host asks the user: picking objects, a command's options, the
// save-image prompt, a line of text, the progress meter, and the command line's messages.
// The program implements it on a terminal, tests script it; the host's default
// implementation cancels every prompt and shows nothing.

#include "host/opennurbs/ON_SimpleArray.h"
#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoGetObject.h"
#include "host/rhino/CRhinoGetOption.h"
#include "host/rhino/RhinoImageOptions.h"
#include "host/rhino/RhinoWrittenImage.h"

#include <string>

class CRhinoDoc;
class CRhinoObject;

class IRhinoUserInterface
{
public:
  virtual ~IRhinoUserInterface() = default;

  // Lets the user pick between `min` and `max` objects of `doc` (max 0: no upper limit).
  // Returns CRhinoGet::object with the objects appended to `picked` (borrowed from the
  // document), or cancel / nothing with `picked` unchanged.
  virtual CRhinoGet::result PickObjects(CRhinoDoc& doc, const wchar_t* prompt, int min, int max,
                                        ON_SimpleArray<const CRhinoObject*>& picked) = 0;
  // Asks for an image file, its size in pixels and how it is sampled and padded. `path`,
  // `width`, `height` and `options` come in with proposals and are filled when the user
  // confirms (true, `options` valid); unchanged on false.
  virtual bool PromptForSaveImage(ON_wString& path, int& width, int& height, CRhinoImageOptions& options) = 0;
  // Lets the user change a command's options: `options` come in with their current values
  // and leave with the user's. False when the user cancelled (values then unchanged). This
  // base keeps every value, as a user who presses Enter.
  virtual bool GetCommandOptions(const wchar_t* prompt, ON_ClassArray<CRhinoCommandOption>& options)
  {
    (void)prompt;
    (void)options;
    return true;
  }

  // Asks for a line of text; `value` comes in with the default. CRhinoGet::string with
  // `value` set when the user answered (an empty answer keeps the default), else cancel with
  // `value` unchanged. Cancels unless an interface answers it.
  virtual CRhinoGet::result GetString(const wchar_t* /*prompt*/, ON_wString& /*value*/)
  {
    return CRhinoGet::cancel;
  }

  // The progress meter: positions from `lower` to `upper`; `label` may be null.
  virtual void ProgressStart(int lower, int upper, const wchar_t* label) = 0;
  virtual void ProgressPos(int pos) = 0;
  virtual void ProgressEnd() = 0;
  // A new label for the running meter (a job's next phase); its position stays.
  virtual void ProgressLabel(const wchar_t*) {}

  // One line for the command line's history (a command's report); not shown unless an
  // interface shows it.
  virtual void Print(const wchar_t* /*line*/) {}
  // A warning's line for the history ("warning: TEXT", CRhinoApp::Warning); by default a
  // line like any other, for interfaces that show reports and warnings alike.
  virtual void PrintWarning(const wchar_t* line) { Print(line); }
  // An image file a command wrote (CRhinoApp::ReportWrittenImage); dropped unless an
  // interface keeps it.
  virtual void ImageWritten(const CRhinoWrittenImage& /*image*/) {}
};

// The default user interface: cancels every prompt, shows no progress.
class CRhinoDefaultUserInterface : public IRhinoUserInterface
{
public:
  CRhinoGet::result PickObjects(CRhinoDoc&, const wchar_t*, int, int,
                                ON_SimpleArray<const CRhinoObject*>&) override
  {
    return CRhinoGet::cancel;
  }
  bool PromptForSaveImage(ON_wString&, int&, int&, CRhinoImageOptions&) override { return false; }
  void ProgressStart(int, int, const wchar_t*) override {}
  void ProgressPos(int) override {}
  void ProgressEnd() override {}
};
