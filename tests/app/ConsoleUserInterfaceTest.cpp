// The console user interface: answers from the command line, questions on a terminal,
// cancellation when nobody can answer; and the progress line.

#include "app/ConsoleUserInterface.h"
#include "app/ImageSize.h"
#include "app/ProgressBar.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

using testing::HasSubstr;

namespace
{
using CAnswers = CConsoleUserInterface::CAnswers;

// Runs the console interface against string streams instead of a real terminal and checks its
// result, the values it writes back and the text it prints. A null input stream stands for a pipe,
// where nobody can answer. Image prompts run as parameterised cases, text prompts as rows of a
// table, and object picks through a fixture that holds a small document. The remaining tests cover
// the parser of image sizes and the progress line, which is drawn into memory with a clock the
// test moves by hand.
struct CPromptCase
{
  const char* m_what;
  CAnswers m_answers;
  bool m_bTerminal;
  const char* m_typed;
  bool m_bConfirmed;
  const char* m_path;
  int m_width, m_height;
  // Cases that leave this out expect a default-constructed value.
  CRhinoImageOptions m_expected = {}; // the options of a confirmed answer
};

class SaveImagePrompt : public testing::TestWithParam<CPromptCase>
{
};

TEST_P(SaveImagePrompt, UsesTheAnswersAndAsksOnlyForWhatIsMissing)
{
  const CPromptCase& c = GetParam();
  std::istringstream in(c.m_typed);
  std::ostringstream prompts;
  CConsoleUserInterface ui(c.m_answers, c.m_bTerminal ? &in : nullptr, prompts, nullptr);
  // These proposals are also what a cancelled prompt must leave behind, so the cancelled cases
  // expect proposed.png, 64 and 32 again.
  ON_wString path(L"proposed.png");
  int width = 64, height = 32;
  CRhinoImageOptions options;
  ASSERT_EQ(ui.PromptForSaveImage(path, width, height, options), c.m_bConfirmed) << prompts.str();
  EXPECT_EQ(path.ToUtf8(), c.m_path);
  EXPECT_EQ(width, c.m_width);
  EXPECT_EQ(height, c.m_height);
  // The options answered come with a confirmed file, and only then.
  const CRhinoImageOptions expected = c.m_bConfirmed ? c.m_expected : CRhinoImageOptions();
  EXPECT_EQ(options.m_padding, expected.m_padding);
  EXPECT_EQ(options.m_samples, expected.m_samples);
  EXPECT_EQ(options.m_bSampleAtCentre, expected.m_bSampleAtCentre);
  EXPECT_EQ(options.m_bits, expected.m_bits);
  EXPECT_EQ(options.m_bDither, expected.m_bDither);
  EXPECT_EQ(options.m_bSeams, expected.m_bSeams);
  EXPECT_EQ(options.m_bUdim, expected.m_bUdim);
  // Only this case types a bad option: 4 answers the padding, 0 is refused for the samples, and
  // the empty line after it keeps the 1 shown in brackets. The check is tied to the case's name,
  // so renaming the case means changing this string too.
  if (std::string(c.m_what) == "badOptionAskedAgain")
  {
    EXPECT_THAT(prompts.str(),
                HasSubstr("Samples [1]: bad Samples=0: expected a whole number from 1 to 16\nSamples [1]: "));
  }
}

// The answers with `options` given (padding, samples and sample-at).
CConsoleUserInterface::CAnswers WithImageOptions(CConsoleUserInterface::CAnswers answers,
                                                 const CRhinoImageOptions& options)
{
  answers.m_image_options = options;
  // The mask tells the interface which options count as answered. The other four are still asked
  // when the file and size are asked, but not when both were given.
  answers.m_given_image_options = image_padding | image_samples | image_sample_at;
  return answers;
}

// Enter for each of the seven image options asked after the file and the size.
const std::string kDefaults = "\n\n\n\n\n\n\n";
// The cases keep plain char pointers into these strings, so they must live as long as the tests.
// In the fourth, the lines after the size answer padding, samples (twice), sample-at, bits,
// dither, seams and UDIM, in that order. The last holds two empty lines for bits and dither, so
// the input ends at the seams question.
const std::string kTyped[] = {"b.png\n16x8\n" + kDefaults, "\n" + kDefaults, "big\n0x4\n4x4\n" + kDefaults,
                              "b.png\n16x8\n4\n0\n\ncentre\n16\non\noff\non\n", "b.png\n16x8\n\n\n"};
// The default arguments have to equal the defaults of CRhinoImageOptions: the allGiven case sets
// just three options and expects the other four from here.
CRhinoImageOptions Options(int padding, int samples, bool bCentre, int bits = 8, bool bDither = false,
                           bool bSeams = true, bool bUdim = false)
{
  CRhinoImageOptions options;
  options.m_padding = padding, options.m_samples = samples, options.m_bSampleAtCentre = bCentre;
  options.m_bits = bits, options.m_bDither = bDither, options.m_bSeams = bSeams, options.m_bUdim = bUdim;
  return options;
}

// An empty line means different things by question: at the size it keeps the proposal, at the file
// it cancels. The lambda at the end turns m_what into the test's name, so each must be unique and
// made of characters that GoogleTest accepts in a name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveImagePrompt,
    testing::Values(
        CPromptCase{"allGiven", WithImageOptions({"a.png", 128, 256, {}}, {3, 4, true}), false, "", true,
                    "a.png", 128, 256, Options(3, 4, true)},
        // Given on a terminal with the file and the size: nothing is asked.
        CPromptCase{"allGivenOnATerminal", WithImageOptions({"a.png", 128, 256, {}}, {3, 4, true}), true, "",
                    true, "a.png", 128, 256, Options(3, 4, true)},
        CPromptCase{"noSizeInAPipe", {"a.png", {}, {}, {}}, false, "", false, "proposed.png", 64, 32},
        CPromptCase{"nothingInAPipe", {}, false, "", false, "proposed.png", 64, 32},
        CPromptCase{"askedForAll", {}, true, kTyped[0].c_str(), true, "b.png", 16, 8},
        CPromptCase{
            "proposedSizeKept", {"a.png", {}, {}, {}}, true, kTyped[1].c_str(), true, "a.png", 64, 32},
        CPromptCase{"badSizeAskedAgain", {"a.png", {}, {}, {}}, true, kTyped[2].c_str(), true, "a.png", 4, 4},
        // Each option asked after the size; a bad answer is asked again.
        CPromptCase{"badOptionAskedAgain",
                    {},
                    true,
                    kTyped[3].c_str(),
                    true,
                    "b.png",
                    16,
                    8,
                    Options(4, 1, true, 16, true, false, true)},
        // The options given are not asked; the end of input on one asked cancels.
        CPromptCase{"endOfInputAtAnOptionCancels", WithImageOptions({}, {3, 4, true}), true,
                    kTyped[4].c_str(), false, "proposed.png", 64, 32},
        CPromptCase{"emptyFileCancels", {}, true, "\n16x8\n", false, "proposed.png", 64, 32},
        CPromptCase{"endOfInputCancels", {"a.png", {}, {}, {}}, true, "", false, "proposed.png", 64, 32}),
    [](const testing::TestParamInfo<CPromptCase>& param) { return std::string(param.param.m_what); });

