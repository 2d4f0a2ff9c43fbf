#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/RhinoInputFile.h"
#include "host/rhino/RhinoMeshImport.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

// A file read in pieces gives the bytes it had when opened: one that shrinks meanwhile is a
// one-line error, what one grows by is not read.
TEST(InputFile, AFileThatShrinksOrGrowsWhileReadGivesAnErrorOrItsBytesWhenOpened)
{
  CTestFolder folder;
  const std::string path = folder / "file";
  const std::string content = "0123456789abcdef";
  for (const bool bShrink : {true, false})
  {
    std::ofstream(path, std::ios::binary) << content;
    CRhinoInputFile file;
    std::string reason;
    ASSERT_TRUE(file.Open(path, 1024, reason)) << reason;
    EXPECT_EQ(file.Identity().m_size, 16);
    std::string read(16, '\0');
    auto* to = reinterpret_cast<unsigned char*>(read.data());
    ASSERT_TRUE(file.Read(to, 4, reason)) << reason;
    if (bShrink)
      std::filesystem::resize_file(path, 10);
    else
      std::ofstream(path, std::ios::binary | std::ios::app) << "more";
    EXPECT_EQ(file.Remaining(), 12u);
    EXPECT_EQ(file.Read(to + 4, 12, reason), !bShrink);
    if (bShrink)
      EXPECT_EQ(reason, "the file shrank while it was read");
    else
      EXPECT_EQ(read, content);
  }
  std::string reason;
  CRhinoInputFile file;
  EXPECT_FALSE(file.Open(path, 8, reason));
  EXPECT_EQ(reason, "larger than 0 MiB");
}
