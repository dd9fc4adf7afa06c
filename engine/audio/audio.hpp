#pragma once
// Audio: clips from WAV bytes and channels that play them. Two devices: the real one (SDL2_mixer)
// for a window, and a silent one for headless runs and tests that plays nothing but keeps time (a
// clip "plays" for its length on real time) and records every start, stop, pause and resume so
// tests can read what was played and when.
// A clip keeps its encoded bytes. On the real device an effect is decoded the first time it
// plays and kept in a least-recently-used set with a byte budget; music (a streamed clip) is
// never decoded whole but played by the mixer's music stream, one at a time. The real device may
// be opened after sources have started on the silent one: what is playing then carries over.
// Main thread only.
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;
struct _Mix_Music;

namespace engine {

struct AudioClip {
  std::string name;
  double seconds = 0;          // length
  bool streamed = false;       // music: played from its bytes by the mixer's music stream
  std::shared_ptr<const std::string> bytes;  // the encoded clip
  Mix_Chunk* chunk = nullptr;  // decoded samples (effects on the real device, on first play)
  uint64_t last_used = 0;      // for the decoded set's eviction order
  ~AudioClip();
};

struct AudioRecord {
  double time;          // real time of the event
  uint64_t frame;
  std::string channel;  // name of the channel's object
  std::string clip;
  std::string action;   // "play", "stop", "pause", "resume"
  float volume;
};

class AudioSource;

class AudioSystem {
 public:
  static AudioSystem& instance();
  // The rate the game's clips are made at (tools/soundgen): the device runs at it, so clips are
  // neither resampled when decoded nor stored larger than they are.
  static constexpr int kClipRate = 32000;
  // Decoded effects kept at most (bytes of samples); the least recently played go first.
  static constexpr size_t kDecodedBudget = 3u << 20;

  // Opens the real device (silent=false) or the silent recording one. Falls back to silent,
  // with a log line, when no audio device can be opened. Opening the real device when the
  // silent one is open switches to it; sources that are playing go on on the real device.
  bool open(bool silent);
  void close();
  // Silent also once the real device is closed: nothing may call the mixer then.
  bool silent() const { return silent_; }
  bool is_open() const { return open_; }

  // A clip from file bytes (PCM WAV or Ogg Vorbis); nullptr (logged with the name) when the bytes are no audio.
  // Nothing is decoded yet. A streamed clip is music: played through the music stream.
  std::shared_ptr<AudioClip> load_clip(const std::string& name, std::string bytes,
                                       bool streamed = false);
  // The decoded samples of an effect on the real device, decoding it now if needed (null when
  // silent or undecodable, logged once).
  Mix_Chunk* decoded(AudioClip& clip);
  size_t decoded_bytes() const { return decoded_bytes_; }

  const std::vector<AudioRecord>& records() const { return records_; }
  void clear_records() { records_.clear(); }
  void record(const AudioSource& s, const std::string& action);

  // Channels register themselves for a mixer channel each.
  int acquire_channel(AudioSource* source);
  void release_channel(int ch, AudioSource* source);
  // The source whose clip the music stream plays (null: none).
  AudioSource* music_owner() const { return music_owner_; }

 private:
  friend class AudioSource;
  friend struct AudioClip;
  void forget(AudioClip* clip);
  void evict_decoded();
  bool clip_in_use(const AudioClip* clip) const;

  bool open_ = false;
  bool silent_ = true;
  std::vector<bool> used_;
  std::vector<AudioSource*> sources_;
  std::vector<AudioClip*> decoded_;
  size_t decoded_bytes_ = 0;
  uint64_t uses_ = 0;
  ::_Mix_Music* music_ = nullptr;
  AudioSource* music_owner_ = nullptr;
  std::vector<AudioRecord> records_;
};

// An audio channel on a scene object (like an audio source): one clip at a time.
class AudioSource : public Component {
 public:
  MZ_SCRIPT(AudioSource, engine::Component);
  ~AudioSource() override;
  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  void set_volume(float v);
  float volume() const { return volume_; }
  void set_mute(bool m);
  bool mute() const { return mute_; }

  void play();
  void stop();
  void pause();
  void unpause();
  bool is_playing() const;  // playing and not paused
  bool paused() const { return paused_; }
  void on_destroy() override;

 private:
  friend class AudioSystem;
  void apply_volume();
  void start_on_device();
  void stop_on_device();
  int channel_ = -1;
  float volume_ = 1;
  bool mute_ = false;
  bool playing_ = false;
  bool paused_ = false;
  double started_ = 0, paused_at_ = 0, paused_total_ = 0;
};

}  // namespace engine
