// The rendering kit's document sections: writing and reading back, relative image paths,
// and malformed sections refused with their JSON path.

#include "host/rdk/CRhRdkBasicMaterial.h"
#include "host/rdk/CRhRdkCheckerTexture.h"
#include "host/rdk/CRhRdkGradientTexture.h"
#include "host/rdk/CRhRdkImageTexture.h"
#include "host/rdk/CRhRdkNoiseTexture.h"
#include "host/rdk/CRhRdkObjectDataAccess.h"
#include "host/rdk/RdkDocumentData.h"
#include "host/rdk/RdkDocumentFile.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/CRhinoObject.h"
#include "tests/rdk/RdkTestSupport.h"
#include "tests/support/TestFolder.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

using json = nlohmann::json;

namespace
{
// Every field of two decals is equal (the image path compared as written).
void ExpectSameDecal(const CRhRdkDecal& a, const CRhRdkDecal& b)
{
  // The checks are EXPECT and not ASSERT, so one run reports each field that differs instead of
  // stopping at the first.
  EXPECT_EQ(a.m_id, b.m_id);
  EXPECT_EQ(a.m_mapping, b.m_mapping);
  EXPECT_EQ(a.m_filter, b.m_filter);
  EXPECT_EQ(a.m_bMirrored, b.m_bMirrored);
  EXPECT_EQ(a.m_transparency, b.m_transparency);
  EXPECT_EQ(a.m_origin, b.m_origin);
  EXPECT_EQ(a.m_vector_up, b.m_vector_up);
  EXPECT_EQ(a.m_vector_across, b.m_vector_across);
  // The ten numbers are gathered in one fixed order here and in nb below. On a failure the printed
  // index tells the field: 3, for example, is m_horz_sweep_end. A field added to one list must go
  // to the same place in the other.
  const double na[] = {a.m_height,
                       a.m_radius,
                       a.m_horz_sweep_start,
                       a.m_horz_sweep_end,
                       a.m_vert_sweep_start,
                       a.m_vert_sweep_end,
                       a.m_min_u,
                       a.m_min_v,
                       a.m_max_u,
                       a.m_max_v};
  const double nb[] = {b.m_height,
                       b.m_radius,
                       b.m_horz_sweep_start,
                       b.m_horz_sweep_end,
                       b.m_vert_sweep_start,
                       b.m_vert_sweep_end,
                       b.m_min_u,
                       b.m_min_v,
                       b.m_max_u,
                       b.m_max_v};
  // The bound has to match the length of both arrays; a number added to them without raising it
  // would go unchecked.
  for (int i = 0; i < 10; i++)
    EXPECT_EQ(na[i], nb[i]) << i;
  EXPECT_EQ(a.m_image_file, b.m_image_file);
}

// Fixture with two separate folders: m_folder plays the document's folder and m_outside_folder a
// place beyond it. One picture lies in each, so a test can see which image paths are written
// relative and which are kept whole.
class DocumentSections : public testing::Test
{
protected:
  void SetUp() override
  {
    // The images subfolder has to exist before the picture is written into it.
    std::filesystem::create_directories(m_folder.Path() / "images");
    m_image = WriteQuadImage(m_folder / "images/quad.png");
    m_outside = WriteQuadImage(m_outside_folder / "outside.png");
  }

