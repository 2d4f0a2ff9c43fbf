// A module that says it was built for another SDK: the host must refuse to load it.

extern "C" __attribute__((visibility("default"))) int RhinoPlugInSdkVersion()
{
  return 1;
}
extern "C" __attribute__((visibility("default"))) int RhinoPlugInSdkServiceRelease()
{
  return 1;
}
