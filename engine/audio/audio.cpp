/*
 * Plays clips through SDL_mixer, either as decoded chunks on numbered channels or as the single
 * music stream, and follows them by the clock while no device is open. AudioSystem holds the
 * shared state: the channel table, the registered sources, the decoded chunks with their byte
 * count, and the owner of the music stream. A source's play() opens the system silently if needed,
 * takes a channel, notes the start time and then starts the device side. A later open(false) moves
 * whatever is still sounding onto the real device. Device calls go through one table of function
 * pointers, which load_mixer() fills in.
 */
#include "engine/audio/audio.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace engine {
namespace {

// SDL_mixer, and the two dozen decoder and sound-server libraries under it (FluidSynth, GLib,
// PulseAudio, JACK, libsndfile...), is loaded when the sound device opens, after the first frame
// is on the screen, not with the program. Until then, and when it cannot be loaded, every entry
// is a harmless stand-in (nothing plays, nothing decodes).
struct Mixer {
  int (*OpenAudio)(int, Uint16, int, int) = [](int, Uint16, int, int) { return -1; };
  int (*Init)(int) = [](int) { return 0; };
  void (*CloseAudio)() = [] {};
  int (*AllocateChannels)(int) = [](int n) { return n; };
  // Closes the source when asked to, as the real loader does, so callers hand over the SDL_RWops
  // the same way in both cases.
  Mix_Chunk* (*LoadWAV_RW)(SDL_RWops*, int) = [](SDL_RWops* rw, int free_src) -> Mix_Chunk* {
    if (rw && free_src) SDL_RWclose(rw);
    return nullptr;
  };
  Mix_Music* (*LoadMUS_RW)(SDL_RWops*, int) = [](SDL_RWops* rw, int free_src) -> Mix_Music* {
    if (rw && free_src) SDL_RWclose(rw);
    return nullptr;
  };
  void (*FreeChunk)(Mix_Chunk*) = [](Mix_Chunk*) {};
  void (*FreeMusic)(Mix_Music*) = [](Mix_Music*) {};
  int (*PlayChannelTimed)(int, Mix_Chunk*, int, int) = [](int, Mix_Chunk*, int, int) { return -1; };
  int (*PlayMusic)(Mix_Music*, int) = [](Mix_Music*, int) { return -1; };
  int (*HaltChannel)(int) = [](int) { return 0; };
  int (*HaltMusic)() = [] { return 0; };
  void (*Pause)(int) = [](int) {};
  void (*PauseMusic)() = [] {};
  void (*Resume)(int) = [](int) {};
  void (*ResumeMusic)() = [] {};
  int (*Paused)(int) = [](int) { return 0; };
  int (*PausedMusic)() = [] { return 0; };
  int (*Playing)(int) = [](int) { return 0; };
  int (*PlayingMusic)() = [] { return 0; };
  int (*Volume)(int, int) = [](int, int) { return 0; };
  int (*VolumeMusic)(int) = [](int) { return 0; };
};

Mixer& mixer() {
  static Mixer m;
  return m;
}

// Loads SDL_mixer once; false with the reason when it cannot be had.
bool load_mixer(std::string& why) {
  // The static initialiser runs once and keeps its result: an empty string means success. A failed
  // load is therefore not tried again, and later calls return the same reason.
  static std::string error = [] {
    // RTLD_NOW makes unresolved symbols fail here instead of at some later call. The handle is
    // kept open because the table filled below points into the library.
    void* h = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      const char* e = dlerror();
      return std::string("SDL_mixer cannot be loaded: ") + (e ? e : "not found");
    }
    Mixer m;
    std::string missing;
    // Casts each symbol to the type of the field it fills. Only the first missing name is kept,
    // and that is enough to reject the whole table.
    auto bind = [&](auto& f, const char* name) {
      if (void* sym = dlsym(h, name)) f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(sym);
      else if (missing.empty()) missing = std::string("SDL_mixer has no ") + name;
    };
    bind(m.OpenAudio, "Mix_OpenAudio");
    bind(m.Init, "Mix_Init");
    bind(m.CloseAudio, "Mix_CloseAudio");
    bind(m.AllocateChannels, "Mix_AllocateChannels");
    bind(m.LoadWAV_RW, "Mix_LoadWAV_RW");
    bind(m.LoadMUS_RW, "Mix_LoadMUS_RW");
    bind(m.FreeChunk, "Mix_FreeChunk");
    bind(m.FreeMusic, "Mix_FreeMusic");
    bind(m.PlayChannelTimed, "Mix_PlayChannelTimed");
    bind(m.PlayMusic, "Mix_PlayMusic");
    bind(m.HaltChannel, "Mix_HaltChannel");
    bind(m.HaltMusic, "Mix_HaltMusic");
    bind(m.Pause, "Mix_Pause");
    bind(m.PauseMusic, "Mix_PauseMusic");
    bind(m.Resume, "Mix_Resume");
    bind(m.ResumeMusic, "Mix_ResumeMusic");
    bind(m.Paused, "Mix_Paused");
    bind(m.PausedMusic, "Mix_PausedMusic");
    bind(m.Playing, "Mix_Playing");
    bind(m.PlayingMusic, "Mix_PlayingMusic");
    bind(m.Volume, "Mix_Volume");
    bind(m.VolumeMusic, "Mix_VolumeMusic");
    if (missing.empty()) mixer() = m;  // all or nothing: never half real, half stand-in
    return missing;
  }();
  why = error;
  return error.empty();
}

}  // namespace

