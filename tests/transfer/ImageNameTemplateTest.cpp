/*
 * Checks how a template for file names is expanded into image names: which fields are filled in,
 * which templates and values are refused, and with what reason. The first checks expand one name
 * at a time from tables of templates and object names. The last ones expand one template for
 * several field sets at once, where the names made must also differ from each other.
 */
#include "transfer/ImageNameTemplate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ImageNameTemplate, FieldsExpandAndAnythingElseBetweenBracesIsRefused)
{
  const CImageNameFields fields{"Body_low", "normal-tangent", "1024x512", std::nullopt};
  const struct
  {
    const char* m_template;
    const char* m_name;   // empty: refused
    const char* m_reason; // a part of the refusal
  } cases[] = {
      {"out/plain.png", "out/plain.png", ""},
      {"out/{object}_{map}_{size}.png", "out/Body_low_normal-tangent_1024x512.png", ""},
      {"{map}{map}.exr", "normal-tangentnormal-tangent.exr", ""},
      {"out/{tile}.png", "", "{tile} needs texture tiles"},
      {"out/{objects}.png", "", "no field {objects}"},
      {"out/{object.png", "", "a { without its }"},
      {"out/object}.png", "", "a } without its {"},
  };
  for (const auto& c : cases)
  {
    std::string name, reason;
    const bool bDone = ExpandImageName(c.m_template, fields, name, reason);
    if (*c.m_name)
    {
      EXPECT_TRUE(bDone) << c.m_template << ": " << reason;
      EXPECT_EQ(name, c.m_name);
    }
    else
    {
      EXPECT_FALSE(bDone) << c.m_template;
      // Only a part of the refusal is looked for, so the wording around it may change without
      // failing the test.
      EXPECT_NE(reason.find(c.m_reason), std::string::npos) << reason;
    }
  }
  std::string name, reason;
  // The {tile} refused in the table is filled in here, because these fields carry a tile.
  ASSERT_TRUE(ExpandImageName("t/{tile}.png", {"A", "height", "1x1", "1002"}, name, reason));
  EXPECT_EQ(name, "t/1002.png");
}

TEST(ImageNameTemplate, AnObjectNameMayNotLeaveTheFolderAndANameMadeTwiceIsRefused)
{
  for (const char* object : {"../up", "a/b", "a\\b", "..", "", "tab\there"})
  {
    std::string name, reason;
    EXPECT_FALSE(ExpandImageName("out/{object}.png", {object, "height", "1x1", std::nullopt}, name, reason))
        << object;
    // Where the template does not take the name, it does not matter.
    EXPECT_TRUE(ExpandImageName("out/{map}.png", {object, "height", "1x1", std::nullopt}, name, reason));
  }
  std::vector<std::string> names;
  std::string reason;
  const std::vector<CImageNameFields> two = {{"A", "height", "1x1", std::nullopt},
                                             {"B", "height", "1x1", std::nullopt}};
  // The template takes only the map, which is "height" in both field sets, so both would be
  // written to out/height.png.
  EXPECT_FALSE(ExpandImageNames("out/{map}.png", two, names, reason));
  EXPECT_NE(reason.find("makes out/height.png twice"), std::string::npos) << reason;
  ASSERT_TRUE(ExpandImageNames("out/{object}.png", two, names, reason)) << reason;
  EXPECT_EQ(names, (std::vector<std::string>{"out/A.png", "out/B.png"}));
}
