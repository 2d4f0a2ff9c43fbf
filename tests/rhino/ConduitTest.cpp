/*
 * Covers how display conduits join and leave the application's list of enabled conduits, and what
 * they drop when a frame ends. The list holds plain pointers in the order of enabling, so a
 * conduit has to remove itself on destruction. Attribute pointers set during a frame are borrowed
 * and valid only until the pipeline closes.
 */
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDisplayConduit.h"
#include "host/rhino/CRhinoDisplayPipeline.h"
#include "host/rhino/CRhinoDoc.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class CTestConduit : public CRhinoDisplayConduit
{
public:
  using CRhinoDisplayConduit::CRhinoDisplayConduit;
  bool ExecConduit(CRhinoDisplayPipeline&, unsigned int, bool&) override { return true; }
};

bool Listed(const CRhinoDisplayConduit* c)
{
  const auto& list = RhinoApp().EnabledConduits();
  return std::find(list.begin(), list.end(), c) != list.end();
}
} // namespace

TEST(Conduit, EnableDisableKeepTheApplicationsList)
{
  const std::size_t before = RhinoApp().EnabledConduits().size();
  {
    CTestConduit a(CSupportChannels::SC_DRAWOBJECT | CSupportChannels::SC_SETUPDISPLAYATTRIBUTES);
    CTestConduit b(CSupportChannels::SC_DRAWOBJECT, true);
    // The mask is the bitwise OR of both channel flags.
    EXPECT_EQ(a.ChannelMask(), 0x4200u);
    EXPECT_FALSE(a.IsEnabled());
    EXPECT_TRUE(b.IsEnabled()) << "auto-enabled";
    EXPECT_TRUE(a.Enable());
    EXPECT_TRUE(a.Enable());
    ASSERT_EQ(RhinoApp().EnabledConduits().size(), before + 2) << "enabled once";
    // b enabled itself in its constructor, before a.Enable() was called, so it comes first
    // although a was constructed first.
    EXPECT_EQ(RhinoApp().EnabledConduits()[before], &b) << "in the order enabled";
    EXPECT_TRUE(a.Disable());
    EXPECT_FALSE(a.IsEnabled());
    EXPECT_FALSE(Listed(&a));
    EXPECT_TRUE(a.Disable());
  }
  EXPECT_EQ(RhinoApp().EnabledConduits().size(), before) << "destruction disables";
}

TEST(Conduit, EndOfFrameClearsThePipelineState)
{
  CTestConduit conduit(CSupportChannels::SC_DRAWOBJECT);
  CDisplayPipelineAttributes attributes;
  CChannelAttributes channel;
  // The attributes are locals of this test: closing may only reset the pointers, never delete what
  // they point to.
  conduit.m_pDisplayAttrs = &attributes;
  conduit.m_pChannelAttrs = &channel;
  CRhinoDoc doc;
  CRhinoDisplayPipeline pipeline(doc);
  conduit.NotifyConduit(CRhinoDisplayConduit::pipeline_opened, pipeline);
  EXPECT_EQ(conduit.m_pDisplayAttrs, &attributes);
  conduit.NotifyConduit(CRhinoDisplayConduit::pipeline_closed, pipeline);
  EXPECT_EQ(conduit.m_pDisplayAttrs, nullptr);
  EXPECT_EQ(conduit.m_pChannelAttrs, nullptr);
  EXPECT_EQ(conduit.m_pDoc, nullptr);
}
