// Writes examples/meshes/crate.glb (ExampleGlb.h), the mesh file the README starts from.
// Usage: velmora_example_glb EXAMPLES_FOLDER

#include "examples/tools/ExampleGlb.h"

#include <cstdio>
#include <fstream>
#include <string>

// Makes the whole mesh in memory before opening the output; returns 2 for wrong arguments, 1 for a
// failed write.
int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: velmora_example_glb EXAMPLES_FOLDER\n");
    return 2;
  }
  const std::string path = std::string(argv[1]) + "/meshes/crate.glb";
  const std::vector<unsigned char> glb = MakeExampleGlb();
  // The meshes folder must already exist, as the stream creates only the file.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(glb.data()), std::streamsize(glb.size()));
  // A failed open or write leaves the stream failed, so this one check covers both.
  if (!out.flush())
  {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  std::printf("wrote %s\n", path.c_str());
  return 0;
}
