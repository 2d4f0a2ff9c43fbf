#pragma once
// Test helpers: a fresh folder per test and small images written into it.

#include "host/opennurbs/ON_wString.h"
#include "host/rdk/CRhRdkColor.h"
#include "host/rhino/CRhinoDib.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

// A folder named after the running test, emptied at start and removed at the end.
class CTestFolder
{
public:
  CTestFolder()
  {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '-';
    m_path = std::filesystem::temp_directory_path() / ("velmora-" + name);
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~CTestFolder() { std::filesystem::remove_all(m_path); }
  CTestFolder(const CTestFolder&) = delete;
  CTestFolder& operator=(const CTestFolder&) = delete;

  std::string File(const std::string& name) const { return (m_path / name).string(); }

  // Writes a width x height image coloured by `texel(x, y)`; returns its path as wide text.
  ON_wString Image(const std::string& name, int width, int height,
                   const std::function<CRhRdkColor(int x, int y)>& texel) const
  {
    CRhinoDib dib(width, height);
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
      {
        const CRhRdkColor c = texel(x, y);
        dib.SetPixel(x, y, c.FRed(), c.FGreen(), c.FBlue(), 1.0f);
      }
    const ON_wString path(File(name).c_str());
    EXPECT_NE(dib.WriteToFile(path), 0) << dib.LastError();
    return path;
  }
  ON_wString SolidImage(const std::string& name, const CRhRdkColor& colour) const
  {
    return Image(name, 2, 2, [&](int, int) { return colour; });
  }

private:
  std::filesystem::path m_path;
};

// One 8-bit step, the precision of colours that went through an image file.
constexpr float kByteStep = 1.0f / 255.0f;
