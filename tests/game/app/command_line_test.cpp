// What a run is started with: command lines and walk files that are refused (exit code 2) with a
// message naming the flag or the line, and how a walk file's "#!" options meet the command line.
#include "game/app/cli.hpp"
#include "game/app/walkthrough.hpp"
#include "support/engine_fixture.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace game {
namespace {

namespace fs = std::filesystem;

// SetUp gives every test its own folder with one small file per situation: a plain file where a
// folder is wanted, a good walk, a walk whose stage is out of range, and a walk whose options name
// another walk.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testing_support::TempDir("cli");
    // The stream is a temporary, so it is flushed and closed at the end of the statement, and the
    // code under test finds the whole text on disk. The same holds for the other files written
    // this way.
    std::ofstream(dir.path() / "a_file") << "x";
    std::ofstream(dir.path() / "ok.walk") << "#! --scene Demo --stage 2\nwait 1\n";
    std::ofstream(dir.path() / "bad_stage.walk") << "#! --scene Game --stage 99\nwait 1\n";
    // other.walk is not created in this folder. The refusal expected for this file is about the
    // option itself, not about a file that cannot be found.
    std::ofstream(dir.path() / "plays.walk") << "#! --play other.walk\nwait 1\n";
  }
  // "@" in an argument stands for the test's folder.
  std::vector<std::string> args(const std::vector<const char*>& words) const {
    std::vector<std::string> out;
    for (const char* w : words) {
      std::string s = w;
      // Replaces just the first "@" of a word, so an argument can name the folder once:
      // "@/ok.walk" becomes the folder's path followed by "/ok.walk".
      if (auto at = s.find('@'); at != std::string::npos) s.replace(at, 1, dir.path().string());
      out.push_back(s);
    }
    return out;
  }
  testing_support::TempDir dir;
};

// One refused command line. The second field is a piece of the message, not the whole of it, so a
// row can pin down only the flag and the value and leave the rest of the wording free.
struct Refused {
  std::vector<const char*> args;
  const char* names;  // the message contains this
};

TEST_F(CommandLineTest, BadCommandLinesAreRefusedNamingTheFlag) {
  // The stage rows sit on both sides of the range 1 to 12: 0 and 13 are its nearest neighbours,
  // 2147483647 is the largest 32-bit int, and 99999999999 does not fit one at all. "2x" starts
  // with a good digit, so a reader that stops at the first bad character would let it through.
  // Each of these messages must quote the text as it was typed.
  const std::vector<Refused> cases = {
      {{"--scene", "Game", "--stage", "13"}, "--stage: \"13\" is not a stage (1 to 12)"},
      {{"--scene", "Game", "--stage", "0"}, "--stage: \"0\""},
      {{"--scene", "Game", "--stage", "-1"}, "--stage: \"-1\""},
      {{"--scene", "Game", "--stage", "2147483647"}, "--stage: \"2147483647\""},
      {{"--scene", "Game", "--stage", "99999999999"}, "--stage: \"99999999999\""},
      {{"--scene", "Game", "--stage", "2x"}, "--stage: \"2x\""},
      {{"--stage", "3"}, "--stage needs --scene"},
      {{"--scene", ""}, "--scene: needs a scene name"},
      {{"--scene"}, "--scene needs a value"},
      {{"--frames", "many"}, "--frames: \"many\""},
      {{"--frames", "-5"}, "--frames: \"-5\""},
      {{"--window", "10x10"}, "--window: expected WIDTHxHEIGHT"},
      {{"--data-dir", ""}, "--data-dir: needs a folder"},
      {{"--data-dir", "@/a_file"}, "--data-dir: @/a_file is not a folder"},
      {{"--data-dir", "@/a_file/below"}, "--data-dir: @/a_file/below cannot be made"},
      // Not even root may write here.
      {{"--data-dir", "/proc/self"}, "--data-dir: /proc/self cannot be written to"},
      {{"--play", "@"}, "--play: @ is not a regular file"},
      {{"--play", "@/missing.walk"}, "--play: @/missing.walk does not exist"},
      {{"--play", ""}, "--play: needs a walk file"},
      {{"--play", "@/bad_stage.walk"}, "--stage: \"99\" is not a stage (1 to 12) (with the #! options of @/bad_stage.walk)"},
      {{"--play", "@/plays.walk"}, "its #! options cannot name --play"},
      {{"--fly"}, "unknown option --fly"},
  };
  for (const Refused& c : cases) {
    const auto a = args(c.args);
    std::string want = c.names;
    // The expected text uses "@" like the arguments do, and has to be expanded too, because the
    // real message holds the real path. Each of these two lines replaces one occurrence.
    if (auto at = want.find('@'); at != std::string::npos) want.replace(at, 1, dir.path().string());
    if (auto at = want.find('@'); at != std::string::npos) want.replace(at, 1, dir.path().string());
    std::string error;
    // All rows share the two checks below, so the trace prints the expanded arguments to show
    // which row failed.
    SCOPED_TRACE(testing::PrintToString(a));
    EXPECT_FALSE(resolve_command_line(a, error));
    EXPECT_NE(error.find(want), std::string::npos) << error;
  }
}