// forget() has to run before the chunk is freed: it reads the chunk's size to correct the byte
// count, and it removes the raw pointer to this clip from the decoded list.
AudioClip::~AudioClip() {
  if (chunk) {
    AudioSystem::instance().forget(this);
    mixer().FreeChunk(chunk);
  }
}

AudioSystem& AudioSystem::instance() {
  // Never destroyed: audio sources may still be released while the program's statics end.
  static AudioSystem* a = new AudioSystem;
  return *a;
}

// Opening again does nothing unless it would turn a silent system into a real one. The result is
// true when the caller got what it asked for; after a device failure it is false, yet the system
// is open and runs silently.
bool AudioSystem::open(bool silent) {
  if (open_ && (silent || !silent_)) return true;
  const bool was_open = open_;
  std::vector<AudioSource*> sounding;
  // Collected before silent_ changes, because is_playing() goes by the clock in silent mode and
  // would ask the mixer afterwards.
  for (AudioSource* s : sources_)
    if (s->is_playing() || s->paused_) sounding.push_back(s);
  silent_ = true;
  if (!silent) {
    // Stereo at the clips' own rate: nothing is resampled, and a decoded effect takes twice its
    // mono bytes instead of the 2.76 times a 44.1 kHz device would make of it.
    std::string why;
    if (!load_mixer(why)) {
      log::error("audio", "no audio device ({}); sound is silent", why);
    } else if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && mixer().OpenAudio(kClipRate, AUDIO_S16SYS, 2, 1024) == 0) {
      mixer().Init(MIX_INIT_OGG);  // the banks hold Ogg Vorbis clips
      silent_ = false;
    } else {
      log::error("audio", "no audio device ({}); sound is silent", SDL_GetError());
    }
  }
  // A system already open silently keeps its table, since sources hold channel numbers from it.
  // The mixer is then given as many channels as the table has.
  if (!was_open) used_.assign(32, false);
  if (!silent_) mixer().AllocateChannels(int(used_.size()));
  open_ = true;
  // Whatever is still sounding on the silent device goes on here.
  if (!silent_)
    for (AudioSource* s : sounding) {
        s->start_on_device();
        // A paused source is started and paused at once, so that a later unpause() has something
        // on the device to resume.
        if (s->paused_) {
          if (s->clip && s->clip->streamed) mixer().PauseMusic();
          else if (s->channel_ >= 0) mixer().Pause(s->channel_);
        }
      }
  return !silent_ || silent;
}

// Channels and music are stopped and the music freed while the device is still open. With silent_
// set again, later source calls leave the mixer alone.
void AudioSystem::close() {
  if (!open_) return;
  if (!silent_) {
    mixer().HaltChannel(-1);
    mixer().HaltMusic();
    if (music_) mixer().FreeMusic(music_);
    music_ = nullptr;
    music_owner_ = nullptr;
    mixer().CloseAudio();
  }
  open_ = false;
  silent_ = true;
}

