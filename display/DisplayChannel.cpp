/*
 * Builds the constant table that pairs each texture type with two function pointers, template
 * instances that hide the concrete checker and baker classes, so that the conduit and the frame
 * bakes can run the same loop over the channels.
 */
#include "display/DisplayChannel.h"

#include "baking/BakingNeedChecker.h"
#include "baking/TextureBaker.h"

namespace
{
template <class Checker>
bool NeedsBaking(const CDisplayPipelineAttributes* display, const CChannelAttributes* channel,
                 const CRhinoDoc* doc)
{
  return Checker(display, channel, doc).NeedsBaking();
}

// Display bakes draw no seam lines.
template <class Baker>
std::unique_ptr<CTextureBaker> MakeBaker(int width, int height, const CRhinoObject* object)
{
  return std::make_unique<Baker>(width, height, false, object);
}

// A row's position is also its index in CFrameBakes: with four rows, the bump bake (row 2) of
// object 2 is kept at 2 * 4 + 2 = 10.
const CDisplayChannel kChannels[] = {
    {DiffuseChannel.m_type, NeedsBaking<CDiffuseBakingNeedChecker>, MakeBaker<CDiffuseTextureBaker>},
    {TransparencyChannel.m_type, NeedsBaking<CTransparencyBakingNeedChecker>,
     MakeBaker<CTransparencyTextureBaker>},
    {BumpChannel.m_type, NeedsBaking<CBumpBakingNeedChecker>, MakeBaker<CBumpTextureBaker>},
    {EmapChannel.m_type, NeedsBaking<CEmapBakingNeedChecker>, MakeBaker<CEmapTextureBaker>},
};
} // namespace

std::span<const CDisplayChannel> DisplayChannels()
{
  return kChannels;
}
