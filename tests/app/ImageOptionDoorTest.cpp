// Every image option through every door that takes it: the plain verbs (bake, normalmap,
// transfer, export), `velmora run` with the flags that answer the save-image prompt,
// `velmora run --option Name=value`, and the save-image prompt answered on a terminal. An option a command
// takes changes its output; one it does not take is refused in one line with exit code 2, before any work. A
// dropped option fails.

#include "tests/app/ProgramRunner.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
const std::string kChecker = VELMORA_SOURCE_DIR "/examples/images/checker.png";

// A bent strip of four quads at uneven steps, its texture coordinates the lower-left quarter of
// texture space (so that padding has room), as an OBJ file.
std::string StripObj()
{
  const double xs[] = {0, 0.26, 0.58, 0.81, 1};
  std::string text;
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 2; j++)
    {
      text += "v " + std::to_string(xs[i]) + " " + std::to_string(j) + " " + (i % 2 ? "0.3" : "0") + "\n";
      text += "vt " + std::to_string(0.5 * xs[i]) + " " + std::to_string(0.5 * j) + "\n";
    }
  for (int i = 0; i < 4; i++)
  {
    const int a = 2 * i + 1;
    text += "f " + std::to_string(a) + "/" + std::to_string(a) + " " + std::to_string(a + 2) + "/" +
            std::to_string(a + 2) + " " + std::to_string(a + 3) + "/" + std::to_string(a + 3) + " " +
            std::to_string(a + 1) + "/" + std::to_string(a + 1) + "\n";
  }
  return text;
}

struct COptionRow
{
  const char* m_flag;  // as the verbs take it
  const char* m_value; // empty for a flag without a value
  const char* m_named; // as run's --option takes it, and (after the '=') as the prompt does
  bool m_bSixteenBits; // the effect is a 16-bit PNG, not other bytes
  bool m_bTileFiles;   // the effect is the tile's file NAME.1001.EXT in place of the file
};
const COptionRow kOptions[] = {
    {"--padding", "4", "Padding=4", false, false},
    {"--samples", "2", "Samples=2", false, false},
    {"--sample-at", "centre", "SampleAt=centre", false, false},
    {"--bits", "16", "Bits=16", true, false},
    {"--dither", "", "Dither=on", false, false},
    {"--seams", "off", "Seams=off", false, false},
    {"--udim", "", "Udim=on", false, true},
};

struct CCommandRow
{
  const char* m_command;
  std::vector<std::string> m_verb;    // the plain verb's arguments before --image
  std::vector<std::string> m_run;     // run's arguments after DOC COMMAND, before --image
  std::vector<std::string> m_refused; // the flags the command refuses
  const char* m_extension;
  bool m_bSeamsOff = false; // seam lines are off by default: "on" changes the output
};

class ImageOptionDoorTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::ofstream(m_folder / "strip.obj") << StripObj();
    std::ofstream(m_document) << R"({ "format": "velmora", "version": 1,
      "materials": [ { "id": "3b7f2a10-5c4e-4d8a-9e61-7f0a2c9d4b16", "name": "Checker",
        "textures": [ { "file": ")"
                              << kChecker << R"(", "type": 1, "on": true } ] } ],
      "objects": [ { "id": "0f3a6c2e-8d41-4b7a-9e25-6c1d3b8a4f11", "name": "Strip", "kind": "mesh",
        "geometry": { "file": "strip.obj" }, "attributes": { "material_index": 0, "material_source": 1 } } ] })";
  }
  CProgramRun Velmora(std::vector<std::string> args)
  {
    return RunVelmora(args, {{"VELMORA_CACHE_DIR", m_folder / "cache"}});
  }

  CTestFolder m_folder;
  const std::string m_document = m_folder / "strip.velmora";
};

// Whether the file is a PNG of 16 bits per channel (the IHDR's bit depth).
bool IsSixteenBitPng(const std::string& bytes)
{
  return bytes.size() > 24 && bytes.compare(1, 3, "PNG") == 0 && static_cast<unsigned char>(bytes[24]) == 16;
}