namespace {
// Length of a PCM WAV from its header.
double wav_seconds(const std::string& b) {
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return -1;
  size_t pos = 12;
  uint32_t byte_rate = 0;
  // Walks the chunks, each an 8-byte header plus its data, padded to an even length. With 88200
  // bytes per second in "fmt " and 176400 bytes in "data", the result is 2 s. The data length is
  // cut to the bytes present, and a "data" chunk met before any byte rate gives -1.
  while (pos + 8 <= b.size()) {
    uint32_t len;
    std::memcpy(&len, b.data() + pos + 4, 4);
    if (b.compare(pos, 4, "fmt ") == 0 && pos + 20 <= b.size()) std::memcpy(&byte_rate, b.data() + pos + 16, 4);
    if (b.compare(pos, 4, "data") == 0) return byte_rate ? double(std::min<size_t>(len, b.size() - pos - 8)) / byte_rate : -1;
    pos += 8 + len + (len & 1);
  }
  return -1;
}
// The length of an Ogg Vorbis stream: the last page's sample position over the rate in the
// identification header; -1 when the bytes are not one.
double vorbis_seconds(const std::string& b) {
  // First page: 27 header bytes, the segment table, then the packet "\x01vorbis", version (4 bytes),
  // channels (1), rate (4).
  if (b.size() < 28 || b.compare(0, 4, "OggS") != 0) return -1;
  const size_t segments = uint8_t(b[26]);
  // With one segment the packet starts at byte 28 and its rate is at byte 40, after 7 + 4 + 1
  // bytes.
  const size_t id = 27 + segments;
  if (b.size() < id + 16 || b.compare(id, 7, "\x01vorbis") != 0) return -1;
  uint32_t rate;
  std::memcpy(&rate, b.data() + id + 12, 4);
  const size_t last = b.rfind("OggS");
  if (!rate || last == std::string::npos || last + 14 > b.size() || b[last + 4] != 0) return -1;
  int64_t granule;
  std::memcpy(&granule, b.data() + last + 6, 8);
  // A last position of 96000 at 48000 Hz gives 2 s. A negative position marks a page on which no
  // packet ends, so it yields no length.
  return granule >= 0 ? double(granule) / rate : -1;
}
}  // namespace

// Only measures the clip and keeps its encoded bytes; decoding waits for the first play on a real
// device. A clip whose length can't be found is refused with null, since silent playback depends
// on the length.
std::shared_ptr<AudioClip> AudioSystem::load_clip(const std::string& name, std::string bytes,
                                                  bool streamed) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->seconds = bytes.compare(0, 4, "OggS") == 0 ? vorbis_seconds(bytes) : wav_seconds(bytes);
  clip->streamed = streamed;
  if (clip->seconds < 0) {
    log::error("audio", "clip {} is neither a PCM WAV nor an Ogg Vorbis file", name);
    return nullptr;
  }
  clip->bytes = std::make_shared<const std::string>(std::move(bytes));
  return clip;
}

// Returns the cached chunk or decodes it now, and null in silent mode. Every request renews the
// clip's use stamp, which eviction goes by.
Mix_Chunk* AudioSystem::decoded(AudioClip& clip) {
  if (silent_ || !open_ || !clip.bytes) return nullptr;
  clip.last_used = ++uses_;
  if (clip.chunk) return clip.chunk;
  // SDL reads straight from the clip's bytes without copying them; the 1 below has the loader
  // close this SDL_RWops.
  SDL_RWops* rw = SDL_RWFromConstMem(clip.bytes->data(), int(clip.bytes->size()));
  clip.chunk = mixer().LoadWAV_RW(rw, 1);
  if (!clip.chunk) {
    log::error("audio", "clip {} cannot be decoded: {}", clip.name, Mix_GetError());
    clip.bytes.reset();  // reported once; the clip stays silent
    return nullptr;
  }
  decoded_.push_back(&clip);
  decoded_bytes_ += clip.chunk->alen;
  evict_decoded();
  return clip.chunk;
}

