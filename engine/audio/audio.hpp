#pragma once
// Audio: clips decoded from WAV (or anything SDL_mixer reads) and channels that play them.
// Two devices: the real one (SDL2_mixer) for a window, and a silent one for headless runs and
// tests that plays nothing but keeps time (a clip "plays" for its length on real time) and
// records every start, stop, pause and resume so tests can read what was played and when.
// Main thread only.
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace engine {

struct AudioClip {
  std::string name;
  double seconds = 0;         // length
  Mix_Chunk* chunk = nullptr;  // decoded samples on the real device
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
  // Opens the real device (silent=false) or the silent recording one. Falls back to silent,
  // with a log line, when no audio device can be opened.
  bool open(bool silent);
  void close();
  // Silent also once the real device is closed: nothing may call the mixer then.
  bool silent() const { return silent_; }
  bool is_open() const { return open_; }

  // Decodes a clip from file bytes; nullptr (logged with the name) when the bytes are no audio.
  std::shared_ptr<AudioClip> load_clip(const std::string& name, const std::string& bytes);

  const std::vector<AudioRecord>& records() const { return records_; }
  void clear_records() { records_.clear(); }
  void record(const AudioSource& s, const std::string& action);

  // Channels register themselves for a mixer channel each.
  int acquire_channel();
  void release_channel(int ch);

 private:
  bool open_ = false;
  bool silent_ = true;
  std::vector<bool> used_;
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
  void apply_volume();
  int channel_ = -1;
  float volume_ = 1;
  bool mute_ = false;
  bool playing_ = false;
  bool paused_ = false;
  double started_ = 0, paused_at_ = 0, paused_total_ = 0;
};

}  // namespace engine