  // A material with every slot setting and a checker child, and one texture of each kind.
  void FillContents(CRhinoDoc& doc) const
  {
    // RhRdkDocumentData gives a reference to fill, whereas the tests look the data up with
    // RhRdkFindDocumentData, which gives a pointer.
    CRhRdkDocumentData& data = RhRdkDocumentData(doc);
    auto material = std::make_unique<CRhRdkBasicMaterial>();
    // The accented letter sends non-ASCII text through the section. json::dump throws on invalid
    // UTF-8, so a name converted wrongly would break the round trip.
    material->SetName(L"Tiles \u00e9");
    material->SetTextureSlotOn(CRhRdkBasicMaterial::bitmap, true);
    // This slot is switched on but gets no child, which shows that the on flag is kept apart from
    // the child content.
    material->SetTextureSlotOn(CRhRdkBasicMaterial::environment, true);
    auto checker = std::make_unique<CRhRdkCheckerTexture>();
    // The first colour has its own alpha and the second leaves it out, so both forms are covered.
    // The repeats 3.5 and 7 differ from one another, so swapping them would show.
    checker->m_params = {CRhRdkColor(0.1f, 0.2f, 0.3f, 0.4f), CRhRdkColor(1, 0.5f, 0), 3.5, 7};
    // Channel 2 and the projection below are not the values a checker gets when its section is
    // silent (channel 1, mapping channel), so a setting lost on the way can't pass unnoticed.
    checker->SetMappingChannel(2);
    checker->SetProjectionMode(CRhRdkTexture::texture_coordinate_projection);
    // The checker is moved into the material, and the material into the data further down, so each
    // has to be fully set up before its move; the local pointers are null afterwards.
    material->SetChild(L"bitmap-texture", std::move(checker));
    data.AddContent(std::move(material));

    // The order of the AddContent calls matters, because the tests address contents by position: 0
    // material, 1 image inside the folder, 2 image outside it, 3 noise, 4 gradient.
    auto image = std::make_unique<CRhRdkImageTexture>();
    image->m_params = {ON_wString(m_image.c_str()), CRhRdkImageSampler::bilinear, 2, 0.5};
    data.AddContent(std::move(image));
    auto outside = std::make_unique<CRhRdkImageTexture>();
    outside->m_params.m_file = ON_wString(m_outside.c_str());
    data.AddContent(std::move(outside));
    auto noise = std::make_unique<CRhRdkNoiseTexture>();
    noise->m_params = {CRhRdkColor(0, 0, 0.25f), CRhRdkColor(1, 1, 1, 0.75f), 0.125, 6};
    data.AddContent(std::move(noise));
    // The gradient keeps its constructor's values, which covers a content nobody has changed.
    data.AddContent(std::make_unique<CRhRdkGradientTexture>());
  }

  // Gives the object a material id and decals for two renderers: two decals for uuidRhinoRenderApp
  // and one for m_other_renderer.
  void FillObject(CRhinoObject& object) const
  {
    CRhRdkObjectData& data = RhRdkObjectData(object);
    // A fresh id that belongs to no content in these tests. The section carries the id as it is;
    // writing and reading an object don't need the material to be there.
    data.m_material_id = ON_CreateUuid();
    CRhRdkDecal planar;
    planar.m_image_file = ON_wString(m_image.c_str());
    planar.m_transparency = 0.25;
    planar.m_filter = CRhRdkImageSampler::bilinear;
    planar.m_bMirrored = true;
    planar.m_origin = ON_3dPoint(1, 2, 3);
    // The vector isn't of unit length (about 0.51), and ExpectSameDecal compares exactly, so a
    // writer or reader that normalised it would fail.
    planar.m_vector_up = ON_3dVector(0, 0.5, 0.1);
    CRhRdkDecal cylinder;
    cylinder.m_mapping = IRhRdkDecal::cylindrical;
    cylinder.m_image_file = ON_wString(m_outside.c_str());
    cylinder.m_height = 3;
    // 0.1 has no exact binary form. The exact comparison after reading therefore demands that
    // numbers are written with enough digits to give back the same double.
    cylinder.m_radius = 0.1;
    // Only some sweeps and bounds are set, among them a negative one; the others keep their
    // defaults and have to come back just as well.
    cylinder.m_horz_sweep_start = -1;
    cylinder.m_vert_sweep_end = 0.3;
    cylinder.m_min_u = 0.2;
    cylinder.m_max_v = 0.9;
    // The planar decal comes first because a test looks for its relative image path at index 0 of
    // this renderer's list.
    data.Decals(uuidRhinoRenderApp) = {planar, cylinder};
    // A decal with nothing set still counts as an entry: it has to be read back as one decal, not
    // dropped.
    data.Decals(m_other_renderer) = {CRhRdkDecal()};
  }