// A paused channel counts as in use too: freeing its chunk would leave nothing to resume.
bool AudioSystem::clip_in_use(const AudioClip* clip) const {
  for (const AudioSource* s : sources_)
    if (s->clip.get() == clip && s->channel_ >= 0 && (mixer().Playing(s->channel_) || mixer().Paused(s->channel_)))
      return true;
  return false;
}

// Frees the least recently used chunks until the total fits the budget, passing over those still
// on a channel. The encoded bytes stay, so an evicted clip is decoded again when next played.
void AudioSystem::evict_decoded() {
  while (decoded_bytes_ > kDecodedBudget) {
    AudioClip* oldest = nullptr;
    for (AudioClip* c : decoded_)
      if (!clip_in_use(c) && (!oldest || c->last_used < oldest->last_used)) oldest = c;
    if (!oldest) return;  // everything decoded is sounding right now
    Mix_Chunk* chunk = oldest->chunk;
    // forget() needs oldest->chunk still set to subtract its size, so the pointer is cleared only
    // afterwards.
    forget(oldest);
    oldest->chunk = nullptr;
    mixer().FreeChunk(chunk);
  }
}

// Takes the clip out of the accounting without freeing anything. A clip that isn't listed is left
// alone, so its size can't be subtracted twice.
void AudioSystem::forget(AudioClip* clip) {
  if (!clip->chunk) return;
  auto it = std::find(decoded_.begin(), decoded_.end(), clip);
  if (it == decoded_.end()) return;
  decoded_.erase(it);
  decoded_bytes_ -= clip->chunk->alen;
}

// Called in silent mode as well, so the record of plays and stops doesn't depend on a sound
// device.
void AudioSystem::record(const AudioSource& s, const std::string& action) {
  records_.push_back({Time::realtime(), Time::frame_count(), s.object() ? s.object()->name() : "",
                      s.clip ? s.clip->name : "", action, s.volume()});
}

// Registers the source, which is how open() and clip_in_use() find it, and gives it the lowest
// free channel. When all 32 initial ones are taken, the next source gets channel 32 and the mixer
// is grown to 33.
int AudioSystem::acquire_channel(AudioSource* source) {
  sources_.push_back(source);
  for (size_t i = 0; i < used_.size(); ++i)
    if (!used_[i]) {
      used_[i] = true;
      return int(i);
    }
  used_.push_back(true);
  if (!silent_) mixer().AllocateChannels(int(used_.size()));
  return int(used_.size() - 1);
}

void AudioSystem::release_channel(int ch, AudioSource* source) {
  std::erase(sources_, source);
  if (ch >= 0 && size_t(ch) < used_.size()) used_[ch] = false;
}

// ---------------------------------------------------------------- AudioSource
AudioSource::~AudioSource() {
  auto& a = AudioSystem::instance();
  if (a.music_owner_ == this) stop_on_device();
  if (channel_ >= 0) {
    if (!a.silent()) mixer().HaltChannel(channel_);
    a.release_channel(channel_, this);
  }
}

void AudioSource::on_destroy() {
  if (playing_) stop();
}

