/*
 * Gets the window factory from an on-demand module by its symbol name and gives the raw pointer it
 * makes to the caller as an owning one.
 */
#include "app/IDialogWindow.h"

#include "host/rhino/RhinoOnDemandModule.h"

std::unique_ptr<IDialogWindow> MakeDialogWindow(std::string& error)
{
  // Static, so that later calls use the same module object.
  static CRhinoOnDemandModule module("VelmoraSdlWindow.so", "VelmoraMakeDialogWindow");
  std::string reason;
  const auto make = reinterpret_cast<decltype(&VelmoraMakeDialogWindow)>(module.Entry(reason));
  if (!make)
  {
    error = "cannot open a window: " + reason;
    return nullptr;
  }
  return std::unique_ptr<IDialogWindow>(make());
}
