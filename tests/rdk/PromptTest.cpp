// The save-image prompt asks through the host's user interface.

#include "host/rdk/RhRdkPromptForSaveImageFileParams.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/IRhinoUserInterface.h"

#include <gtest/gtest.h>

namespace
{
// Answers the save-image prompt as scripted and records the proposals it was shown.
class CScriptedUserInterface : public CRhinoDefaultUserInterface
{
public:
  bool PromptForSaveImage(ON_wString& path, int& width, int& height, CRhinoImageOptions& options) override
  {
    // Recorded before the answer is decided, so the proposals are known even for a cancelled
    // prompt, which returns with its arguments untouched.
    m_proposed = path;
    m_proposed_width = width;
    if (!m_bConfirm) return false;
    path = L"/out/baked.png";
    width = 640;
    height = 480;
    options.m_samples = 4;
    return true;
  }
  bool m_bConfirm = true;
  ON_wString m_proposed;
  int m_proposed_width = 0;
};
} // namespace

TEST(SaveImagePrompt, FillsTheAnswersWhenConfirmedAndNothingWhenCancelled)
{
  CScriptedUserInterface ui;
  // The application keeps a pointer to this local object, so it has to be reset before the test
  // ends.
  RhinoApp().SetUserInterface(&ui);
  ON_wString path = L"proposal.png";
  int width = 256, height = 128, fourth = 99;
  CRhinoImageOptions options;
  EXPECT_TRUE(RhRdkPromptForSaveImageFileParams(path, width, height, fourth, options));
  EXPECT_EQ(ui.m_proposed, ON_wString(L"proposal.png"));
  EXPECT_EQ(ui.m_proposed_width, 256);
  EXPECT_EQ(path, ON_wString(L"/out/baked.png"));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  // The interface is never handed this value, so the prompt function itself sets it to 0; starting
  // from 99 makes that visible.
  EXPECT_EQ(fourth, 0);
  EXPECT_EQ(options.m_samples, 4);

  // The earlier answers now serve as the proposal, and a cancelled prompt must leave them, and the
  // fresh 99, as they are.
  ui.m_bConfirm = false;
  fourth = 99;
  EXPECT_FALSE(RhRdkPromptForSaveImageFileParams(path, width, height, fourth, options));
  EXPECT_EQ(path, ON_wString(L"/out/baked.png"));
  EXPECT_EQ(fourth, 99);
  EXPECT_EQ(options.m_samples, 4);

  RhinoApp().SetUserInterface(nullptr); // the default cancels
  EXPECT_FALSE(RhRdkPromptForSaveImageFileParams(path, width, height, fourth, options));
}
