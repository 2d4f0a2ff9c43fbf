// The functions the host's plug-in manager looks up by name in the module file before it
// creates anything: the SDK the module was built against and who made it. Undecorated names,
// visible although the module hides everything else; the strings are constants of the build.

#define VELMORA_EXPORT extern "C" __attribute__((visibility("default")))

VELMORA_EXPORT int RhinoPlugInSdkVersion()
{
  return 200612060;
}
VELMORA_EXPORT int RhinoPlugInSdkServiceRelease()
{
  return 200808074;
}

VELMORA_EXPORT const wchar_t* RhinoPlugInDeveloperOrganization()
{
  return L"Velmora";
}
VELMORA_EXPORT const wchar_t* RhinoPlugInDeveloperAddress()
{
  return L"12 Kiln Lane\r\nBristol BS1 4XY";
}
VELMORA_EXPORT const wchar_t* RhinoPlugInDeveloperCountry()
{
  return L"United Kingdom";
}
VELMORA_EXPORT const wchar_t* RhinoPlugInDeveloperPhone()
{
  return L"+44 117 496 0000";
}
VELMORA_EXPORT const wchar_t* RhinoPlugInDeveloperFax()
{
  return L"+44 117 496 0001";
}
VELMORA_EXPORT const wchar_t* RhinoPlugInDeveloperEmail()
{
  return L"support@velmora.example";
}
VELMORA_EXPORT const wchar_t* RhinoPlugInDeveloperWebsite()
{
  return L"https://velmora.example";
}
VELMORA_EXPORT const wchar_t* RhinoPlugInUpdateURL()
{
  return L"https://velmora.example/updates";
}
