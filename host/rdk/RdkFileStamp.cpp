#include "host/rdk/RdkFileStamp.h"

#include "host/opennurbs/ON_CRC32.h"
#include "host/rhino/RhinoMeshScene.h"

#include <sys/stat.h>

ON__UINT32 RhRdkFileStampCRC(ON__UINT32 current_remainder, const ON_wString& path)
{
  const std::string name = path.ToUtf8();
  ON__UINT32 crc = ON_CRC32(current_remainder, name.size(), name.data());
  ON__UINT64 size = ~ON__UINT64(0);
  ON__UINT64 time = ~ON__UINT64(0);
  ON__UINT64 inode = ~ON__UINT64(0);
  // An image inside a glTF file is stamped by that file.
  std::string file = name;
  int image = 0;
  RhinoSplitEmbeddedImagePath(name, file, image);
  struct stat st;
  if (!file.empty() && ::stat(file.c_str(), &st) == 0)
  {
    size = static_cast<ON__UINT64>(st.st_size);
    time = static_cast<ON__UINT64>(st.st_mtim.tv_sec) * 1000000000u +
           static_cast<ON__UINT64>(st.st_mtim.tv_nsec);
    // File times tick coarsely (a few milliseconds): a file replaced by another of the same
    // size within one tick still differs by its inode.
    inode = static_cast<ON__UINT64>(st.st_ino);
  }
  crc = ON_CRC32Of(crc, size);
  crc = ON_CRC32Of(crc, time);
  return ON_CRC32Of(crc, inode);
}
