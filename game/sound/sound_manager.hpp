#pragma once
// The app's music and sound effects: one scene-surviving instance. Callers address sounds by clip
// name only; the manager loads the clips from the sound banks "bgm" and "se", keeps one looping
// music channel and 15 effect channels, starts at most one new effect per frame through a queue
// (a name is queued once), fades music in and out, and suspends and resumes everything for the
// menu's mute switch and around full-screen ads. Main thread only.
#include "engine/audio/audio.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/singleton.hpp"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace game {

struct SoundVolume {
  float vol = 1;
  bool mute = false;
  void Reset() {
    vol = 1;
    mute = false;
  }
};

class SoundManager : public engine::Component {
 public:
  MZ_SCRIPT(SoundManager, engine::Component);
  static SoundManager* Instance() { return engine::Singleton<SoundManager>::Instance(); }
  static constexpr int SE_CHANNEL_NUM = 15;

  SoundVolume volumeSE, volumeBGM;
  std::map<std::string, float> __normalizeDic;
  engine::AudioSource* bgmSource = nullptr;
  std::vector<engine::AudioSource*> seSources;
  std::deque<std::string> seRequestQueue;
  bool isAwaken = false;
  std::string lastBgm;
  std::vector<std::string> loadingAssetBundleList, loadedAssetBundleList;
  std::vector<std::shared_ptr<engine::AudioClip>> seClips, bgmClips;
  std::map<std::string, std::shared_ptr<engine::AudioClip>> seDic, bgmDic;
  double FadeInSeconds = 1, FadeOutSeconds = 1;
  bool IsFadePlaying = false, IsFadeStopping = false;
  double FadeDeltaTime = 0;
  int bgmIndex = 0, seIndex = 0;
  float bgmClipVol = 1;
  bool isPause = false;
  std::vector<engine::AudioSource*> pauseList;
  bool _fukkiAction = false;
  std::map<std::string, int> seDefaultLoopCount;

  void awake() override;
  void start() override;
  void update() override;

  void loadBGM(const std::string& assetBundleName);
  void loadSE(const std::string& assetBundleName);
  bool isLoaded(const std::string& assetBundleName) const;
  bool playBGM(const std::string& name);
  void playFadeBGM(const std::string& name, float fadeSec);
  void stopBGM();
  void stopFadeBGM(float fadeSec);
  void rePlayBGM();
  void SetBGMClip(float clip);
  void playSE(const std::string& name, int loopCount = 0);
  void stopSE(const std::string& name);
  void stopSEAll();
  void MuteOn();
  void MuteOff();
  void setDefaultVolumeSE(const std::string& seName, float volume);
  void setDefaultVolumeBGM(const std::string& bgmName, float volume);
  void setDefaultLoopCountSE(const std::string& seName, int loopCount);

  static void bind(engine::Binder<SoundManager>& b);

 private:
  engine::Routine StartBGM();
  engine::Routine loadingBank(std::string name, bool music);
  engine::Routine _playBGM(std::string name);
  void addClip(std::shared_ptr<engine::AudioClip> clip, bool music);
  void addNormalize(const std::string& name);
  void createNormalizeDic();
  void _play(const std::shared_ptr<engine::AudioClip>& clip);
  void __fukki();
  bool claimed_ = false;
};

// Per-clip default volumes: the place to tune them; this game sets none.
struct VolumePreset {
  static void init();
};


}  // namespace game
