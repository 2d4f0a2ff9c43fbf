#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/RhinoMeshImport.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

// A FIFO, a device or a folder named as a document, a mesh or an image is refused at once
// with one line, instead of blocking the run or being read without end.
TEST(InputFile, OnlyRegularFilesAreRead)
{
  CTestFolder folder;
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
  const struct
  {
    std::string m_path;
    const char* m_kind;
  } inputs[] = {{folder / "pipe", "a FIFO"}, {"/dev/null", "a device"}, {folder.Path().string(), "a folder"}};
  for (const auto& input : inputs)
  {
    const std::string reason = input.m_path + ": not a regular file (" + input.m_kind + ")";
    std::string error;
    EXPECT_EQ(CRhinoDocumentFile::Read(input.m_path, error), nullptr);
    EXPECT_EQ(error, "cannot read " + reason);

    std::vector<ON_Mesh> meshes;
    EXPECT_FALSE(RhinoImportMeshFile(input.m_path, meshes, error));
    EXPECT_EQ(error, "cannot read mesh file " + reason);

    CRhinoDib dib;
    EXPECT_EQ(dib.ReadFromFile(ON_wString(input.m_path.c_str())), 0);
    EXPECT_EQ(dib.LastError(), "cannot read " + reason);
  }
}