  CTestFolder m_folder, m_outside_folder;
  std::string m_image, m_outside;
  // GoogleTest builds a new fixture for each test, so the id changes between tests but stays the
  // same within one, where it is used both to fill the list and to find it again.
  const ON_UUID m_other_renderer = ON_CreateUuid();
};
} // namespace

TEST_F(DocumentSections, ContentsSurviveWritingAndReading)
{
  CRhinoDoc doc;
  FillContents(doc);
  json section = json::object();
  // The folder passed here is the base for relative image paths. Reading has to be given the same
  // one for the paths to come back unchanged.
  RdkWriteDocumentSection(doc, m_folder.Path().string(), section);
  EXPECT_EQ(section["contents"][1]["file"], "images/quad.png");
  // The picture outside the document's folder keeps its path exactly as it was given.
  EXPECT_EQ(section["contents"][2]["file"], m_outside);
  // 0.1f widened to double is 0.10000000149..., which isn't equal to the parsed 0.1. The
  // comparison holds only if the writer turns each float into its short decimal.
  EXPECT_EQ(section["contents"][0]["children"]["bitmap-texture"]["colour1"],
            json::parse("[0.1, 0.2, 0.3, 0.4]"));

  CRhinoDoc read;
  std::string error;
  // Dumping and parsing again sends the section through real JSON text, as a saved file would,
  // rather than handing the reader the writer's own values.
  ASSERT_TRUE(RdkReadDocumentSection(json::parse(section.dump()), m_folder.Path().string(), read, error))
      << error;
  EXPECT_EQ(RhRdkFindDocumentData(read)->DescribeContents(), RhRdkFindDocumentData(doc)->DescribeContents());
  // A fatal check, since the loop below indexes both documents by the count of the first.
  ASSERT_EQ(RhRdkFindDocumentData(read)->ContentCount(), RhRdkFindDocumentData(doc)->ContentCount());
  for (int i = 0; i < RhRdkFindDocumentData(doc)->ContentCount(); i++)
  {
    const CRhRdkContent& a = RhRdkFindDocumentData(doc)->Content(i);
    const CRhRdkContent& b = RhRdkFindDocumentData(read)->Content(i);
    EXPECT_EQ(a.Id(), b.Id());
    // A material isn't a texture and so has no texture key. Where a content has a child, the first
    // child is compared instead: for content 0 that is the checker, for the others the content
    // itself.
    const CRhRdkContent* ta = a.ChildCount() ? &a.Child(0) : &a;
    const CRhRdkContent* tb = b.ChildCount() ? &b.Child(0) : &b;
    if (auto* texture = dynamic_cast<const CRhRdkTexture*>(ta))
    {
      // Equal texture keys show that the parameters match without comparing the fields of each
      // kind of texture one by one.
      EXPECT_EQ(texture->TextureKey(), static_cast<const CRhRdkTexture*>(tb)->TextureKey())
          << texture->TypeName();
    }
  }
  const auto& material = static_cast<const CRhRdkBasicMaterial&>(RhRdkFindDocumentData(read)->Content(0));
  // The slot without a child is still on after reading, and the bump slot, which was never
  // switched on, is still off.
  EXPECT_TRUE(material.TextureSlot(CRhRdkBasicMaterial::environment).m_bOn);
  EXPECT_FALSE(material.TextureSlot(CRhRdkBasicMaterial::bump).m_bOn);
}