void AudioSource::apply_volume() {
  auto& a = AudioSystem::instance();
  if (a.silent()) return;
  // Scales to SDL_mixer's 0..128 and drops the fraction: 0.5 gives 64, and anything above 1 gives
  // 128. Muting sends 0 but keeps volume_ for later.
  const int v = mute_ ? 0 : int(std::clamp(volume_, 0.f, 1.f) * MIX_MAX_VOLUME);
  if (a.music_owner_ == this) mixer().VolumeMusic(v);
  else if (channel_ >= 0) mixer().Volume(channel_, v);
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

// Brings up only the device side; the playing and paused flags and the times belong to the
// callers. Without a device or a clip it does nothing.
void AudioSource::start_on_device() {
  auto& a = AudioSystem::instance();
  if (a.silent() || !clip) return;
  if (clip->streamed) {
    // One music stream: a new music takes it over.
    if (a.music_owner_ && a.music_owner_ != this) a.music_owner_->stop_on_device();
    // Also covers a source restarting its own music: the old stream is halted and freed before a
    // new one is loaded.
    mixer().HaltMusic();
    if (a.music_) mixer().FreeMusic(a.music_);
    a.music_ = nullptr;
    a.music_owner_ = nullptr;
    if (!clip->bytes) return;
    // The clip's bytes outlive the stream: the clip is held while this source plays it.
    a.music_ = mixer().LoadMUS_RW(SDL_RWFromConstMem(clip->bytes->data(), int(clip->bytes->size())), 1);
    if (!a.music_) {
      log::error("audio", "music {} cannot be streamed: {}", clip->name, Mix_GetError());
      return;
    }
    // Ownership is set before apply_volume(), which uses it to choose between the music volume and
    // the channel volume.
    a.music_owner_ = this;
    apply_volume();
    // The two play calls count differently: for music 1 means once, for a channel 0 means no
    // repeats. In both, -1 loops endlessly.
    mixer().PlayMusic(a.music_, loop ? -1 : 1);
    return;
  }
  if (Mix_Chunk* chunk = a.decoded(*clip)) {
    mixer().HaltChannel(channel_);
    apply_volume();
    mixer().PlayChannelTimed(channel_, chunk, loop ? -1 : 0, -1);
  }
}

// Leaves playing_ as it is, so a source that loses the music stream to another still has it set;
// is_playing() then answers false because the owner has changed.
void AudioSource::stop_on_device() {
  auto& a = AudioSystem::instance();
  if (a.silent()) return;
  if (a.music_owner_ == this) {
    mixer().HaltMusic();
    if (a.music_) mixer().FreeMusic(a.music_);
    a.music_ = nullptr;
    a.music_owner_ = nullptr;
  }
  if (channel_ >= 0) mixer().HaltChannel(channel_);
}

void AudioSource::play() {
  if (!clip) return;
  auto& a = AudioSystem::instance();
  // Must come before taking a channel, because opening resets the channel table.
  if (!a.is_open()) a.open(true);
  if (channel_ < 0) channel_ = a.acquire_channel(this);
  // When this source moves from a streamed clip to a decoded one, its old music would otherwise
  // play on and also receive the volume meant for the channel.
  if (a.music_owner_ == this && !clip->streamed) stop_on_device();
  playing_ = true;
  paused_ = false;
  started_ = Time::realtime();
  paused_total_ = 0;
  start_on_device();
  a.record(*this, "play");
}

void AudioSource::stop() {
  auto& a = AudioSystem::instance();
  // playing_ stays set when a clip runs out by itself, so stopping after that still records a
  // "stop".
  if (!playing_ && !paused_) return;
  playing_ = paused_ = false;
  stop_on_device();
  a.record(*this, "stop");
}

void AudioSource::pause() {
  if (!playing_ || paused_) return;
  paused_ = true;
  paused_at_ = Time::realtime();
  auto& a = AudioSystem::instance();
  if (!a.silent()) {
    if (a.music_owner_ == this) mixer().PauseMusic();
    else if (channel_ >= 0) mixer().Pause(channel_);
  }
  a.record(*this, "pause");
}

void AudioSource::unpause() {
  if (!paused_) return;
  paused_ = false;
  // Adds up all pauses since play(), so that the silent clock can leave them out.
  paused_total_ += Time::realtime() - paused_at_;
  auto& a = AudioSystem::instance();
  if (!a.silent()) {
    if (a.music_owner_ == this) mixer().ResumeMusic();
    else if (channel_ >= 0) mixer().Resume(channel_);
  }
  a.record(*this, "resume");
}

// With a device the mixer's own state decides; in silent mode the elapsed time does.
bool AudioSource::is_playing() const {
  if (!playing_ || paused_ || !clip) return false;
  auto& a = AudioSystem::instance();
  if (!a.silent()) {
    if (clip->streamed) return a.music_owner_ == this && mixer().PlayingMusic() && !mixer().PausedMusic();
    if (channel_ >= 0) return mixer().Playing(channel_) && !mixer().Paused(channel_);
  }
  if (loop) return true;
  // Started at 10 s and paused from 12 to 15 s, a clip has played 17 - 10 - 3 = 4 s at time 17, so
  // one of 5 s is still playing.
  return Time::realtime() - started_ - paused_total_ < clip->seconds;
}

}  // namespace engine
