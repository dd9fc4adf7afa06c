// Reading the clip recipes: note and chord names, and the messages that name a broken recipe.
#include "tools/soundgen/recipe.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace soundgen {
namespace {

// The octave belongs to the letter, and the accidental is applied afterwards, even across the
// octave's edge: C4 is 12 * (4 + 1) = 60, Cb4 is one less at 59, and B#3 is 59 + 1 = 60. G9 is
// 127, the top of the MIDI range.
TEST(NoteNames, ParseToMidiNumbers) {
  struct Case {
    const char* text;
    int midi;
  };
  for (const Case& c : std::vector<Case>{
           {"C4", 60}, {"A4", 69}, {"C#5", 73}, {"Bb3", 58}, {"B#3", 60}, {"Cb4", 59}, {"A0", 21}, {"G9", 127}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_note(c.text), c.midi);
  }
}

TEST(NoteNames, RejectWhatIsNotANote) {
  // G#9 has the form of a note but would be 128, one above the MIDI range. Lower-case letters,
  // negative octaves and octaves of two digits are refused as well.
  for (const char* bad : {"", "C", "H4", "c4", "C-1", "C10", "4", "C#", "Cx4", "G#9"}) {
    SCOPED_TRACE(bad);
    try {
      parse_note(bad);
      ADD_FAILURE() << "accepted";
    } catch (const RecipeError& e) {
      // The message must quote the rejected text, which for the empty string means a bare pair of
      // quotes.
      EXPECT_NE(std::string(e.what()).find("\"" + std::string(bad) + "\""), std::string::npos) << e.what();
    }
  }
}

// Root and bass are semitones above C, from 0 to 11, and the intervals are counted from the root.
// The bass equals the root unless a slash names another: G/B has root 7 and bass 11, and its
// intervals stay those of plain G.
TEST(ChordSymbols, GiveRootBassAndIntervals) {
  struct Case {
    const char* symbol;
    int root, bass;
    std::vector<int> intervals;
  };
  for (const Case& c : std::vector<Case>{{"C", 0, 0, {0, 4, 7}},
                                         {"Fmaj7", 5, 5, {0, 4, 7, 11}},
                                         {"Em7", 4, 4, {0, 3, 7, 10}},
                                         {"C7sus4", 0, 0, {0, 5, 7, 10}},
                                         {"Bbm6", 10, 10, {0, 3, 7, 9}},
                                         {"G/B", 7, 11, {0, 4, 7}},
                                         {"Bm7/D", 11, 2, {0, 3, 7, 10}},
                                         {"F#m7b5", 6, 6, {0, 3, 6, 10}}}) {
    SCOPED_TRACE(c.symbol);
    Chord ch = parse_chord(c.symbol);
    EXPECT_EQ(ch.root, c.root);
    EXPECT_EQ(ch.bass, c.bass);
    EXPECT_EQ(ch.intervals, c.intervals);
  }
}

TEST(ChordSymbols, RejectUnknownOnes) {
  // After the slash only a note name is allowed, so C/Bb7 fails although Bb7 on its own has the
  // shape of a chord. The symbol m7 has a quality but no root.
  for (const char* bad : {"", "Hm", "Cfoo", "C/H", "C/Bb7", "m7"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(parse_chord(bad), RecipeError);
  }
}

TEST(NoteLists, CarryStartBeatsChordsAndVelocities) {
  // The last argument is the length of a bar in beats. The bar line stands after 0.5 + 1.5 = 2
  // beats, where a bar of 2 ends.
  auto notes = parse_notes("C5/0.5 r/1.5 | C4+E4+G4/2@0.6", "here", 2);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_DOUBLE_EQ(notes[1].beat, 0.5);
  // A rest stays in the list as an entry without pitches, so it still takes up its time and has an
  // index.
  EXPECT_TRUE(notes[1].midi.empty());
  EXPECT_DOUBLE_EQ(notes[2].beat, 2.0);
  EXPECT_EQ(notes[2].midi, (std::vector<int>{60, 64, 67}));
  EXPECT_DOUBLE_EQ(notes[2].velocity, 0.6);
}

// A small valid file; each case below breaks one thing in it.
const std::string kBase = R"({"clips": [
  {"name": "tick", "bank": "se", "about": "a tick", "length": 0.1,
   "layers": [{"type": "tone", "freq": 1000}]},
  {"name": "song", "bank": "bgm", "about": "a song", "bpm": 120, "bars": 12,
   "chords": ["C", "C", "C", "C", "C", "C", "C", "C", "C", "C", "F", "G"],
   "parts": [{"kind": "melody", "instrument": "flute", "notes": "C5/48"}]}
]})";