// A text prompt: the command line's answer, else a typed one, else the default in a pipe.
struct CTextCase
{
  const char* m_what;
  // Null and "" differ: null puts no entry in the answers, while "" is an answer that keeps the
  // default.
  const char* m_given; // null: no --answer for the prompt
  bool m_bTerminal;
  const char* m_typed;
  CRhinoGet::result m_result;
  const char* m_value;
};

TEST(TextPrompt, TakesTheAnswerTheTypedLineOrTheDefault)
{
  // The first row has "No" waiting on the terminal to show that a given answer wins over a typed
  // one. The end of input cancels on a terminal, whereas a pipe succeeds with the default.
  const CTextCase cases[] = {
      {"given", "Yes", true, "No\n", CRhinoGet::string, "Yes"},
      {"givenEmptyKeepsDefault", "", false, "", CRhinoGet::string, "No"},
      {"typed", nullptr, true, "Yes\n", CRhinoGet::string, "Yes"},
      {"emptyLineKeepsDefault", nullptr, true, "\n", CRhinoGet::string, "No"},
      {"endOfInputCancels", nullptr, true, "", CRhinoGet::cancel, "No"},
      {"pipeKeepsDefault", nullptr, false, "", CRhinoGet::string, "No"},
  };
  for (const CTextCase& c : cases)
  {
    CAnswers answers;
    // Answers are looked up by the prompt's text, so this key must match the string passed to
    // GetString below.
    if (c.m_given) answers.m_strings["Bake missing textures"] = c.m_given;
    std::istringstream in(c.m_typed);
    std::ostringstream prompts;
    CConsoleUserInterface ui(answers, c.m_bTerminal ? &in : nullptr, prompts, nullptr);
    // Goes in as the default and comes out as the answer; a cancel leaves it at "No".
    ON_wString value(L"No");
    EXPECT_EQ(ui.GetString(L"Bake missing textures", value), c.m_result) << c.m_what;
    EXPECT_EQ(value.ToUtf8(), c.m_value) << c.m_what;
  }
}

