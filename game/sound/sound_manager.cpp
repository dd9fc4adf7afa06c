/*
 * Plays music and effects from clips that arrive over several frames. awake claims the single
 * instance and builds its channels, and start applies the saved mute setting and begins loading
 * the banks, whose clips land in bgmDic and seDic. Play calls mostly change shared state: effects
 * wait in seRequestQueue, fades are flags plus a timer, and update turns both into channel calls
 * and volumes. Music asked for too early waits in a routine until its clip exists. MuteOn gathers
 * the paused channels in pauseList, and the update after MuteOff resumes them.
 */
#include "game/sound/sound_manager.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/bundle.hpp"
#include "engine/platform/prefs.hpp"

#include <algorithm>

namespace game {

namespace {
constexpr const char* kCh = "audio";
}

void VolumePreset::init() {
  // Touches the manager so that it exists; this game tunes no clip.
  (void)SoundManager::Instance();
}

// A second instance leaves here with claimed_ false and bgmSource null; start and update test
// claimed_ for that reason, and isAwaken stays false so that the other methods' guards hold too.
void SoundManager::awake() {
  if (!engine::Singleton<SoundManager>::claim(this)) return;
  claimed_ = true;
  auto& audio = engine::AudioSystem::instance();
  if (!audio.is_open()) audio.open(true);
  bgmSource = obj().add_component<engine::AudioSource>();
  bgmSource->loop = true;
  seSources.clear();
  for (int i = 0; i < SE_CHANNEL_NUM; ++i) seSources.push_back(obj().add_component<engine::AudioSource>());
  __normalizeDic.clear();
}

void SoundManager::start() {
  if (!claimed_) return;
  isAwaken = true;
  VolumePreset::init();
  // A player who muted the game in the menu stays muted after a restart, from the first sound on.
  if (engine::Prefs::instance().get_string("MUTESETTING", "OFF") == "ON") MuteOn();
  start_routine(StartBGM(), "StartBGM");
}

engine::Routine SoundManager::StartBGM() {
  loadBGM("bgm");
  loadSE("se");
  co_await engine::next_frame();
  co_await engine::next_frame();
}

// A name in either list is ignored, so repeated calls load a bank once. A bank that failed to open
// is in neither list and may be asked for again. Music and effects share the lists, so one name
// cannot be loaded as both.
void SoundManager::loadBGM(const std::string& name) {
  auto in = [&](const std::vector<std::string>& l) { return std::find(l.begin(), l.end(), name) != l.end(); };
  if (in(loadingAssetBundleList) || in(loadedAssetBundleList)) return;
  loadingAssetBundleList.push_back(name);
  start_routine(loadingBank(name, true), "loadingBGM");
}

void SoundManager::loadSE(const std::string& name) {
  auto in = [&](const std::vector<std::string>& l) { return std::find(l.begin(), l.end(), name) != l.end(); };
  if (in(loadingAssetBundleList) || in(loadedAssetBundleList)) return;
  loadingAssetBundleList.push_back(name);
  start_routine(loadingBank(name, false), "loadingSE");
}

bool SoundManager::isLoaded(const std::string& name) const {
  return std::find(loadedAssetBundleList.begin(), loadedAssetBundleList.end(), name) != loadedAssetBundleList.end();
}

// Takes the name by value because the routine outlives the caller's string.
engine::Routine SoundManager::loadingBank(std::string name, bool music) {
  // The bank is read in a later frame so that start-up does not wait for it.
  co_await engine::next_frame();
  auto bundle = engine::Bundle::open_named(name);
  std::erase(loadingAssetBundleList, name);
  if (!bundle) co_return;  // reported by the bundle reader; requests for its clips are dropped
  for (auto& asset : bundle->asset_names()) {
    auto bytes = bundle->bytes(asset);
    if (!bytes) continue;
    // Nothing is decoded here: effects are decoded when they first play, music is streamed.
    if (auto clip = engine::AudioSystem::instance().load_clip(asset, std::move(*bytes), music)) addClip(std::move(clip), music);
  }
  // Entered after the clips, so isLoaded turns true when the bank's clips can already be looked
  // up.
  loadedAssetBundleList.push_back(name);
  engine::log::info(kCh, "sound bank {} loaded", name);
}

// Keeps an existing entry, so a volume set through setDefaultVolumeSE or setDefaultVolumeBGM
// before the bank arrived is not reset to 1.
void SoundManager::addNormalize(const std::string& name) {
  if (__normalizeDic.count(name)) {
    engine::log::info(kCh, "{}追加済み", name);
    return;
  }
  __normalizeDic[name] = 1.f;
}

void SoundManager::addClip(std::shared_ptr<engine::AudioClip> clip, bool music) {
  const std::string name = clip->name;
  if (music) {
    bgmClips.push_back(clip);
    // The first clip of a name stays the one that plays; a later namesake only joins the list.
    if (!bgmDic.count(name)) bgmDic[name] = clip;
    addNormalize(name);
    ++bgmIndex;
  } else {
    seClips.push_back(clip);
    seDefaultLoopCount[name] = 1;
    if (!seDic.count(name)) seDic[name] = clip;
    addNormalize(name);
    ++seIndex;
  }
}

// Puts the known clips back to volume 1, dropping volumes set at run time, and then lets the
// preset apply its own.
void SoundManager::createNormalizeDic() {
  __normalizeDic.clear();
  for (auto& c : seClips) __normalizeDic.emplace(c->name, 1.f);
  for (auto& c : bgmClips) __normalizeDic.emplace(c->name, 1.f);
  VolumePreset::init();
}

void SoundManager::update() {
  if (!claimed_) return;
  // Unscaled time keeps fades running when the game's time scale is changed or zero.
  const double dt = engine::Time::unscaled_delta_time();
  bgmSource->set_mute(volumeBGM.mute);
  if (bgmSource->clip) {
    auto it = __normalizeDic.find(bgmSource->clip->name);
    if (it == __normalizeDic.end()) {
      // No volume is set in this frame; the rebuilt table serves the next one.
      createNormalizeDic();
    } else {
      const float n = it->second;
      if (IsFadePlaying) {
        FadeDeltaTime += dt;
        if (FadeDeltaTime >= FadeInSeconds) {
          FadeDeltaTime = FadeInSeconds;
          IsFadePlaying = false;
        }
        // The volume rises in a straight line: 0.5 s into a 2 s fade with vol 1 and n 1 gives
        // 0.25. A length of zero counts as finished and yields the full volume.
        bgmSource->set_volume(float(volumeBGM.vol * n * (FadeInSeconds > 0 ? FadeDeltaTime / FadeInSeconds : 1)));
      } else if (IsFadeStopping) {
        FadeDeltaTime += dt;
        // A zero or negative length ends here on the first update, so the division below is not
        // reached with zero.
        if (FadeDeltaTime >= FadeOutSeconds) {
          FadeDeltaTime = FadeOutSeconds;
          IsFadeStopping = false;
          stopBGM();
        } else {
          bgmSource->set_volume(float(volumeBGM.vol * n * (1 - FadeDeltaTime / FadeOutSeconds)));
        }
      } else {
        bgmSource->set_volume(volumeBGM.vol * n * bgmClipVol);
      }
    }
  }
  // Volumes are set again every frame, so a change to volumeSE reaches effects that are already
  // sounding. A clip without a table entry is silent.
  for (auto* s : seSources) {
    s->set_mute(volumeSE.mute);
    if (s->clip && !isPause) {
      auto it = __normalizeDic.find(s->clip->name);
      s->set_volume((it == __normalizeDic.end() ? 0.f : it->second) * volumeSE.vol);
    }
  }
  // Takes one request a frame. The queue stands still while muted, and a name whose clip is not
  // loaded is discarded when its turn comes.
  if (!seRequestQueue.empty() && !isPause) {
    std::string name = seRequestQueue.front();
    seRequestQueue.pop_front();
    auto it = seDic.find(name);
    if (it != seDic.end()) _play(it->second);
  }
  if (_fukkiAction) {
    _fukkiAction = false;
    __fukki();
  }
}

// True means that the music started or is waiting for its clip; false means that nothing changed,
// as with an empty name or the clip already in the channel.
bool SoundManager::playBGM(const std::string& name) {
  if (name.empty()) return false;
  if (!isAwaken || !bgmDic.count(name)) {
    start_routine(_playBGM(name), "_playBGM");
    return true;
  }
  auto clip = bgmDic[name];
  if (!clip || bgmSource->clip == clip) return false;
  // Ends a running fade-out, which would otherwise go on in update and stop the new music.
  if (IsFadeStopping) {
    IsFadeStopping = false;
    FadeDeltaTime = FadeOutSeconds;
  }
  if (bgmSource->clip) bgmSource->stop();
  lastBgm = name;
  bgmSource->clip = clip;
  bgmSource->loop = true;
  bgmSource->play();
  // Music chosen while muted is started and paused at once, and its place in pauseList makes the
  // resume set it going.
  if (isPause) {
    pauseList.push_back(bgmSource);
    bgmSource->pause();
  }
  bgmClipVol = 1;
  return true;
}

// Checks once a frame until the manager has started and the clip is known. stopBGM does not cancel
// this wait.
engine::Routine SoundManager::_playBGM(std::string name) {
  while (!isAwaken || !bgmDic.count(name)) {
    engine::log::info(kCh, "_playBGM(){}", name);
    co_await engine::next_frame();
  }
  playBGM(name);
}

void SoundManager::playFadeBGM(const std::string& name, float fadeSec) {
  // Also starts the fade for music still waiting for its clip. With an empty channel update does
  // not advance the timer, so the fade begins when the clip arrives.
  if (playBGM(name)) {
    FadeDeltaTime = 0;
    FadeInSeconds = fadeSec;
    IsFadePlaying = true;
    IsFadeStopping = false;
  }
}

// Clearing the clip lets playBGM accept the same name again. lastBgm is kept for rePlayBGM.
void SoundManager::stopBGM() {
  if (!isAwaken || !bgmSource->clip) return;
  bgmSource->stop();
  bgmSource->clip = nullptr;
}

// Only sets up the fade; update lowers the volume and calls stopBGM at the end. The two fade flags
// are kept exclusive.
void SoundManager::stopFadeBGM(float fadeSec) {
  if (!isAwaken || !bgmSource->clip) return;
  FadeDeltaTime = 0;
  FadeOutSeconds = fadeSec;
  IsFadePlaying = false;
  IsFadeStopping = true;
}

void SoundManager::rePlayBGM() { playBGM(lastBgm); }

// Values outside 0 to 1 are ignored, not clamped. The factor lasts until playBGM starts another
// clip and resets it to 1.
void SoundManager::SetBGMClip(float clip) {
  if (!isAwaken || !bgmSource->clip || clip < 0 || clip > 1) return;
  bgmClipVol = clip;
}

void SoundManager::playSE(const std::string& name, int /*loopCount*/) {
  if (std::find(seRequestQueue.begin(), seRequestQueue.end(), name) != seRequestQueue.end()) return;
  seRequestQueue.push_back(name);
}

// Silences every channel playing this name and also withdraws a request still in the queue.
void SoundManager::stopSE(const std::string& name) {
  if (!isAwaken) return;
  for (auto* s : seSources)
    if (s->clip && s->clip->name == name) {
      s->stop();
      s->clip = nullptr;
    }
  std::erase(seRequestQueue, name);
}

void SoundManager::stopSEAll() {
  if (!isAwaken) return;
  seRequestQueue.clear();
  for (auto* s : seSources)
    if (s->clip) {
      s->stop();
      s->clip = nullptr;
    }
}

void SoundManager::_play(const std::shared_ptr<engine::AudioClip>& clip) {
  if (!clip) return;
  for (auto* s : seSources) {
    if (s->is_playing()) continue;
    s->clip = clip;
    s->loop = false;
    auto it = __normalizeDic.find(clip->name);
    // Set before play because update has already done its volume pass for this frame; the effect
    // would otherwise start at the channel's previous volume.
    s->set_volume((it == __normalizeDic.end() ? 0.f : it->second) * volumeSE.vol);
    s->play();
    if (isPause) {
      s->pause();
      pauseList.push_back(s);
    }
    return;
  }
  // All channels are busy: the effect is dropped.
}

void SoundManager::MuteOn() {
  engine::log::info(kCh, "SoundManager.chudan?");
  if (isPause) return;
  engine::log::info(kCh, "SoundManager.中断処理します");
  isPause = true;
  if (bgmSource->is_playing()) {
    bgmSource->pause();
    pauseList.push_back(bgmSource);
  }
  for (auto* s : seSources)
    if (s->clip && s->is_playing()) {
      s->pause();
      pauseList.push_back(s);
    }
  engine::log::info(kCh, "停止したサウンド数{}", pauseList.size());
  // Cancels a resume that update has not yet carried out; pauseList still holds its channels for
  // the next one.
  _fukkiAction = false;
}

void SoundManager::MuteOff() {
  engine::log::info(kCh, "SoundManager.fukki?");
  if (!isPause) return;
  engine::log::info(kCh, "SoundManager.復帰処理します");
  isPause = false;
  // The channels are resumed by the next update, not here.
  _fukkiAction = true;
}

void SoundManager::__fukki() {
  for (auto* s : pauseList) {
    if (!engine::alive(s)) continue;
    engine::log::info(kCh, "サウンドのネーム{}", s->object()->name());
    s->unpause();
  }
  pauseList.clear();
}

// Negative volumes become 0 and there is no upper limit. Effects and music share one table, so a
// name used by both has one volume.
void SoundManager::setDefaultVolumeSE(const std::string& seName, float volume) {
  if (!isAwaken) return;
  __normalizeDic[seName] = volume <= 0 ? 0.f : volume;
}
void SoundManager::setDefaultVolumeBGM(const std::string& bgmName, float volume) {
  if (!isAwaken) return;
  __normalizeDic[bgmName] = volume <= 0 ? 0.f : volume;
}
void SoundManager::setDefaultLoopCountSE(const std::string& seName, int loopCount) { seDefaultLoopCount[seName] = loopCount; }

void SoundManager::bind(engine::Binder<SoundManager>& b) {
  b.method<&SoundManager::playSE>("playSE")
      .method<&SoundManager::playBGM>("playBGM")
      .method<&SoundManager::playFadeBGM>("playFadeBGM")
      .method<&SoundManager::stopBGM>("stopBGM")
      .method<&SoundManager::stopFadeBGM>("stopFadeBGM")
      .method<&SoundManager::rePlayBGM>("rePlayBGM")
      .method<&SoundManager::SetBGMClip>("SetBGMClip")
      .method<&SoundManager::stopSE>("stopSE")
      .method<&SoundManager::stopSEAll>("stopSEAll")
      .method<&SoundManager::MuteOn>("MuteOn")
      .method<&SoundManager::MuteOff>("MuteOff")
      .method<&SoundManager::loadBGM>("loadBGM")
      .method<&SoundManager::loadSE>("loadSE")
      .method<&SoundManager::isLoaded>("isLoaded");
}


}  // namespace game