TEST_F(CommandLineTest, GoodCommandLinesGiveTheirOptions) {
  std::string error;
  // Neither "new" nor "new/data" exists yet, so the parent has to be made as well. Stage 12 is the
  // top of the range, and 0 frames is accepted although the table above has -5 refused.
  auto cl = resolve_command_line(args({"--headless", "--data-dir", "@/new/data", "--scene", "Game", "--stage", "12",
                                       "--frames", "0", "--screenshot", "x.png"}),
                                 error);
  // This has to be an ASSERT: the lines below dereference the result, which holds nothing after a
  // refusal.
  ASSERT_TRUE(cl) << error;
  EXPECT_TRUE(cl->headless);
  EXPECT_EQ(cl->stage, 12);
  EXPECT_EQ(cl->frames, 0);
  EXPECT_TRUE(fs::is_directory(dir.path() / "new/data")) << "a missing data folder is made";
  EXPECT_TRUE(fs::is_empty(dir.path() / "new/data")) << "the write check leaves nothing behind";
}

TEST_F(CommandLineTest, AWalkFilesOptionsApplyAndTheCommandLineWins) {
  std::string error;
  auto cl = resolve_command_line(args({"--headless", "--play", "@/ok.walk"}), error);
  ASSERT_TRUE(cl) << error;
  EXPECT_EQ(cl->scene, "Demo");
  EXPECT_EQ(cl->stage, 2);
  EXPECT_TRUE(cl->headless);
  // "--stage 3" without a scene is refused in the table above. Here the scene comes from the walk
  // file, so the check for it must run on the merged options and not on the command line alone.
  cl = resolve_command_line(args({"--play", "@/ok.walk", "--stage", "5"}), error);
  ASSERT_TRUE(cl) << error << " (the walk file gives --scene for the --stage given here)";
  EXPECT_EQ(cl->scene, "Demo");
  EXPECT_EQ(cl->stage, 5);
  // The double blank yields no empty word, the plain "#" line is skipped, and a "#!" line still
  // counts after a step and without a final line break.
  EXPECT_EQ(walk_file_options("#! --scene  Game\n# a comment\nwait 1\n#! --stage 3"),
            (std::vector<std::string>{"--scene", "Game", "--stage", "3"}));
}

TEST(WalkFileNumbers, NumbersThatAreNotFiniteAndNotNegativeAreRefusedWithTheirLine) {
  // The expected piece includes the quotes, so it matches the refused number itself and not a
  // stray "-1" elsewhere in the message.
  const std::vector<std::pair<const char*, const char*>> refused = {
      {"wait nan", "\"nan\""},          {"wait -5", "\"-5\""},         {"wait inf", "\"inf\""},
      {"frames -1", "\"-1\""},          {"frames x", "\"x\""},         {"tap 10 nan", "\"nan\""},
      {"tap -3 10", "\"-3\""},          {"advance -2", "\"-2\""},      {"until visible /A nan", "\"nan\""},
      {"until scene Game -1", "\"-1\""}, {"until state a_x OPEN inf", "\"inf\""},
      {"drag 10 20 30 nan", "\"nan\""}, {"drag -1 20 30 40", "\"-1\""},
  };
  for (auto [step, names] : refused) {
    std::vector<WalkStep> steps;
    std::string error;
    EXPECT_FALSE(Walkthrough::parse(std::string("wait 1\n") + step + "\n", steps, error)) << step;
    EXPECT_NE(error.find("line 2: "), std::string::npos) << error;
    EXPECT_NE(error.find(names), std::string::npos) << error;
  }
  std::vector<WalkStep> steps;
  std::string error;
  // The accepted side of the same rules: zero is fine for a wait and a coordinate, fractions are
  // fine for seconds, and "all" or a name may stand where another form takes numbers. Ten lines
  // give ten steps.
  EXPECT_TRUE(Walkthrough::parse("wait 0\nwait 1.5\nframes 3\ntap 0 1135\nadvance all\nadvance 2\n"
                                 "until visible /A 0.5\nuntil state a_x OPEN 20\ntap Button\ndrag 320 420 322 516\n",
                                 steps, error))
      << error;
  EXPECT_EQ(steps.size(), 10u);
}

// A walk that plays others: their steps in place, each failure naming the file and line it comes
// from; a missing file and walks that play each other are refused at load, naming the line.
TEST_F(CommandLineTest, AWalkPlaysOtherWalksInPlaceAndNamesTheirLines) {
  // one.walk names "two.walk", which exists only inside ch. The load succeeds only if a played
  // path is looked up from the folder of the walk that names it, not from that of the outermost
  // walk.
  fs::create_directories(dir.path() / "ch");
  std::ofstream(dir.path() / "whole.walk") << "#! --scene Game --stage 1\nwait 1\nplay ch/one.walk\nwait 3\n";
  std::ofstream(dir.path() / "ch" / "one.walk") << "#! --stage 7\n# chapter one\nframes 2\nplay two.walk\n";
  std::ofstream(dir.path() / "ch" / "two.walk") << "wait 2\n";
  Walkthrough walk;
  std::string error;
  ASSERT_TRUE(walk.load(dir.path() / "whole.walk", error)) << error;
  // The steps run in the order written, and the first one names its own file.
  EXPECT_NE(walk.current_step().find("whole.walk:2: wait 1"), std::string::npos) << walk.current_step();

  struct Bad {
    const char* what;
    const char* text;
    const char* names;
  } bad[] = {
      {"a missing file", "wait 1\nplay nowhere.walk\n", "bad.walk:2: play nowhere.walk: cannot read"},
      {"a walk that plays itself", "play bad.walk\n", "too deep"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    // Opening the stream truncates the file, so each round replaces the text of the one before.
    // The name must stay bad.walk, because the second text plays itself by that name.
    std::ofstream(dir.path() / "bad.walk") << b.text;
    Walkthrough w;
    std::string e;
    EXPECT_FALSE(w.load(dir.path() / "bad.walk", e));
    EXPECT_NE(e.find(b.names), std::string::npos) << e;
  }
}

}  // namespace
}  // namespace game