class ObjectPicking : public testing::Test
{
protected:
  void SetUp() override
  {
    // The order fixes the numbers typed in the tests: Panel is Object(0) and is picked with 1,
    // Ball is Object(1) and is picked with 2.
    for (const wchar_t* name : {L"Panel", L"Ball"})
    {
      CRhinoObject* object = m_doc.AddObject(CRhinoObject::CreateMeshObject(ON_Mesh()));
      CRhinoObjectAttributes attributes = object->Attributes();
      attributes.m_name = name;
      object->SetAttributes(attributes);
    }
  }

  CRhinoGet::result Pick(std::istream* in, int min, int max, ON_SimpleArray<const CRhinoObject*>& picked)
  {
    // Each call makes a new interface without command-line answers, but the prompts of all calls
    // in a test gather in m_prompts.
    CConsoleUserInterface ui({}, in, m_prompts, nullptr);
    return ui.PickObjects(m_doc, L"Select object", min, max, picked);
  }

  CRhinoDoc m_doc;
  std::ostringstream m_prompts;
};

TEST_F(ObjectPicking, TakesNumbersNamesAndIds)
{
  std::istringstream in("2\n");
  ON_SimpleArray<const CRhinoObject*> picked;
  ASSERT_EQ(Pick(&in, 1, 1, picked), CRhinoGet::object);
  ASSERT_EQ(picked.Count(), 1);
  EXPECT_EQ(picked[0], m_doc.Object(1));
  EXPECT_THAT(m_prompts.str(), HasSubstr("Ball"));

  // Names and ids can be mixed on one line, separated by spaces. The maximum of 0 does not limit
  // the pick, so both objects are accepted, in the order typed.
  std::istringstream by_name_and_id("Panel " + ON_UuidToString(m_doc.Object(1)->Attributes().m_uuid) + "\n");
  ON_SimpleArray<const CRhinoObject*> two;
  ASSERT_EQ(Pick(&by_name_and_id, 1, 0, two), CRhinoGet::object);
  ASSERT_EQ(two.Count(), 2);
  EXPECT_EQ(two[0], m_doc.Object(0));
  EXPECT_EQ(two[1], m_doc.Object(1));
}

TEST_F(ObjectPicking, AsksAgainAfterAnUnknownObjectOrTooMany)
{
  // One line for each attempt: an unknown name, two objects where one is the maximum, then a valid
  // number. Neither refused line may leave anything in the result.
  std::istringstream in("Nobody\nPanel Ball\n1\n");
  ON_SimpleArray<const CRhinoObject*> picked;
  ASSERT_EQ(Pick(&in, 1, 1, picked), CRhinoGet::object);
  EXPECT_EQ(picked.Count(), 1);
  EXPECT_THAT(m_prompts.str(), HasSubstr("no object Nobody"));
  EXPECT_THAT(m_prompts.str(), HasSubstr("pick 1"));
}

