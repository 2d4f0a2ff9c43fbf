// Settings of the leak checker of sanitized builds, which reads them from the program itself
// at start: the desktop bus library that SDL starts in the window module
// (app/IDialogWindow.h) keeps blocks of its own until the process ends, and is not reported.

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
  return "leak:libdbus-1.so\n";
}
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options()
{
  return "print_suppressions=0";
}
