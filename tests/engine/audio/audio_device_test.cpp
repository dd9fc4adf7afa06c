// The real mixer path (the tests run SDL's dummy audio driver, which mixes without a sound card):
// effects decoded on first play and kept under a byte budget, music on the music stream, and
// sounds started on the silent device carried over when the real one opens.
#include "support/engine_fixture.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/bundle.hpp"

#include <SDL_mixer.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace engine;

namespace {

// A mono 16-bit PCM WAV at the clips' rate: a quiet tone, so that nothing is all zeros.
std::string wav(double seconds) {
  const uint32_t rate = AudioSystem::kClipRate, samples = uint32_t(rate * seconds);
  std::string b = "RIFF____WAVEfmt ";
  auto u32 = [&](uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
  u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
  b += "data";
  u32(samples * 2);
  for (uint32_t i = 0; i < samples; ++i) u16(uint16_t(int16_t(1000 * std::sin(i * 0.05))));
  uint32_t riff = uint32_t(b.size() - 8);
  std::memcpy(&b[4], &riff, 4);
  return b;
}

class AudioDevice : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // the mixer runs, nothing reaches a sound card
  }
  void TearDown() override {
    AudioSystem::instance().close();
    EngineFixture::TearDown();
  }
  AudioSource* source(const std::string& name) {
    Object* o = SceneManager::instance().create_root(name);
    return o->add_component<AudioSource>();
  }
};

TEST_F(AudioDevice, SoundsStartedSilentlyGoOnWhenTheDeviceOpensAndEffectsDecodeOnFirstPlay) {
  auto& audio = AudioSystem::instance();
  audio.close();
  ASSERT_TRUE(audio.open(true));
  auto music = audio.load_clip("semi_1", wav(2), true);
  auto effect = audio.load_clip("get", wav(0.5));
  ASSERT_TRUE(music && effect);
  EXPECT_NEAR(music->seconds, 2, 1e-3);
  EXPECT_EQ(audio.decoded_bytes(), 0u);  // loading decodes nothing

  AudioSource* bgm = source("bgm");
  bgm->clip = music;
  bgm->loop = true;
  bgm->play();
  ASSERT_TRUE(bgm->is_playing());

  if (!audio.open(false) || audio.silent()) GTEST_SKIP() << "no audio driver here, not even SDL's dummy one";
  // The music goes on, now on the mixer's music stream, and was never decoded whole.
  EXPECT_EQ(audio.music_owner(), bgm);
  EXPECT_TRUE(Mix_PlayingMusic());
  EXPECT_TRUE(bgm->is_playing());
  EXPECT_EQ(audio.decoded_bytes(), 0u);

  AudioSource* se = source("se");
  se->clip = effect;
  se->play();
  EXPECT_TRUE(se->is_playing());
  // Stereo 16-bit at the clips' own rate: twice the mono bytes, nothing resampled.
  EXPECT_EQ(audio.decoded_bytes(), size_t(AudioSystem::kClipRate * 0.5) * 4);

  bgm->pause();
  EXPECT_TRUE(Mix_PausedMusic());
  bgm->unpause();
  EXPECT_FALSE(Mix_PausedMusic());
  bgm->stop();
  EXPECT_FALSE(Mix_PlayingMusic());
  EXPECT_EQ(audio.music_owner(), nullptr);
}

TEST_F(AudioDevice, DecodedEffectsStayUnderTheBudgetButNotWhileTheySound) {
  auto& audio = AudioSystem::instance();
  audio.close();
  if (!audio.open(false) || audio.silent()) GTEST_SKIP() << "no audio driver here, not even SDL's dummy one";
  // Each effect decodes to a quarter of the budget: five of them are over it.
  const double seconds = double(AudioSystem::kDecodedBudget / 4) / (AudioSystem::kClipRate * 4);
  std::vector<std::shared_ptr<AudioClip>> clips;
  std::vector<AudioSource*> sources;
  for (int i = 0; i < 5; ++i) {
    clips.push_back(audio.load_clip("e" + std::to_string(i), wav(seconds)));
    sources.push_back(source("s" + std::to_string(i)));
    sources.back()->clip = clips.back();
  }
  for (int i = 0; i < 4; ++i) {
    sources[i]->play();
    sources[i]->stop();
  }
  EXPECT_LE(audio.decoded_bytes(), AudioSystem::kDecodedBudget);
  sources[4]->play();  // over the budget: the least recently played goes, not the one sounding
  EXPECT_LE(audio.decoded_bytes(), AudioSystem::kDecodedBudget);
  EXPECT_EQ(clips[0]->chunk, nullptr);
  EXPECT_NE(clips[4]->chunk, nullptr);
  EXPECT_TRUE(sources[4]->is_playing());
  sources[0]->play();  // decoded again when it plays again
  EXPECT_NE(clips[0]->chunk, nullptr);
  EXPECT_TRUE(sources[0]->is_playing());
}

}  // namespace

namespace {
// The built banks hold Ogg Vorbis: each clip's length is read without decoding, every effect
// decodes on the real device to that many samples, and music plays from the stream.
TEST_F(AudioDevice, TheBanksOggVorbisClipsHaveTheirLengthsDecodeAndPlay) {
  auto& audio = AudioSystem::instance();
  audio.close();
  ASSERT_TRUE(audio.open(false));
  if (audio.silent()) GTEST_SKIP() << "no mixer";
  for (const char* bank : {"se", "bgm"}) {
    SCOPED_TRACE(bank);
    auto b = Bundle::open_named(bank);
    ASSERT_TRUE(b) << "build the sound_banks target";
    const bool music = std::string(bank) == "bgm";
    for (const std::string& name : b->asset_names()) {
      SCOPED_TRACE(name);
      auto bytes = b->bytes(name);
      ASSERT_TRUE(bytes && bytes->compare(0, 4, "OggS") == 0);
      auto clip = audio.load_clip(name, std::move(*bytes), music);
      ASSERT_TRUE(clip);
      EXPECT_GT(clip->seconds, 0.05);
      if (music) {
        EXPECT_GT(clip->seconds, 20);
        continue;
      }
      Mix_Chunk* chunk = audio.decoded(*clip);
      ASSERT_TRUE(chunk) << Mix_GetError();
      EXPECT_NEAR(chunk->alen / 4.0 / AudioSystem::kClipRate, clip->seconds, 0.01);  // stereo, 16-bit
    }
  }
  AudioSource* bgm = source("bgm");
  auto b = Bundle::open_named("bgm");
  ASSERT_TRUE(b && !b->asset_names().empty());
  const std::string first = b->asset_names().front();
  bgm->clip = audio.load_clip(first, *b->bytes(first), true);
  bgm->loop = true;
  bgm->play();
  EXPECT_EQ(audio.music_owner(), bgm);
  EXPECT_TRUE(Mix_PlayingMusic());
}
}  // namespace