TEST_F(ObjectPicking, CancelsWithNobodyToAskAnEmptyLineOrTheEndOfInput)
{
  // The first input is an empty line, the second ends at once; both cancel with nothing picked.
  for (const char* typed : {"\n", ""})
  {
    std::istringstream in(typed);
    ON_SimpleArray<const CRhinoObject*> picked;
    EXPECT_EQ(Pick(&in, 1, 1, picked), CRhinoGet::cancel);
    EXPECT_EQ(picked.Count(), 0);
  }
  ON_SimpleArray<const CRhinoObject*> picked;
  EXPECT_EQ(Pick(nullptr, 1, 1, picked), CRhinoGet::cancel);
}

TEST(ImageSize, ParsesWidthByHeight)
{
  int w = 0, h = 0;
  EXPECT_TRUE(ParseImageSize("256x128", w, h));
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 128);
  // A capital X is accepted too, and 65536 is the largest side: 4x65537 is refused below.
  EXPECT_TRUE(ParseImageSize("1X65536", w, h));
  EXPECT_EQ(h, 65536);
  for (const char* bad : {"", "x", "256", "256x", "x128", "0x5", "-4x4", "4x65537", "4 x 4", "4x4x4", "+4x4"})
  {
    // A refused text must leave both outputs untouched, so they start at 7 and still add up to 14.
    w = h = 7;
    EXPECT_FALSE(ParseImageSize(bad, w, h)) << bad;
    EXPECT_EQ(w + h, 14) << bad;
  }
}

TEST(ProgressBar, LineShowsBarPercentageAndTimeLeft)
{
  // The time left is the elapsed time scaled by what remains: 1800 s at 25 % gives 1800 * 0.75 /
  // 0.25 = 5400 s, or 1:30:00. At 0 % there is no rate to go by, so no time is shown. The bar has
  // 30 cells and rounds down (7.5 becomes 7), and a fraction above 1 is drawn as 100 %.
  EXPECT_EQ(CProgressBar::FormatLine("Baking", 0.0, 3.0), "Baking [..............................]   0%");
  EXPECT_EQ(CProgressBar::FormatLine("Baking", 0.5, 10.0),
            "Baking [###############...............]  50%  0:10 left");
  EXPECT_EQ(CProgressBar::FormatLine("Baking", 0.25, 1800.0),
            "Baking [#######.......................]  25%  1:30:00 left");
  EXPECT_EQ(CProgressBar::FormatLine("Baking", 2.0, 5.0),
            "Baking [##############################] 100%  0:00 left");
}

TEST(ProgressBar, RedrawsInPlaceOnlyWhenThePercentageChangesAndErasesAtTheEnd)
{
  char* text = nullptr;
  std::size_t size = 0;
  // The stream allocates the buffer itself; text and size can be relied on only after a flush or
  // close, and the caller frees the buffer.
  std::FILE* out = open_memstream(&text, &size);
  double now = 100.0;
  {
    CProgressBar bar(out, [&now] { return now; });
    bar.Start(0, 200, L"Baking");
    // One second for the first half leaves one second for the rest, hence 0:01 in the expected
    // line.
    now = 101.0;
    bar.Pos(100);
    bar.Pos(101); // still 50 %
    bar.End();
    bar.Pos(150); // after the end: nothing
  }
  std::fclose(out);
  const std::string drawn(text, size);
  std::free(text);
  // Each drawing returns to the line's start and clears to its end, so a shorter line leaves no
  // remains of a longer one. The last entry is End wiping the line.
  EXPECT_EQ(drawn, "\rBaking [..............................]   0%\033[K"
                   "\rBaking [###############...............]  50%  0:01 left\033[K"
                   "\r\033[K");
}
} // namespace
