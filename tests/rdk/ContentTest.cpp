// Contents: lookup in the active document, child slots, kinds, basic-material slots.

#include "host/rdk/CRhRdkBasicMaterial.h"
#include "host/rdk/CRhRdkCheckerTexture.h"
#include "host/rdk/CRhRdkNoiseTexture.h"
#include "host/rdk/RdkDocumentData.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"

#include <gtest/gtest.h>

namespace
{
// A document, active while the fixture lives, holding a basic material whose bitmap slot
// holds a checker with a noise child of its own.
class Contents : public testing::Test
{
protected:
  // Builds the tree from the top down while the test still owns the material, then hands the whole
  // tree to the document. The fixture keeps plain pointers, because ownership has moved to the
  // parent contents and the document.
  void SetUp() override
  {
    auto material = std::make_unique<CRhRdkBasicMaterial>();
    material->SetName(L"Tiles");
    material->SetTextureSlotOn(CRhRdkBasicMaterial::bitmap, true);
    // SetChild returns the stored child as its base type, hence the cast; the noise child is kept
    // as a plain content and needs none.
    m_checker = static_cast<CRhRdkCheckerTexture*>(
        material->SetChild(L"bitmap-texture", std::make_unique<CRhRdkCheckerTexture>()));
    m_noise = m_checker->SetChild(L"color-one", std::make_unique<CRhRdkNoiseTexture>());
    // The local pointer is empty after the move, so the material is reached through what
    // AddContent returns.
    m_material = static_cast<CRhRdkBasicMaterial*>(RhRdkDocumentData(m_doc).AddContent(std::move(material)));
    RhinoApp().SetActiveDoc(&m_doc);
  }
  // Runs before m_doc is destroyed, so the application is not left pointing at a dead document.
  void TearDown() override { RhinoApp().SetActiveDoc(nullptr); }

  CRhinoDoc m_doc;
  CRhRdkBasicMaterial* m_material = nullptr;
  CRhRdkCheckerTexture* m_checker = nullptr;
  CRhRdkContent* m_noise = nullptr;
};
} // namespace

TEST_F(Contents, FindsTopLevelAndNestedContentsInTheActiveDocumentOnly)
{
  EXPECT_EQ(RhRdkFindContentInstance(m_material->Id()), m_material);
  EXPECT_EQ(RhRdkFindContentInstance(m_checker->Id()), m_checker);
  EXPECT_EQ(RhRdkFindContentInstance(m_noise->Id()), m_noise);
  EXPECT_EQ(RhRdkFindContentInstance(ON_CreateUuid()), nullptr);
  EXPECT_EQ(RhRdkFindContentInstance(ON_nil_uuid), nullptr);

  // The contents still exist in m_doc, but the lookup searches the active document alone, so
  // switching to an empty one hides them.
  CRhinoDoc empty;
  RhinoApp().SetActiveDoc(&empty);
  EXPECT_EQ(RhRdkFindContentInstance(m_material->Id()), nullptr);
  // Also has to happen before the local document goes out of scope, as it was the active one.
  RhinoApp().SetActiveDoc(nullptr);
  EXPECT_EQ(RhRdkFindContentInstance(m_material->Id()), nullptr);
}

TEST_F(Contents, TypesKindsAndChildSlots)
{
  EXPECT_EQ(m_material->TypeId(), uuidBasicMaterialType);
  EXPECT_NE(m_checker->TypeId(), uuidBasicMaterialType);
  EXPECT_TRUE(m_checker->IsKind(L"texture"));
  EXPECT_FALSE(m_material->IsKind(L"texture"));
  EXPECT_TRUE(m_material->IsKind(L"material"));
  // A null kind matches nothing, and a null slot name below likewise finds no child.
  EXPECT_FALSE(m_checker->IsKind(nullptr));

  EXPECT_EQ(m_material->ChildSlotContent(L"bitmap-texture"), m_checker);
  EXPECT_EQ(m_material->ChildSlotContent(L"bump-texture"), nullptr);
  EXPECT_EQ(m_material->ChildSlotContent(nullptr), nullptr);
  EXPECT_EQ(m_material->ChildSlotContent(L"color-one"), nullptr); // a grandchild's slot
}

