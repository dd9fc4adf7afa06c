// The sound manager against the silent, recording device: effect queue pacing, duplicates,
// music restarts, fades, suspend and resume.
#include "support/engine_fixture.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/clock.hpp"
#include "engine/platform/bundle.hpp"
#include "game/sound/sound_manager.hpp"

#include <cstring>

using namespace engine;
using game::SoundManager;

namespace {

// A PCM WAV of `seconds` of silence, enough for the device to know its length.
std::string wav(double seconds) {
  // Mono 16-bit samples take two bytes each, so 3 seconds at 8000 Hz make 48000 bytes.
  const uint32_t rate = 8000, bytes = uint32_t(rate * 2 * seconds);
  // The four underscores hold the place of the RIFF size, which is known only once the data has
  // been added.
  std::string b = "RIFF____WAVEfmt ";
  auto u32 = [&](uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
  // The format chunk: 16 bytes long, PCM, one channel, sample rate, bytes per second, bytes per
  // sample frame, bits per sample.
  u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
  b += "data";
  u32(bytes);
  b.append(bytes, '\0');
  // The RIFF size leaves out the first eight bytes: 3 seconds give 44 + 48000 - 8 = 48036.
  uint32_t riff = uint32_t(b.size() - 8);
  std::memcpy(&b[4], &riff, 4);
  return b;
}

// Each test gets its own sound banks in a temporary folder and a newly created SoundManager, so
// queues and volumes do not carry over.
class SoundTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    saved_streaming = streaming_assets_folder();
    streaming = testing_support::make_temp_dir("streaming");
    set_streaming_assets_folder(streaming);
    Bundle::write(streaming / "bgm", {{"semi_1", wav(3)}, {"yuhi", wav(3)}});
    Bundle::write(streaming / "se", {{"get", wav(0.3)}, {"move", wav(0.3)}, {"switch", wav(0.3)}, {"up", wav(0.3)}});
    AudioSystem::instance().open(true);
    AudioSystem::instance().clear_records();
    // The reset comes after the folder switch and the bank writes, so the new manager finds the
    // test banks when it loads.
    engine::Singleton<SoundManager>::reset();
    sm = SoundManager::Instance();
    frames(4);  // started, banks loaded
    ASSERT_TRUE(sm->isLoaded("se") && sm->isLoaded("bgm"));
    // Cleared again so that plays() reports only what the test itself starts.
    AudioSystem::instance().clear_records();
  }
  void TearDown() override {
    set_streaming_assets_folder(saved_streaming);
    std::filesystem::remove_all(streaming);
    EngineFixture::TearDown();
  }
  // (frame, clip) of every effect start.
  std::vector<std::pair<uint64_t, std::string>> plays() const {
    // Music starts are recorded as "play" too, so tests that use both see them in the same list.
    std::vector<std::pair<uint64_t, std::string>> out;
    for (auto& r : AudioSystem::instance().records())
      if (r.action == "play") out.push_back({r.frame, r.clip});
    return out;
  }
  SoundManager* sm = nullptr;
  std::filesystem::path streaming, saved_streaming;
};

TEST_F(SoundTest, EffectsStartOnePerFrameInOrderAndDuplicatesAreDropped) {
  sm->playSE("switch");
  sm->playSE("switch");  // same frame: already queued
  sm->playSE("get");
  sm->playSE("move");
  sm->playSE("no_such_clip");  // dropped when its turn comes
  frames(6);
  auto p = plays();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].second, "switch");
  EXPECT_EQ(p[1].second, "get");
  EXPECT_EQ(p[2].second, "move");
  EXPECT_EQ(p[1].first, p[0].first + 1);
  EXPECT_EQ(p[2].first, p[1].first + 1);
}

TEST_F(SoundTest, PlayingTheSameMusicAgainDoesNotRestart) {
  EXPECT_TRUE(sm->playBGM("semi_1"));
  // The lowered volume is a marker: the refused repeat must leave it at 0.5, while the change to
  // another piece puts it back to 1.
  sm->SetBGMClip(0.5f);
  EXPECT_FALSE(sm->playBGM("semi_1"));
  EXPECT_FLOAT_EQ(sm->bgmClipVol, 0.5f);
  EXPECT_EQ(plays().size(), 1u);
  EXPECT_TRUE(sm->playBGM("yuhi"));
  EXPECT_EQ(sm->lastBgm, "yuhi");
  EXPECT_FLOAT_EQ(sm->bgmClipVol, 1.f);
}

TEST_F(SoundTest, FadeOutIsLinearAndStopsTheChannel) {
  sm->playBGM("semi_1");
  frames(1);
  sm->stopFadeBGM(2);
  // One second into a two-second fade is half volume; the further 1.1 s pass its end, where the
  // clip is released as well.
  advance(1.0f);
  EXPECT_NEAR(sm->bgmSource->volume(), 0.5f, 0.03f);
  advance(1.1f);
  EXPECT_EQ(sm->bgmSource->clip, nullptr);
  EXPECT_FALSE(sm->bgmSource->is_playing());
  // A new music during a fade-out stops the fade and plays at full volume.
  sm->playBGM("semi_1");
  frames(1);
  sm->stopFadeBGM(2);
  // A quarter of the way through the fade, the volume is already below 1 when the next piece comes
  // in.
  advance(0.5f);
  sm->playBGM("yuhi");
  frames(2);
  EXPECT_FALSE(sm->IsFadeStopping);
  EXPECT_FLOAT_EQ(sm->bgmSource->volume(), 1.f);
}

TEST_F(SoundTest, SuspendTwiceResumeOnceAndQueuedEffectsWait) {
  sm->playBGM("semi_1");
  frames(1);
  sm->MuteOn();
  sm->MuteOn();  // only logs
  EXPECT_TRUE(logged("SoundManager.chudan?"));
  EXPECT_FALSE(sm->bgmSource->is_playing());
  sm->playSE("get");
  frames(3);
  EXPECT_TRUE(plays().empty() || plays().back().second != "get");
  // Taken before MuteOff, so a later frame number proves that the effect waited for the resume.
  const uint64_t resumed_at = engine::Time::frame_count();
  sm->MuteOff();
  frames(3);
  EXPECT_TRUE(sm->bgmSource->is_playing());
  auto p = plays();
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.back().second, "get");
  EXPECT_GT(p.back().first, resumed_at);
  EXPECT_TRUE(logged("SoundManager.復帰処理します"));
}

}  // namespace
