// A small plug-in module for the plug-in manager's tests: one plug-in object and one
// command, with the SDK exports. FAKE_SDK_VERSION and FAKE_ONLOAD_RESULT make the broken
// variants.

#include "host/rhino/CRhinoCommand.h"
#include "host/rhino/CRhinoPlugIn.h"

#ifndef FAKE_SDK_VERSION
#define FAKE_SDK_VERSION 200612060
#endif
#ifndef FAKE_ONLOAD_RESULT
#define FAKE_ONLOAD_RESULT 1
#endif

extern "C" __attribute__((visibility("default"))) int RhinoPlugInSdkVersion()
{
  return FAKE_SDK_VERSION;
}
extern "C" __attribute__((visibility("default"))) int RhinoPlugInSdkServiceRelease()
{
  return 200808074;
}
extern "C" __attribute__((visibility("default"))) const wchar_t* RhinoPlugInDeveloperOrganization()
{
  return L"Fake Works";
}

namespace
{
class CFakePlugIn : public CRhinoUtilityPlugIn
{
public:
  ON_UUID PlugInID() const override { return ON_UuidFromLiteral("0b4d7c52-3f0e-4a55-9d55-6f6f3a9b8e01"); }
  const wchar_t* PlugInName() const override { return L"Fake"; }
  const wchar_t* PlugInVersion() const override { return L"1.0"; }
  int OnLoadPlugIn() override { return FAKE_ONLOAD_RESULT; }
};

class CFakeCommand : public CRhinoCommand
{
public:
  ON_UUID CommandUUID() override { return ON_UuidFromLiteral("5a0f7e1c-22a4-4d0b-8f9e-0c1d2e3f4a5b"); }
  const wchar_t* EnglishCommandName() override { return L"FakeCommand"; }
  result RunCommand(const CRhinoCommandContext&) override { return success; }
};

CFakePlugIn thePlugIn;
CFakeCommand theCommand;
} // namespace
