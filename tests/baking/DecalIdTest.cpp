// Decal ids that a document file does not give: derived from the object and the decal's
// place, the same at every opening, so that the diffuse bake keys stay the same too.

#include "baking/TextureBaker.h"
#include "host/rdk/CRhRdkDecal.h"
#include "host/rdk/CRhRdkObjectDataAccess.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/CRhinoObject.h"
#include "tests/rdk/RdkTestSupport.h"
#include "tests/support/TestFolder.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace
{
const std::string kRenderer = "9047ded0-ea25-49ec-b6c5-270d1c042642"; // the host's renderer

// A plate with an id and two decals, the second with an id of its own; a disc without an
// id and one decal.
const char* const kDocument = R"({"format": "velmora", "version": 1, "objects": [
  {"id": "21111111-2222-4333-8444-555555555555", "name": "plate", "kind": "surface",
   "geometry": {"surface": "plane", "width": 2, "height": 1},
   "decals": [{"renderer": "current", "decals": [
     {"mapping": "texture-coordinates", "image": "logo.png"},
     {"id": "31111111-2222-4333-8444-555555555555", "image": "logo.png"}]}]},
  {"name": "disc", "kind": "surface", "geometry": {"surface": "plane", "width": 1, "height": 1},
   "decals": [{"renderer": "current", "decals": [{"image": "logo.png"}]}]}]})";

std::vector<std::string> DecalIds(const CRhinoObject& object)
{
  std::vector<std::string> ids;
  std::unique_ptr<CRhRdkDecalIterator> decals(
      CRhRdkObjectDataAccess(&object).NewDecalIterator(RhinoApp().GetDefaultRenderApp()));
  for (const IRhRdkDecal* decal = decals ? decals->Next() : nullptr; decal; decal = decals->Next())
    ids.push_back(ON_UuidToString(decal->Id()));
  return ids;
}

// Per object: its decal ids and its diffuse key at 16 x 16.
struct CObjectKeys
{
  std::vector<std::string> m_decal_ids;
  unsigned int m_key;
  bool operator==(const CObjectKeys&) const = default;
};

std::vector<CObjectKeys> Keys(CRhinoDoc& doc)
{
  RhinoApp().SetActiveDoc(&doc);
  std::vector<CObjectKeys> keys;
  for (int i = 0; i < doc.ObjectCount(); i++)
    keys.push_back(
        {DecalIds(*doc.Object(i)),
         CDiffuseTextureBaker(16, 16, false, doc.Object(i)).ComputeCacheKey(DiffuseChannel.m_key_seed)});
  RhinoApp().SetActiveDoc(nullptr);
  return keys;
}
} // namespace

TEST(DecalId, DerivedIdsAreVersion5NameBasedUuids)
{
  // Expected values from an independent implementation of RFC 4122 (Python's uuid5) with
  // the name space 97a256df-dee3-491c-b58a-9774f27f2440; the names span one, two and
  // three SHA-1 blocks, and the 56-byte message that needs a second block for its length.
  const ON_UUID renderer = ON_UuidFromLiteral(kRenderer.c_str());
  const struct
  {
    std::string owner;
    std::size_t index;
    const char* id;
  } cases[] = {
      {"21111111-2222-4333-8444-555555555555", 0, "adfb5dee-2114-5771-a23b-c92b1940152f"},
      {"objects[1]", 1, "b8c14fab-3fe5-5043-97c3-37ab10109c7e"},
      {std::string(100, 'x'), 12, "bf6fb463-133d-559b-babb-6567bd93766f"},
      {"a", 0, "13fc4347-6127-5004-b295-a458b8c9138d"},
      {"", 0, "37db0d09-0e61-5575-a65d-3704eafdc36e"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ON_UuidToString(CRhRdkDecal::DerivedId(c.owner, renderer, c.index)), c.id) << c.owner;
  EXPECT_NE(CRhRdkDecal::DerivedId("a", ON_CreateUuid(), 0), CRhRdkDecal::DerivedId("a", renderer, 0))
      << "each renderer's decals have their own ids";
}

TEST(DecalId, OpeningADocumentTwiceGivesTheSameDecalIdsAndKeys)
{
  CTestFolder folder;
  WriteQuadImage(folder / "logo.png");
  std::string error;
  std::unique_ptr<CRhinoDoc> first = CRhinoDocumentFile::ReadText(kDocument, folder / "doc.json", error);
  ASSERT_NE(first, nullptr) << error;
  std::unique_ptr<CRhinoDoc> second = CRhinoDocumentFile::ReadText(kDocument, folder / "doc.json", error);
  ASSERT_NE(second, nullptr) << error;

  const std::vector<CObjectKeys> keys = Keys(*first);
  EXPECT_EQ(Keys(*second), keys);
  ASSERT_EQ(keys.size(), 2u);
  const ON_UUID renderer = ON_UuidFromLiteral(kRenderer.c_str());
  // From the plate's id, a given id as it stands, and from the disc's place in the file.
  EXPECT_EQ(keys[0].m_decal_ids, (std::vector<std::string>{"adfb5dee-2114-5771-a23b-c92b1940152f",
                                                           "31111111-2222-4333-8444-555555555555"}));
  EXPECT_EQ(keys[1].m_decal_ids,
            (std::vector<std::string>{ON_UuidToString(CRhRdkDecal::DerivedId("objects[1]", renderer, 0))}));

  // Saving writes the ids; the saved document opens with the same ids and keys.
  std::string text;
  ASSERT_TRUE(CRhinoDocumentFile::WriteText(*first, folder / "doc.json", text, error)) << error;
  const nlohmann::json written = nlohmann::json::parse(text);
  for (std::size_t i = 0; i < keys.size(); i++)
  {
    const nlohmann::json& decals = written["objects"][i]["decals"][0]["decals"];
    ASSERT_EQ(decals.size(), keys[i].m_decal_ids.size());
    for (std::size_t k = 0; k < decals.size(); k++)
      EXPECT_EQ(decals[k]["id"], keys[i].m_decal_ids[k]);
  }
  std::unique_ptr<CRhinoDoc> saved = CRhinoDocumentFile::ReadText(text, folder / "doc.json", error);
  ASSERT_NE(saved, nullptr) << error;
  EXPECT_EQ(Keys(*saved), keys);
}
