#include "engine/audio/audio.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstring>

namespace engine {

AudioClip::~AudioClip() {
  if (chunk) Mix_FreeChunk(chunk);
}

AudioSystem& AudioSystem::instance() {
  // Never destroyed: audio sources may still be released while the program's statics end.
  static AudioSystem* a = new AudioSystem;
  return *a;
}

bool AudioSystem::open(bool silent) {
  if (open_) return true;
  silent_ = true;
  if (!silent) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) {
      Mix_AllocateChannels(32);
      silent_ = false;
    } else {
      log::error("audio", "no audio device ({}); sound is silent", SDL_GetError());
    }
  }
  used_.assign(32, false);
  open_ = true;
  return !silent_ || silent;
}

void AudioSystem::close() {
  if (!open_) return;
  if (!silent_) {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
  }
  open_ = false;
  silent_ = true;
}

namespace {
// Length of a PCM WAV from its header, for the silent device.
double wav_seconds(const std::string& b) {
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return -1;
  size_t pos = 12;
  uint32_t byte_rate = 0;
  while (pos + 8 <= b.size()) {
    uint32_t len;
    std::memcpy(&len, b.data() + pos + 4, 4);
    if (b.compare(pos, 4, "fmt ") == 0 && pos + 20 <= b.size()) std::memcpy(&byte_rate, b.data() + pos + 16, 4);
    if (b.compare(pos, 4, "data") == 0) return byte_rate ? double(std::min<size_t>(len, b.size() - pos - 8)) / byte_rate : -1;
    pos += 8 + len + (len & 1);
  }
  return -1;
}
}  // namespace

std::shared_ptr<AudioClip> AudioSystem::load_clip(const std::string& name, const std::string& bytes) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->seconds = wav_seconds(bytes);
  if (!silent_ && open_) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    clip->chunk = Mix_LoadWAV_RW(rw, 1);
    if (!clip->chunk) {
      log::error("audio", "clip {} cannot be decoded: {}", name, Mix_GetError());
      return nullptr;
    }
    int freq = 0, channels = 0;
    Uint16 fmt = 0;
    Mix_QuerySpec(&freq, &fmt, &channels);
    if (freq && channels) clip->seconds = double(clip->chunk->alen) / (freq * channels * 2);
  } else if (clip->seconds < 0) {
    log::error("audio", "clip {} is not a PCM WAV file", name);
    return nullptr;
  }
  return clip;
}

void AudioSystem::record(const AudioSource& s, const std::string& action) {
  records_.push_back({Time::realtime(), Time::frame_count(), s.object() ? s.object()->name() : "",
                      s.clip ? s.clip->name : "", action, s.volume()});
}

int AudioSystem::acquire_channel() {
  for (size_t i = 0; i < used_.size(); ++i)
    if (!used_[i]) {
      used_[i] = true;
      return int(i);
    }
  used_.push_back(true);
  if (!silent_) Mix_AllocateChannels(int(used_.size()));
  return int(used_.size() - 1);
}

void AudioSystem::release_channel(int ch) {
  if (ch >= 0 && size_t(ch) < used_.size()) used_[ch] = false;
}

// ---------------------------------------------------------------- AudioSource
AudioSource::~AudioSource() {
  if (channel_ >= 0) {
    if (!AudioSystem::instance().silent()) Mix_HaltChannel(channel_);
    AudioSystem::instance().release_channel(channel_);
  }
}

void AudioSource::on_destroy() {
  if (playing_) stop();
}

void AudioSource::apply_volume() {
  auto& a = AudioSystem::instance();
  if (channel_ >= 0 && !a.silent()) Mix_Volume(channel_, mute_ ? 0 : int(std::clamp(volume_, 0.f, 1.f) * MIX_MAX_VOLUME));
}
void AudioSource::set_volume(float v) {
  if (v == volume_) return;
  volume_ = v;
  apply_volume();
}
void AudioSource::set_mute(bool m) {
  if (m == mute_) return;
  mute_ = m;
  apply_volume();
}

void AudioSource::play() {
  if (!clip) return;
  auto& a = AudioSystem::instance();
  if (!a.is_open()) a.open(true);
  if (channel_ < 0) channel_ = a.acquire_channel();
  playing_ = true;
  paused_ = false;
  started_ = Time::realtime();
  paused_total_ = 0;
  if (!a.silent() && clip->chunk) {
    Mix_HaltChannel(channel_);
    apply_volume();
    Mix_PlayChannel(channel_, clip->chunk, loop ? -1 : 0);
  }
  a.record(*this, "play");
}

void AudioSource::stop() {
  auto& a = AudioSystem::instance();
  if (!playing_ && !paused_) return;
  playing_ = paused_ = false;
  if (channel_ >= 0 && !a.silent()) Mix_HaltChannel(channel_);
  a.record(*this, "stop");
}

void AudioSource::pause() {
  if (!playing_ || paused_) return;
  paused_ = true;
  paused_at_ = Time::realtime();
  auto& a = AudioSystem::instance();
  if (channel_ >= 0 && !a.silent()) Mix_Pause(channel_);
  a.record(*this, "pause");
}

void AudioSource::unpause() {
  if (!paused_) return;
  paused_ = false;
  paused_total_ += Time::realtime() - paused_at_;
  auto& a = AudioSystem::instance();
  if (channel_ >= 0 && !a.silent()) Mix_Resume(channel_);
  a.record(*this, "resume");
}

bool AudioSource::is_playing() const {
  if (!playing_ || paused_ || !clip) return false;
  auto& a = AudioSystem::instance();
  if (!a.silent() && channel_ >= 0) return Mix_Playing(channel_) && !Mix_Paused(channel_);
  if (loop) return true;
  return Time::realtime() - started_ - paused_total_ < clip->seconds;
}

}  // namespace engine