TEST(RecipeFile, TheSmallFileReads) {
  Recipes r = parse_recipes(kBase, "test.json");
  ASSERT_EQ(r.clips.size(), 2u);
  EXPECT_FALSE(r.clips[0].is_music());
  EXPECT_TRUE(r.clips[1].is_music());
  // 12 bars of 4 beats are 48 beats, and at 120 beats a minute each lasts half a second, which
  // gives 24 s.
  EXPECT_DOUBLE_EQ(std::get<MusicRecipe>(r.clips[1].recipe).seconds(), 24.0);
}

TEST(RecipeFile, FaultsAreReportedWithFileClipAndField) {
  struct Case {
    const char* what;
    std::string from, to;
    std::vector<std::string> message;
  };
  // Each replacement should leave the rest of the file valid, so that the expected fault is the
  // one reported: C5/3 and C5/45 still add up to 48 beats, and only the bar line is wrong. Cutting
  // the bars to 4 also unsettles the chords and the melody, yet the message has to name the loop's
  // 16 beats, or 8 s.
  const std::vector<Case> cases = {
      {"a typo in a key",
       R"("freq": 1000)",
       R"("freq": 1000, "gain_bd": 3)",
       {R"(clip "tick")", "layers[0]", R"(unknown key "gain_bd")"}},
      {"a number out of range",
       R"("freq": 1000)",
       R"("freq": 99999)",
       {R"(clip "tick")", "layers[0].freq", "must lie between"}},
      {"text for a number",
       R"("length": 0.1)",
       R"("length": "short")",
       {R"(clip "tick")", "length", "must be a number"}},
      {"an unknown layer type",
       R"("type": "tone")",
       R"("type": "laser")",
       {R"(clip "tick")", R"(unknown layer type "laser")"}},
      {"an unknown bank", R"("bank": "se")", R"("bank": "sfx")", {R"(clip "tick")", R"("sfx" is not "se" or "bgm")"}},
      {"a missing description", R"("about": "a tick", )", "", {R"(clip "tick")", R"(missing "about")"}},
      {"two clips of one name",
       R"("name": "song")",
       R"("name": "tick")",
       {R"(clip "tick")", "a second clip of this name"}},
      {"a melody shorter than the loop",
       "C5/48",
       "C5/47",
       {R"(clip "song")", "parts[0].notes", "the notes last 47 beats, the loop 48"}},
      {"a bar line in the wrong place", "C5/48", "C5/3 | C5/45", {R"(clip "song")", "bar line 1 falls at beat 3"}},
      {"a bad note", "C5/48", "H5/48", {R"(clip "song")", R"("H5/48")", "is not a note"}},
      {"an unknown instrument", R"("flute")", R"("kazoo")", {R"(clip "song")", R"(unknown instrument "kazoo")"}},
      {"a loop too short", R"("bars": 12)", R"("bars": 4)", {R"(clip "song")", "the loop lasts 8 s"}},
      {"a chord list of the wrong length",
       R"("F", "G"])",
       R"("F"])",
       {R"(clip "song")", R"("chords" has 11 bars, the loop 12)"}},
      {"an unknown chord", R"(["C", )", R"(["Cfoo", )", {R"(clip "song")", "chords[0]", R"(chord "Cfoo")"}},
      {"broken JSON", "]}", "]", {"not valid JSON"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = kBase;
    size_t at = text.find(c.from);
    // Only the first match is replaced. If kBase is edited and the text no longer occurs, this
    // stops the test instead of letting a case run on an unbroken file.
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, c.from.size(), c.to);
    try {
      parse_recipes(text, "test.json");
      ADD_FAILURE() << "accepted";
    } catch (const RecipeError& e) {
      std::string msg = e.what();
      // Finding the prefix at position 0 means that the message starts with the file name.
      EXPECT_EQ(msg.rfind("test.json: ", 0), 0u) << msg;
      for (const std::string& part : c.message)
        EXPECT_NE(msg.find(part), std::string::npos) << msg << "\nlacks: " << part;
    }
  }
}

}  // namespace
}  // namespace soundgen