TEST_F(ImageOptionDoorTest, EveryOptionChangesTheOutputOfEveryCommandThatTakesItAndIsRefusedByTheOthers)
{
  const std::vector<std::string> size = {"--size", "60x60"};
  const CCommandRow commands[] = {
      {"BakeTextures", {"bake", m_document, "Strip"}, {"--select", "Strip"}, {"--dither"}, ".png"},
      {"GenerateNormalMap", {"normalmap", m_document, "Strip"}, {"--select", "Strip"}, {"--seams"}, ".png"},
      {"TransferTextures",
       {"transfer", m_document, "--to", "Strip", "--from", "Strip", "--map", "normal-object"},
       {"--select", "Strip", "--pick", "Strip", "--option", "Map=normal-object"},
       {"--seams"},
       ".png"},
      {"ExportBakedGltf",
       {"export", m_document, "--bake-missing", "--out"},
       {"--select-all", "--answer", "Bake missing textures=Yes", "--answer", "Preview page="},
       {"--bits", "--dither", "--udim"},
       ".glb",
       true},
  };
  int file = 0;
  for (const CCommandRow& command : commands)
  {
    // The three doors, each with the image path and the option appended.
    const auto verb = [&](const std::string& image, const std::vector<std::string>& option)
    {
      std::vector<std::string> args = command.m_verb;
      if (std::string(command.m_command) != "ExportBakedGltf") args.push_back("--image");
      args.push_back(image);
      args.insert(args.end(), size.begin(), size.end());
      args.insert(args.end(), option.begin(), option.end());
      return args;
    };
    const auto run = [&](const std::string& image, const std::vector<std::string>& option)
    {
      std::vector<std::string> args = {"run", m_document, command.m_command};
      args.insert(args.end(), command.m_run.begin(), command.m_run.end());
      for (const std::string& arg : {std::string("--image"), image})
        args.push_back(arg);
      args.insert(args.end(), size.begin(), size.end());
      args.insert(args.end(), option.begin(), option.end());
      return args;
    };
    const std::string plain_path =
        m_folder / (std::string(command.m_command) + "-plain" + command.m_extension);
    const CProgramRun plain = Velmora(verb(plain_path, {}));
    ASSERT_EQ(plain.m_exit_code, 0) << command.m_command << ": " << plain.m_err;
    const std::string plain_bytes = ReadFileBytes(plain_path);

    const auto refuses = [&](const COptionRow& option)
    {
      return std::find(command.m_refused.begin(), command.m_refused.end(), option.m_flag) !=
             command.m_refused.end();
    };
    // The prompt on a terminal: the file, the size, then each option it asks in turn, Enter for
    // all but the one answered.
    const auto typed = [&](const std::string& image, const COptionRow* answered)
    {
      std::string text = image + "\n60x60\n";
      for (const COptionRow& option : kOptions)
        if (!refuses(option))
          text += (answered && std::strcmp(option.m_flag, answered->m_flag) == 0
                       ? std::string(std::strchr(answered->m_named, '=') + 1)
                       : "") +
                  "\n";
      return text;
    };
    const auto prompt = [&](const std::string& image, const COptionRow* answered)
    {
      std::vector<std::string> args = {"run", m_document, command.m_command};
      args.insert(args.end(), command.m_run.begin(), command.m_run.end());
      return RunVelmoraOnTerminal(args, typed(image, answered), {{"VELMORA_CACHE_DIR", m_folder / "cache"}});
    };
    // Enter for every option asked: the plain output.
    const std::string plain_prompted =
        m_folder / ("prompted-" + std::to_string(file++) + command.m_extension);
    const CProgramRun prompted = prompt(plain_prompted, nullptr);
    ASSERT_EQ(prompted.m_exit_code, 0) << command.m_command << " prompted: " << prompted.m_err;
    EXPECT_EQ(ReadFileBytes(plain_prompted), plain_bytes) << command.m_command << " prompted";

    for (COptionRow option : kOptions)
    {
      if (command.m_bSeamsOff && std::string(option.m_flag) == "--seams")
        option.m_value = "on", option.m_named = "Seams=on";
      std::vector<std::string> flag = {option.m_flag};
      if (*option.m_value) flag.push_back(option.m_value);
      const char* door_names[] = {"the verb", "run's flags", "run --option", "the prompt"};
      const bool bRefused = refuses(option);
      for (int d = 0; d < (bRefused ? 3 : 4); d++)
      {
        const std::string image = m_folder / ("out-" + std::to_string(file++) + command.m_extension);
        std::vector<std::string> args = d == 0   ? verb(image, flag)
                                        : d == 1 ? run(image, flag)
                                                 : run(image, {"--option", option.m_named});
        const CProgramRun result = d == 3 ? prompt(image, &option) : Velmora(args);
        const std::string where =
            std::string(command.m_command) + " " + option.m_flag + " through " + door_names[d];
        if (bRefused)
        {
          EXPECT_EQ(result.m_exit_code, 2) << where;
          EXPECT_EQ(
              result.m_err.find("velmora: " + std::string(command.m_command) + " takes no " + option.m_flag),
              0u)
              << where << ": " << result.m_err;
          EXPECT_EQ(std::count(result.m_err.begin(), result.m_err.end(), '\n'), 1)
              << where << ": " << result.m_err;
          continue;
        }
        ASSERT_EQ(result.m_exit_code, 0) << where << ": " << result.m_err;
        const std::string bytes = ReadFileBytes(image);
        if (option.m_bTileFiles)
        {
          const std::string tile = image.substr(0, image.size() - 4) + ".1001" + command.m_extension;
          EXPECT_EQ(ReadFileBytes(tile), plain_bytes) << where;
          EXPECT_TRUE(bytes.empty()) << where;
        }
        else if (option.m_bSixteenBits)
          EXPECT_TRUE(IsSixteenBitPng(bytes)) << where;
        else
          EXPECT_TRUE(bytes != plain_bytes) << where << " changed nothing";
      }
    }
  }
}

TEST_F(ImageOptionDoorTest, ABadValueIsOneLineInOneStyleWhateverTheDoor)
{
  for (const std::vector<std::string>& door :
       {std::vector<std::string>{"bake", m_document, "Strip", "--image", m_folder / "a.png", "--size", "8x8",
                                 "--padding", "4.5"},
        std::vector<std::string>{"transfer", m_document, "--to", "Strip", "--from", "Strip", "--map",
                                 "height", "--image", m_folder / "a.png", "--size", "8x8", "--padding",
                                 "4.5"},
        std::vector<std::string>{"run", m_document, "TransferTextures", "--select", "Strip", "--pick",
                                 "Strip", "--image", m_folder / "a.png", "--size", "8x8", "--option",
                                 "Padding=4.5"}})
  {
    const CProgramRun run = Velmora(door);
    EXPECT_EQ(run.m_exit_code, 2);
    // Named as it was given: the flag, or the command option.
    const std::string given = door[0] == "run" ? "Padding=4.5" : "--padding 4.5";
    EXPECT_EQ(run.m_err,
              "velmora: bad " + given + ": expected a whole number of pixels from 0 to 65536 or infinite\n");
  }
}
} // namespace