TEST_F(Contents, SetChildReplacesAndEmptiesASlot)
{
  // A material in a texture slot: present, but not of the kind "texture".
  const CRhRdkContent* wrong = m_material->SetChild(L"bump-texture", std::make_unique<CRhRdkBasicMaterial>());
  // Stops the test if the child was not stored, since the next line dereferences it.
  ASSERT_EQ(m_material->ChildSlotContent(L"bump-texture"), wrong);
  EXPECT_FALSE(wrong->IsKind(L"texture"));

  // The id is copied before the checker is replaced. From then on m_checker and its child m_noise
  // must not be used any more.
  const ON_UUID old_id = m_checker->Id();
  const CRhRdkContent* replaced =
      m_material->SetChild(L"bitmap-texture", std::make_unique<CRhRdkNoiseTexture>());
  EXPECT_EQ(m_material->ChildSlotContent(L"bitmap-texture"), replaced);
  EXPECT_EQ(RhRdkFindContentInstance(old_id), nullptr);

  // Passing null empties the slot and returns null.
  EXPECT_EQ(m_material->SetChild(L"bitmap-texture", nullptr), nullptr);
  EXPECT_EQ(m_material->ChildSlotContent(L"bitmap-texture"), nullptr);
  // What remains is the material placed in the bump slot; the emptied bitmap slot is not counted.
  EXPECT_EQ(m_material->ChildCount(), 1);
}

TEST(BasicMaterial, TextureSlotsByKind)
{
  CRhRdkBasicMaterial material;
  // Only transparency is switched on, so the table can show that one kind's switch does not affect
  // the others.
  material.SetTextureSlotOn(CRhRdkBasicMaterial::transparency, true);
  const struct
  {
    int kind;
    const wchar_t* slot;
    bool bOn;
  } cases[] = {
      {0, L"bitmap-texture", false},
      {1, L"bump-texture", false},
      {2, L"transparency-texture", true},
      {3, L"environment-texture", false},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(material.TextureSlot(c.kind).m_bOn, c.bOn) << c.kind;
    EXPECT_EQ(ON_wString(material.TextureSlot(c.kind).m_child_slot), ON_wString(c.slot));
  }
  // -1 and 4 lie just outside the valid kinds 0 to 3. Switching them on has no effect, reading
  // them gives a slot that is off, and they have no slot name.
  for (int bad : {-1, 4, 86})
  {
    material.SetTextureSlotOn(bad, true);
    EXPECT_FALSE(material.TextureSlot(bad).m_bOn) << bad;
    EXPECT_EQ(CRhRdkBasicMaterial::ChildSlotName(bad), nullptr);
  }
}

TEST_F(Contents, DescribesEveryContentWithItsSlot)
{
  // One line per content, each parent before its child, indented by two more spaces per level:
  // material, checker, noise.
  const std::vector<std::string> lines = RhRdkFindDocumentData(m_doc)->DescribeContents();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            "basic-material \"Tiles\" " + ON_UuidToString(m_material->Id()) + ": slots on: bitmap-texture");
  // rfind with position 0 can match only at the start, so this tests for a prefix. The id that
  // follows the empty name is left out of the comparison.
  EXPECT_EQ(lines[1].rfind("  bitmap-texture: checker \"\" ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("mapping channel 1, projection mapping-channel, colour1 (1, 1, 1, 1)"),
            std::string::npos)
      << lines[1];
  EXPECT_EQ(lines[2].rfind("    color-one: noise", 0), 0u) << lines[2];
  // The noise reports world projection, whereas the checker above reports its mapping channel;
  // both texts show settings the fixture never changed.
  EXPECT_NE(lines[2].find("projection world"), std::string::npos) << lines[2];
}