TEST_F(DocumentSections, DecalsSurviveWritingAndReadingPerRenderer)
{
  CRhinoDoc doc;
  // The document takes the object over and hands back a plain pointer, so the pointer is good only
  // while doc lives.
  CRhinoObject* object = doc.AddObject(CRhinoObject::CreateMeshObject(ON_Mesh()));
  FillObject(*object);
  json object_json = json::object();
  RdkWriteObjectSection(*object, m_folder.Path().string(), object_json);
  // The id uuidRhinoRenderApp is written as the word "current" instead of as an id, and its list
  // comes first.
  EXPECT_EQ(object_json["decals"][0]["renderer"], "current");
  EXPECT_EQ(object_json["decals"][0]["decals"][0]["image"], "images/quad.png");

  // The target is a new object that belongs to no document: reading an object's section needs only
  // the object, the JSON, the folder and a path for messages.
  std::unique_ptr<CRhinoObject> read = CRhinoObject::CreateMeshObject(ON_Mesh());
  std::string error;
  ASSERT_TRUE(RdkReadObjectSection(json::parse(object_json.dump()), "objects[0]", m_folder.Path().string(),
                                   *read, error))
      << error;
  ASSERT_NE(read->m_rdk_data, nullptr);
  EXPECT_EQ(RhRdkFindObjectData(*read)->m_material_id, RhRdkFindObjectData(*object)->m_material_id);
  // Each renderer's list is compared separately, so decals filed under the wrong renderer would be
  // found missing here.
  for (const ON_UUID& renderer : {uuidRhinoRenderApp, m_other_renderer})
  {
    const auto* a = RhRdkFindObjectData(*object)->FindDecals(renderer);
    const auto* b = RhRdkFindObjectData(*read)->FindDecals(renderer);
    // Fatal on purpose: both pointers are dereferenced below, and b is indexed by the size of a.
    ASSERT_TRUE(a && b && a->size() == b->size());
    for (std::size_t i = 0; i < a->size(); i++)
      ExpectSameDecal((*a)[i], (*b)[i]);
  }
  EXPECT_EQ(RhRdkFindObjectData(*read)->DescribeDecals(), RhRdkFindObjectData(*object)->DescribeDecals());
}

TEST_F(DocumentSections, ObjectsWithoutRenderingKitDataWriteNothing)
{
  CRhinoDoc doc;
  CRhinoObject* object = doc.AddObject(CRhinoObject::CreateMeshObject(ON_Mesh()));
  json section = json::object(), object_json = json::object();
  RdkWriteDocumentSection(doc, "", section);
  RdkWriteObjectSection(*object, "", object_json);
  RhRdkObjectData(*object).Decals(uuidRhinoRenderApp); // an empty list
  // By now the object does have rendering-kit data, but its only list is empty. The second write
  // must still add nothing, so having data isn't in itself a reason to write a section.
  RdkWriteObjectSection(*object, "", object_json);
  EXPECT_TRUE(section.empty());
  EXPECT_TRUE(object_json.empty());

  std::string error;
  ASSERT_TRUE(RdkReadObjectSection(json::object(), "objects[0]", "", *object, error));
  // A null value is accepted as a section with nothing in it, although an array in the same place
  // is refused. The last check shows that such a read doesn't create the document's data either.
  ASSERT_TRUE(RdkReadDocumentSection(json(), "", doc, error));
  EXPECT_EQ(doc.m_rdk_data, nullptr);
}

