// number_edit_gallery [PATH]: writes the number edit gallery as a PNG file, by default
// docs/number-edit.png of the source tree.

#include "tests/ui/controls/NumberEditGallery.h"
#include "tests/win/WinTestSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
  const std::string path = argc > 1 ? argv[1] : std::string(VELMORA_SOURCE_DIR) + "/docs/number-edit.png";
  errno = 0;
  if (!WriteTestPng(NumberEditGallery(), path))
  {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(),
                 errno ? std::strerror(errno) : "PNG encoding failed");
    return 1;
  }
  std::printf("%s\n", path.c_str());
  return 0;
}
