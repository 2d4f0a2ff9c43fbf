// The doors through which another host layer keeps its parts of a document file, with a
// section of the test's own registered beside the rendering kit's.

#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/CRhinoDocumentSection.h"
#include "host/rhino/CRhinoObject.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

namespace
{
using json = nlohmann::json;

// What the test section saw, in the order it was called.
std::vector<std::string>& Calls()
{
  static std::vector<std::string> calls;
  return calls;
}

// The numbers the section read, by the document or object they belong to (the data slots
// are the rendering kit's).
std::map<const void*, int>& Values()
{
  static std::map<const void*, int> values;
  return values;
}

bool ReadDocumentSection(const json& section, const std::string&, CRhinoDoc& doc, std::string& error)
{
  Calls().push_back("document: " + section.dump() + ", materials " +
                    std::to_string(doc.m_material_table.MaterialCount()) + ", objects " +
                    std::to_string(doc.ObjectCount()));
  if (section.is_null()) return true;
  if (!section.contains("value"))
  {
    error = "test.value: expected a number";
    return false;
  }
  Values()[&doc] = section["value"];
  return true;
}

void WriteDocumentSection(const CRhinoDoc& doc, const std::string&, json& section)
{
  if (const auto found = Values().find(&doc); found != Values().end()) section["value"] = found->second;
}

bool ReadObjectSection(const json& object_json, const std::string& path, const std::string&,
                       CRhinoObject& object, std::string&)
{
  Calls().push_back(path + ": " + object.Attributes().m_name.ToUtf8() +
                    (object.Document() ? " in" : " not in") + " the document");
  if (object_json.contains("test_value")) Values()[&object] = object_json["test_value"];
  return true;
}

void WriteObjectSection(const CRhinoObject& object, const std::string&, json& object_json)
{
  if (const auto found = Values().find(&object); found != Values().end())
    object_json["test_value"] = found->second;
}

// Registers the section once for the whole test program; the kit's registered itself when
// the host library loaded.
void RegisterTestSection()
{
  static const bool bRegistered = []
  {
    RhinoRegisterDocumentSection({.m_document_key = "test",
                                  .m_object_keys = {"test_value"},
                                  .m_read_document = ReadDocumentSection,
                                  .m_write_document = WriteDocumentSection,
                                  .m_read_object = ReadObjectSection,
                                  .m_write_object = WriteObjectSection});
    return true;
  }();
  (void)bRegistered;
  Calls().clear();
  Values().clear();
}

// A document of the test: one material, two box objects, the test's own parts.
std::string Text(const std::string& document_part, const std::string& object_part)
{
  const std::string box =
      R"("kind": "mesh", "geometry": {"surface": "box", "width": 1, "height": 1, "depth": 1})";
  return R"({"format": "velmora", "version": 1, "materials": [{"name": "m"}], )" + document_part +
         R"("objects": [{"name": "a", )" + box + object_part + R"(}, {"name": "b", )" + box + "}]}";
}
} // namespace

TEST(DocumentSection, TheRenderingKitIsRegistered)
{
  const auto& sections = RhinoDocumentSections();
  EXPECT_TRUE(std::any_of(sections.begin(), sections.end(),
                          [](const CRhinoDocumentSection& s)
                          { return std::string(s.m_document_key) == "rdk"; }));
}

TEST(DocumentSection, ReadBeforeTheObjectsAndPerObjectOnceItsAttributesAreSet)
{
  RegisterTestSection();
  std::string error;
  auto doc = CRhinoDocumentFile::ReadText(Text(R"("test": {"value": 7}, )", R"(, "test_value": 3)"),
                                          "/docs/d.velmora", error);
  ASSERT_NE(doc, nullptr) << error;
  EXPECT_EQ(Calls(), (std::vector<std::string>{R"(document: {"value":7}, materials 1, objects 0)",
                                               "objects[0]: a not in the document",
                                               "objects[1]: b not in the document"}));
  EXPECT_EQ(Values(), (std::map<const void*, int>{{doc.get(), 7}, {doc->Object(0), 3}}));

  // Written back where they were read, and only where there is something to write.
  std::string text;
  ASSERT_TRUE(CRhinoDocumentFile::WriteText(*doc, "/docs/d.velmora", text, error)) << error;
  const json written = json::parse(text);
  EXPECT_EQ(written["test"], json({{"value", 7}}));
  EXPECT_EQ(written["objects"][0]["test_value"], 3);
  EXPECT_FALSE(written["objects"][1].contains("test_value"));
}

TEST(DocumentSection, AnAbsentSectionIsReadAsNullAndARefusalStopsTheRead)
{
  RegisterTestSection();
  std::string error;
  auto doc = CRhinoDocumentFile::ReadText(Text("", ""), "/docs/d.velmora", error);
  ASSERT_NE(doc, nullptr) << error;
  EXPECT_EQ(Calls().front(), "document: null, materials 1, objects 0");
  std::string text;
  ASSERT_TRUE(CRhinoDocumentFile::WriteText(*doc, "/docs/d.velmora", text, error)) << error;
  EXPECT_FALSE(json::parse(text).contains("test"));

  EXPECT_EQ(CRhinoDocumentFile::ReadText(Text(R"("test": {}, )", ""), "/docs/d.velmora", error), nullptr);
  EXPECT_EQ(error, "cannot read /docs/d.velmora: document: test.value: expected a number");
  // Keys no section owns are still unknown.
  EXPECT_EQ(CRhinoDocumentFile::ReadText(Text("", R"(, "tset_value": 3)"), "/docs/d.velmora", error),
            nullptr);
  EXPECT_EQ(error, "cannot read /docs/d.velmora: objects[0].tset_value: unknown field");
}