TEST_F(DocumentSections, ReadsDefaultsForWhatASectionLeavesOut)
{
  // Each entry leaves something different out: the checker its id, one colour, the alpha, the
  // repeats and the mapping; the noise its projection; the image its sampling settings.
  const json section = json::parse(R"({"contents": [
      {"type": "checker", "colour1": [1, 0, 0]},
      {"type": "noise", "id": "0d6f1e58-8f0c-4f55-9a51-7d5a1b1b0c01"},
      {"type": "image", "file": "images/quad.png", "projection": "world"}]})");
  CRhinoDoc doc;
  std::string error;
  ASSERT_TRUE(RdkReadDocumentSection(section, m_folder.Path().string(), doc, error)) << error;
  const auto& checker = static_cast<const CRhRdkCheckerTexture&>(RhRdkFindDocumentData(doc)->Content(0));
  // A colour of three numbers becomes opaque: [1, 0, 0] reads as alpha 1.
  EXPECT_EQ(checker.m_params.m_colour1, CRhRdkColor(1, 0, 0, 1));
  EXPECT_EQ(checker.m_params.m_repeat_u, 4.0);
  EXPECT_EQ(checker.MappingChannel(), 1);
  EXPECT_EQ(checker.ProjectionMode(), CRhRdkTexture::mapping_channel_projection);
  const auto& noise = static_cast<const CRhRdkNoiseTexture&>(RhRdkFindDocumentData(doc)->Content(1));
  EXPECT_EQ(ON_UuidToString(noise.Id()), "0d6f1e58-8f0c-4f55-9a51-7d5a1b1b0c01");
  // The default projection depends on the kind of texture. With none given, noise is projected in
  // world space while the checker above uses its mapping channel.
  EXPECT_EQ(noise.ProjectionMode(), CRhRdkTexture::world_projection);
  const auto& image = static_cast<const CRhRdkImageTexture&>(RhRdkFindDocumentData(doc)->Content(2));
  // The relative path is joined to the folder passed to the reader, so images/quad.png comes back
  // as the full path of the picture made in SetUp.
  EXPECT_EQ(image.m_params.m_file.ToUtf8(), m_image);
  // Here "world" was written in the section, so this checks a value that was read and not a
  // default.
  EXPECT_EQ(image.ProjectionMode(), CRhRdkTexture::world_projection);
}

TEST(DocumentSectionErrors, MalformedContentsAreRefusedWithTheirPathAndChangeNothing)
{
  // Rows pair a section with the start of the message it must give. In the row with a null
  // repeat_u beside "bogus" the message must be about bogus. The last row repeats an id between a
  // top-level content and a child of another, so ids have to be unique across the whole tree and
  // not just among siblings.
  const struct
  {
    const char* section;
    // Only the beginning of the message, so a row may stop early: "expected [red" stands for the
    // long colour message that another row spells out.
    const char* error;
  } cases[] = {
      {R"([])", "rdk: expected an object"},
      {R"({"materials": []})", "rdk.materials: unknown field"},
      {R"({"contents": {}})", "rdk.contents: expected an array"},
      {R"({"contents": [3]})", "rdk.contents[0]: expected an object"},
      {R"({"contents": [{}]})", "rdk.contents[0].type: expected a string"},
      {R"({"contents": [{"type": "wood"}]})", "rdk.contents[0].type: expected \"basic-material\", \"image\", "
                                              "\"checker\", \"noise\" or \"gradient\""},
      {R"({"contents": [{"type": "checker", "id": "nope"}]})", "rdk.contents[0].id: expected an id"},
      {R"({"contents": [{"type": "checker", "colour1": [1, 0]}]})",
       "rdk.contents[0].colour1: expected [red, green, blue] or [red, green, blue, alpha], each 0 to 1"},
      {R"({"contents": [{"type": "checker", "colour2": [1, 0, 2]}]})",
       "rdk.contents[0].colour2: expected [red"},
      {R"({"contents": [{"type": "checker", "repeat_u": "4"}]})",
       "rdk.contents[0].repeat_u: expected a number"},
      {R"({"contents": [{"type": "checker", "repeat_v": -1}]})",
       "rdk.contents[0].repeat_v: expected a number from 0 to 1e+06"},
      {R"({"contents": [{"type": "noise", "octaves": 17}]})",
       "rdk.contents[0].octaves: expected an integer from 1 to 16"},
      {R"({"contents": [{"type": "noise", "octaves": 2.5}]})",
       "rdk.contents[0].octaves: expected an integer"},
      {R"({"contents": [{"type": "image", "filter": "cubic"}]})",
       "rdk.contents[0].filter: expected \"nearest\" or \"bilinear\""},
      {R"({"contents": [{"type": "image", "file": 3}]})", "rdk.contents[0].file: expected a string"},
      {R"({"contents": [{"type": "gradient", "projection": 2}]})",
       "rdk.contents[0].projection: expected a string"},
      {R"({"contents": [{"type": "gradient", "projection": "sideways"}]})",
       "rdk.contents[0].projection: expected \"mapping-channel\", \"texture-coordinate\" or \"world\""},
      {R"({"contents": [{"type": "gradient", "mapping_channel": "one"}]})",
       "rdk.contents[0].mapping_channel: expected an integer"},
      {R"({"contents": [{"type": "gradient", "slots": {}}]})", "rdk.contents[0].slots: unknown field"},
      {R"({"contents": [{"type": "basic-material", "repeat_u": 1}]})",
       "rdk.contents[0].repeat_u: unknown field"},
      {R"({"contents": [{"type": "basic-material", "slots": {"bitmap-texture": 1}}]})",
       "rdk.contents[0].slots.bitmap-texture: expected true or false"},
      {R"({"contents": [{"type": "basic-material", "slots": {"glow-texture": true}}]})",
       "rdk.contents[0].slots.glow-texture: unknown field"},
      {R"({"contents": [{"type": "basic-material", "children": []}]})",
       "rdk.contents[0].children: expected an object of child slots"},
      {R"({"contents": [{"type": "basic-material", "children": {"bitmap-texture": {"type": "checker", "repeat_u": null, "bogus": 1}}}]})",
       "rdk.contents[0].children.bitmap-texture.bogus: unknown field"},
      {R"({"contents": [{"type": "gradient"}, {"type": "basic-material", "children": {"bump-texture": {"type": "checker", "colour1": "red"}}}]})",
       "rdk.contents[1].children.bump-texture.colour1: expected [red"},
      {R"({"contents": [{"type": "gradient", "id": "0d6f1e58-8f0c-4f55-9a51-7d5a1b1b0c01"},
                        {"type": "basic-material", "children": {"bitmap-texture": {"type": "checker", "id": "0d6f1e58-8f0c-4f55-9a51-7d5a1b1b0c01"}}}]})",
       "rdk.contents[1].children.bitmap-texture.id: a duplicate id"},
  };
  for (const auto& c : cases)
  {
    CRhinoDoc doc;
    // Each case starts with one content already in the document. The document owns it; the plain
    // pointer is kept only to compare addresses later.
    CRhRdkContent* kept = RhRdkDocumentData(doc).AddContent(std::make_unique<CRhRdkGradientTexture>());
    std::string error;
    EXPECT_FALSE(RdkReadDocumentSection(json::parse(c.section), "/docs", doc, error)) << c.section;
    // rfind with position 0 can match only at the very start, so this asks whether the message
    // begins with the expected text.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    // One content means that nothing from the refused section got in. In the rows where a valid
    // gradient comes before the faulty entry, a reader that added contents as it went would leave
    // two.
    ASSERT_EQ(RhRdkFindDocumentData(doc)->ContentCount(), 1);
    // The same address, not just an equal content: the document's earlier content was neither
    // replaced nor rebuilt.
    EXPECT_EQ(&RhRdkFindDocumentData(doc)->Content(0), kept);
  }
}

TEST(DocumentSectionErrors, MalformedDecalsAreRefusedWithTheirPathAndChangeNothing)
{
  // The caller supplies the start of the path, here objects[3], and the reader appends the rest.
  // The row with an empty decal before a faulty one expects decals[1], so an empty decal is itself
  // acceptable. The origin and bounds rows fix only the path and leave the wording open.
  const struct
  {
    const char* object;
    const char* error;
  } cases[] = {
      {R"({"rdk_material": "x"})", "objects[3].rdk_material: expected an id"},
      {R"({"decals": {}})", "objects[3].decals: expected an array"},
      {R"({"decals": [{"decals": []}]})", "objects[3].decals[0].renderer: expected a string"},
      {R"({"decals": [{"renderer": "mine", "decals": []}]})",
       "objects[3].decals[0].renderer: expected an id"},
      {R"({"decals": [{"renderer": "current"}]})", "objects[3].decals[0].decals: expected an array"},
      {R"({"decals": [{"renderer": "current", "decals": []}, {"renderer": "current", "decals": []}]})",
       "objects[3].decals[1].renderer: a renderer listed twice"},
      {R"({"decals": [{"renderer": "current", "decals": [{"mapping": "conical"}]}]})",
       "objects[3].decals[0].decals[0].mapping: expected \"planar\", \"cylindrical\", \"spherical\" or "
       "\"texture-coordinates\""},
      {R"({"decals": [{"renderer": "current", "decals": [{}, {"transparency": 1.5}]}]})",
       "objects[3].decals[0].decals[1].transparency: expected a number from 0 to 1"},
      {R"({"decals": [{"renderer": "current", "decals": [{"origin": [1, 2]}]}]})",
       "objects[3].decals[0].decals[0].origin"},
      {R"({"decals": [{"renderer": "current", "decals": [{"bounds": [0, 0, 1]}]}]})",
       "objects[3].decals[0].decals[0].bounds"},
      {R"({"decals": [{"renderer": "current", "decals": [{"mirrored": "yes"}]}]})",
       "objects[3].decals[0].decals[0].mirrored: expected true or false"},
      {R"({"decals": [{"renderer": "current", "decals": [{"size": 2}]}]})",
       "objects[3].decals[0].decals[0].size: unknown field"},
  };
  for (const auto& c : cases)
  {
    // The object begins with no rendering-kit data, which lets the null check at the end of the
    // loop stand for "nothing changed".
    std::unique_ptr<CRhinoObject> object = CRhinoObject::CreateMeshObject(ON_Mesh());
    std::string error;
    EXPECT_FALSE(RdkReadObjectSection(json::parse(c.object), "objects[3]", "/docs", *object, error))
        << c.object;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    // Holds even where an earlier decal or renderer in the list was valid: the object gets its
    // data only if the whole section can be read.
    EXPECT_EQ(object->m_rdk_data, nullptr);
  }
}

TEST(DocumentFile, ADocumentCarriesContentsAndDecalsToTheKit)
{
  // The material's id appears twice, once on the content and once as the object's rdk_material;
  // that link is what the lookup below follows. The noise names no projection and the decal image
  // is a bare file name, so a default and a path can be checked as well.
  const std::string text = R"({"format": "velmora", "version": 1,
    "rdk": {"contents": [{"id": "11111111-2222-4333-8444-555555555555", "type": "basic-material",
                          "slots": {"bitmap-texture": true},
                          "children": {"bitmap-texture": {"type": "noise", "scale": 0.5}}}]},
    "objects": [{"id": "21111111-2222-4333-8444-555555555555", "name": "plate", "kind": "surface",
                 "geometry": {"surface": "plane", "width": 2, "height": 1},
                 "rdk_material": "11111111-2222-4333-8444-555555555555",
                 "decals": [{"renderer": "current", "decals": [{"mapping": "texture-coordinates", "image": "logo.png"}]}]}]})";
  CTestFolder folder;
  std::string error;
  // The text comes from memory. The path is passed for its folder, against which logo.png is
  // resolved; neither file is created by this test.
  std::unique_ptr<CRhinoDoc> doc = CRhinoDocumentFile::ReadText(text, folder / "doc.json", error);
  ASSERT_NE(doc, nullptr) << error;
  // The content lookup below takes only an id and no document, so the document is made the active
  // one first.
  RhinoApp().SetActiveDoc(doc.get());
  const CRhinoObject* plate = doc->Object(0);
  ASSERT_NE(plate, nullptr);
  // Goes from the object to its material's id and from the id to the content, the way a renderer
  // would reach it.
  const CRhRdkContent* material = RhRdkFindContentInstance(CRhRdkObjectDataAccess(plate).ObjectMaterial());
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->TypeId(), uuidBasicMaterialType);
  const CRhRdkContent* texture = material->ChildSlotContent(L"bitmap-texture");
  // Checked before the static_cast on the next line, which would be undefined for a content that
  // isn't a texture.
  ASSERT_TRUE(texture && texture->IsKind(L"texture"));
  EXPECT_EQ(static_cast<const CRhRdkTexture*>(texture)->ProjectionMode(), CRhRdkTexture::world_projection);
  // The caller owns the iterator. It is asked for by the application's default renderer, which has
  // to find the decals filed under "current".
  std::unique_ptr<CRhRdkDecalIterator> decals(
      CRhRdkObjectDataAccess(plate).NewDecalIterator(RhinoApp().GetDefaultRenderApp()));
  ASSERT_NE(decals, nullptr);
  const IRhRdkDecal* decal = decals->Next();
  ASSERT_NE(decal, nullptr);
  EXPECT_EQ(decal->ImageFile().ToUtf8(), folder / "logo.png");
  // The application holds a plain pointer to the document, which is destroyed when the test ends,
  // so the pointer is cleared.
  RhinoApp().SetActiveDoc(nullptr);

  std::string written;
  // Writing and reading use the same document path, so the image path is made relative and then
  // absolute against one folder and the two descriptions can be equal.
  ASSERT_TRUE(CRhinoDocumentFile::WriteText(*doc, folder / "doc.json", written, error)) << error;
  std::unique_ptr<CRhinoDoc> again = CRhinoDocumentFile::ReadText(written, folder / "doc.json", error);
  ASSERT_NE(again, nullptr) << error;
  EXPECT_EQ(RhRdkFindDocumentData(*again)->DescribeContents(),
            RhRdkFindDocumentData(*doc)->DescribeContents());
  EXPECT_EQ(RhRdkFindObjectData(*again->Object(0))->DescribeDecals(),
            RhRdkFindObjectData(*plate)->DescribeDecals());
}

TEST(DocumentFormatPage, TheKitsExamplesRead)
{
  // VELMORA_SOURCE_DIR has to be a string constant supplied by the build. If the page can't be
  // opened, the text is empty, no example is found and the count check below fails.
  std::ifstream page(std::string(VELMORA_SOURCE_DIR) + "/docs/document-format.md");
  std::stringstream text;
  text << page.rdbuf();
  const std::string s = text.str();
  std::vector<json> examples;
  // Starts at the heading, so JSON blocks earlier in the page are skipped. A missing heading gives
  // npos, from which the next find also gives npos, and the loop doesn't run.
  for (std::size_t at = s.find("## Rendering-kit contents");
       (at = s.find("```json\n", at)) != std::string::npos;)
  {
    // 8 is the length of the opening fence: three backquotes, "json" and the line break.
    const std::size_t end = s.find("```", at + 8);
    // The page shows bare members without the outer braces, so they are added here to make each
    // example a complete JSON object.
    examples.push_back(json::parse("{" + s.substr(at + 8, end - at - 8) + "}"));
    // Moves past the three characters of the closing fence so that the search goes on behind it.
    at = end + 3;
  }
  // The examples are used by position, the document's section first and the object's second.
  // Adding a JSON block after the heading means changing this count and perhaps the indices.
  ASSERT_EQ(examples.size(), 2u);
  CRhinoDoc doc;
  std::unique_ptr<CRhinoObject> object = CRhinoObject::CreateMeshObject(ON_Mesh());
  std::string error;
  EXPECT_TRUE(RdkReadDocumentSection(examples[0]["rdk"], "/docs", doc, error)) << error;
  EXPECT_TRUE(RdkReadObjectSection(examples[1], "objects[0]", "/docs", *object, error)) << error;
}
