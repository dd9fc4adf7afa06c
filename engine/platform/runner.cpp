#include "engine/platform/runner.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/main_thread.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/scene_draw.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/keys.hpp"
#include "engine/platform/window_place.hpp"
#include "engine/platform/device.hpp"
#include "engine/platform/ad_network.hpp"

#include <SDL2/SDL.h>
#include <malloc.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace engine {

namespace {
struct Offscreen {
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<SceneDrawer> drawer;
};
Offscreen& offscreen() {
  static Offscreen o;
  return o;
}
bool screenshots_on = true;
// A headless run draws nothing but its screenshots, one every few seconds of game time, each a
// different screen: with the window's texture budget most of every screenshot's pictures would
// have been evicted since the one before and be decoded again. It keeps more of them.
bool headless_run = false;
constexpr size_t kHeadlessTextureBudget = 48u << 20;

// Encodes screenshots on a few threads of their own: a walkthrough's pictures cost the game no
// waiting. Each file is encoded whole by one thread, so its bytes do not depend on the others.
class ScreenshotWriter {
 public:
  struct Job {
    std::filesystem::path file;
    FILE* out;
    std::vector<uint8_t> pixels;
    int width, height;
  };
  ~ScreenshotWriter() {
    wait();
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (auto& t : threads_) t.join();
  }
  void add(Job job) {
    std::unique_lock lock(mutex_);
    // A few frames may wait; more would only pile up memory (about 3 MB each).
    done_.wait(lock, [&] { return jobs_.size() < kMaxWaiting; });
    jobs_.push_back(std::move(job));
    if (threads_.size() < size_t(kThreads)) threads_.emplace_back([this] { run(); });
    work_.notify_one();
  }
  // Until every screenshot asked for is written.
  void wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return jobs_.empty() && busy_ == 0; });
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      ++busy_;
      lock.unlock();
      std::string error;
      if (!Renderer::write_png(job.out, job.pixels.data(), job.width, job.height, error, true))
        log::error("render", "screenshot {} cannot be written: {}", job.file.string(), error);
      lock.lock();
      --busy_;
      done_.notify_all();
    }
  }
  static constexpr size_t kMaxWaiting = 4;
  static constexpr int kThreads = 3;
  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::deque<Job> jobs_;
  std::vector<std::thread> threads_;
  int busy_ = 0;
  bool stopping_ = false;
};
ScreenshotWriter& writer() {
  static ScreenshotWriter w;
  return w;
}
}  // namespace

void set_screenshots_enabled(bool on) { screenshots_on = on; }

bool capture_screenshot(const std::filesystem::path& file) {
  if (!screenshots_on) return true;
  auto& o = offscreen();
  if (!o.renderer) {
    RendererOptions ro;
    ro.headless = true;
    o.renderer = Renderer::create(ro);
    if (!o.renderer) return false;
    // A screenshot is one frame: every picture at its exact size at once, never a stretched
    // stand-in while a size settles.
    o.renderer->textures().set_exact_sizes(true);
    if (headless_run) o.renderer->textures().set_budget(kHeadlessTextureBudget);
    o.drawer = std::make_unique<SceneDrawer>(*o.renderer);
  }
  o.drawer->draw_frame();
  ScreenshotWriter::Job job{file, nullptr, {}, 0, 0};
  // As the frame holds them: the writer puts the bytes in the file's order.
  job.pixels = o.renderer->read_pixels_bgra(&job.width, &job.height);
  if (job.pixels.empty()) return false;
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  job.out = std::fopen(file.string().c_str(), "wb");
  if (!job.out) {
    log::error("render", "screenshot {} cannot be written: {}", file.string(), std::strerror(errno));
    return false;
  }
  writer().add(std::move(job));
  return true;
}

void wait_for_screenshots() { writer().wait(); }

void release_offscreen() {
  wait_for_screenshots();
  auto& o = offscreen();
  o.drawer.reset();
  o.renderer.reset();
}

namespace {
// True while video_device_available's check keeps SDL's video subsystem up for the window.
bool g_video_held = false;
}  // namespace

bool video_device_available(std::string& reason) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    reason = SDL_GetError();
    return false;
  }
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const bool stand_in = (driver == "offscreen" || driver == "dummy") && !(asked && driver == asked);
  const int displays = SDL_GetNumVideoDisplays();
  if (stand_in || displays < 1) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    reason = stand_in ? "no display was found (SDL fell back to its \"" + driver + "\" video driver)"
                      : "the video driver \"" + driver + "\" reports no display";
    return false;
  }
  // The window follows: the display connection stays open for it (the window loop lets it go)
  // rather than being closed and opened again, which costs tens of milliseconds each time.
  if (g_video_held) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  g_video_held = true;
  return true;
}

namespace {
// The longest a headless run stands still for work on another thread.
constexpr std::chrono::seconds kBackgroundWorkBudget{30};
bool g_gave_up_waiting = false;
}  // namespace

void wait_for_background_work() {
  auto& q = MainThreadQueue::instance();
  if (q.work_outstanding() == 0) {
    g_gave_up_waiting = false;
    return;
  }
  if (g_gave_up_waiting) return;
  // The frames stand still meanwhile: an ad load's delay passes on the network's own clock, at
  // once, instead of in wall time.
  AdNetwork& ads = AdNetwork::instance();
  ads.hurry(true);
  const bool done = q.wait_for_work(kBackgroundWorkBudget);
  ads.hurry(false);
  if (!done) {
    g_gave_up_waiting = true;
    log::warn("platform", "headless run: work on another thread is still running after {} s; the frames go on without it",
              kBackgroundWorkBudget.count());
  }
}

namespace {
// Whole-program measurements (bench/measure.sh) read what a run does frame by frame:
//   MZ_BENCH_T0     the launch moment, in nanoseconds of the system clock (date +%s%N)
//   MZ_BENCH_TRACE  a file that gets one line per loop pass: scene, milliseconds since the launch,
//                   milliseconds of work (input, frame, drawing, present), 1 when drawn,
//                   milliseconds of drawing and presenting, the process's CPU milliseconds, and
//                   what was drawn: 0 nothing, 1 areas, 2 the whole frame; milliseconds of that
//                   drawing spent fetching pictures and texts; stretched copies; 1 when a
//                   stand-in was drawn
//   MZ_BENCH_EXIT   "Scene:N" quits after N loop passes of that scene (the first drawn one
//                   included); "Scene:Ns" after N seconds since its first frame
//   MZ_BENCH_REDRAW every pass draws the whole frame, changed or not (the cost of a redraw)
//   MZ_BENCH_DRAWLOG a file that gets every copy and fill of one more frame drawn at the end,
//                   for the floor program to replay
// Unset, they cost one branch a frame.
class BenchTrace {
 public:
  BenchTrace() {
    if (const char* t0 = std::getenv("MZ_BENCH_T0"); t0 && std::strtoll(t0, nullptr, 10) > 0)
      t0_ns_ = std::strtoll(t0, nullptr, 10);
    if (const char* f = std::getenv("MZ_BENCH_TRACE")) out_ = std::fopen(f, "w");
    if (const char* e = std::getenv("MZ_BENCH_EXIT")) {
      std::string s = e;
      if (auto c = s.rfind(':'); c != std::string::npos) {
        exit_scene_ = s.substr(0, c);
        std::string n = s.substr(c + 1);
        exit_seconds_ = !n.empty() && n.back() == 's';
        exit_after_ = std::strtod(n.c_str(), nullptr);
      }
    }
  }
  ~BenchTrace() {
    if (out_) std::fclose(out_);
  }
  bool on() const { return out_ || !exit_scene_.empty(); }
  // One loop pass ended; true when the run should stop.
  struct Drawn {
    int kind;  // 0 nothing, 1 areas, 2 the whole frame
    Renderer::FrameCost cost;
    bool stand_in;
  };
  bool pass(const std::string& scene, double work_ms, bool drawn, double draw_ms = 0,
            const Drawn& what = Drawn{0, {}, false}) {
    const double t = since_launch_ms();
    if (out_) {
      timespec cpu{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
      std::fprintf(out_, "%s %.3f %.3f %d %.3f %.3f %d %.3f %.3f %d %d\n", scene.c_str(), t, work_ms, drawn ? 1 : 0,
                   draw_ms, cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6, what.kind, what.cost.picture_ms,
                   what.cost.text_ms, what.cost.stretched, what.stand_in ? 1 : 0);
    }
    if (exit_scene_.empty() || scene != exit_scene_) return false;
    if (passes_ == 0) first_ms_ = t;
    ++passes_;
    return exit_seconds_ ? (t - first_ms_) >= exit_after_ * 1000 : passes_ >= exit_after_;
  }

 private:
  double since_launch_ms() const {
    const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::system_clock::now().time_since_epoch()).count();
    return double(now - t0_ns_) / 1e6;
  }
  // Without a launch moment, times count from the start of the frame loop.
  long long t0_ns_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
  FILE* out_ = nullptr;
  std::string exit_scene_;
  double exit_after_ = 0;
  bool exit_seconds_ = false;
  double passes_ = 0;
  double first_ms_ = 0;
};

bool run_headless(const RunOptions& opt) {
  auto& eng = Engine::instance();
  AudioSystem::instance().open(true);
  headless_run = true;
  BenchTrace trace;
  for (int i = 0; opt.frames < 0 || i < opt.frames; ++i) {
    if (eng.quit_requested()) break;
    wait_for_background_work();
    if (opt.before_frame && !opt.before_frame()) break;
    eng.frame(0);
    if (trace.on() && trace.pass(SceneManager::instance().active_scene(), 0, false)) eng.request_quit();
  }
  bool ok = true;
  if (!opt.screenshot.empty()) ok = capture_screenshot(opt.screenshot);
  eng.quit();
  return ok;
}

bool run_window(const RunOptions& opt) {
  auto& eng = Engine::instance();
  RendererOptions ro;
  ro.headless = false;
  ro.width = opt.width;
  ro.height = opt.height;
  ro.fullscreen = opt.fullscreen;
  // Without a size on the command line: the player's last window, or one that fits the display.
  std::optional<WindowRect> placed;
  if (ro.width <= 0 || ro.height <= 0) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      std::vector<WindowRect> usable;
      for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
        SDL_Rect b{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(d, &b) == 0 && b.w > 0 && b.h > 0) usable.push_back({b.x, b.y, b.w, b.h});
      }
      placed = place_window(saved_window(), usable, kCanvasWidth / kCanvasHeight, int(kCanvasHeight));
      ro.width = placed->w;
      ro.height = placed->h;
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
  }
  // The display connection that the device check kept open is let go after the window.
  struct LetVideoGo {
    ~LetVideoGo() {
      if (g_video_held) SDL_QuitSubSystem(SDL_INIT_VIDEO);
      g_video_held = false;
    }
  } let_video_go;
  auto renderer = Renderer::create(ro);
  if (!renderer) return false;
  if (placed && placed->x >= 0 && renderer->window()) SDL_SetWindowPosition(renderer->window(), placed->x, placed->y);
  SceneDrawer drawer(*renderer);
  // Scripts that read the raw pointer (a dragged magnifier) place things on the canvas.
  static Renderer* shown_renderer = nullptr;
  shown_renderer = renderer.get();
  device::set_window_to_canvas([](float x, float y) {
    const Vec2 c = shown_renderer ? shown_renderer->window_to_canvas({x, y}) : Vec2{x, y};
    return device::CanvasPoint{c.x, c.y};
  });
  struct Forget {
    ~Forget() { shown_renderer = nullptr; }
  } forget;
  KeyInput::instance().window_opened();
  bool audio_opened = false;
  auto& input = PointerInput::instance();
  uint64_t last = SDL_GetPerformanceCounter();
  const double freq = double(SDL_GetPerformanceFrequency());
  bool touch_active = false;
  FrameDigest last_drawn;
  std::vector<Rect> areas;
  bool drawn_once = false;
  bool unsettled = false;  // the last frame drawn showed a change
  bool last_partial = false;  // that change was drawn as its own areas, not as a whole frame
  BenchTrace trace;
  const bool redraw_all = std::getenv("MZ_BENCH_REDRAW") != nullptr;
  // Pictures that only the previous scene showed are freed once the new scene's first frame is
  // drawn: a scene change does not carry the old scene's textures along.
  bool scene_changed = false;
  uint64_t scene_first_frame = 0;
  const HandlerKey scene_key{&drawer, "release textures"};
  SceneManager::instance().scene_loaded.add(scene_key, [&](const std::string&) {
    scene_changed = true;
    scene_first_frame = renderer->textures().frame() + 1;
    drawer.prefetch_scene();
    renderer->textures().finish_baked();  // the scene's baked pictures load with it
  });
  drawer.prefetch_scene();  // the scene the run starts in is loaded already
  renderer->textures().finish_baked();
  for (int i = 0; opt.frames < 0 || i < opt.frames; ++i) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_WINDOWEVENT) drawn_once = false;  // exposed or resized: draw again
      switch (e.type) {
        case SDL_QUIT: eng.request_quit(); break;
        case SDL_KEYDOWN:
          if (e.key.keysym.sym == SDLK_F11) renderer->toggle_fullscreen();
          else if (e.key.keysym.sym == SDLK_ESCAPE && renderer->fullscreen()) renderer->set_fullscreen(false);
          else KeyInput::instance().feed(e);  // the rest is the game's (shortcuts, typed text)
          break;
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING: KeyInput::instance().feed(e); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
          input.queue(e.type == SDL_MOUSEBUTTONDOWN ? PointerInput::Kind::Down : PointerInput::Kind::Up,
                      renderer->window_to_canvas({float(e.button.x), float(e.button.y)}));
          break;
        case SDL_MOUSEMOTION:
          if (e.motion.which == SDL_TOUCH_MOUSEID || !(e.motion.state & SDL_BUTTON_LMASK)) break;
          input.queue(PointerInput::Kind::Move, renderer->window_to_canvas({float(e.motion.x), float(e.motion.y)}));
          break;
        case SDL_MOUSEWHEEL: {
          if (e.wheel.which == SDL_TOUCH_MOUSEID || e.wheel.y == 0) break;
          int mx = 0, my = 0;
          SDL_GetMouseState(&mx, &my);
          const float lines = float(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
          input.queue(PointerInput::Kind::Wheel, renderer->window_to_canvas({float(mx), float(my)}), lines);
          break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
          // One finger drives the pointer; others are ignored.
          const Vec2 p = renderer->touch_to_canvas({e.tfinger.x, e.tfinger.y});
          if (e.type == SDL_FINGERDOWN && !touch_active) {
            touch_active = true;
            input.queue(PointerInput::Kind::Down, p);
          } else if (e.type == SDL_FINGERUP && touch_active) {
            touch_active = false;
            input.queue(PointerInput::Kind::Up, p);
          } else if (e.type == SDL_FINGERMOTION && touch_active) {
            input.queue(PointerInput::Kind::Move, p);
          }
          break;
        }
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) eng.pause(true);
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) eng.pause(false);
          break;
        default: break;
      }
    }
    if (eng.quit_requested()) break;
    if (opt.before_frame && !opt.before_frame()) break;
    const uint64_t now = SDL_GetPerformanceCounter();
    float dt = float((now - last) / freq);
    last = now;
    dt = std::clamp(dt, 1.f / 240.f, 0.1f);  // a stall does not jump the game forward
    input.process_queue();
    KeyInput::instance().process_queue();
    eng.frame(dt);
    // Draw only what changed: an unchanged scene presents nothing and the loop sleeps until
    // the next event or the next frame's timers.
    FrameDigest digest = SceneDrawer::digest(renderer->letterbox());
    bool changed = !drawn_once || redraw_all || FrameDigest::changed_areas(last_drawn, digest, &areas);
    // Pictures drawn from a stand-in whose own raster a worker has finished since: their areas
    // are drawn again, changed or not.
    if (std::vector<Rect> arrived = renderer->take_arrived_areas(); !arrived.empty() && drawn_once && !redraw_all) {
      if (!changed) areas.clear();
      areas.insert(areas.end(), arrived.begin(), arrived.end());
      FrameDigest::merge(areas);
      changed = true;
    }
    // One more frame once a change that drew a stand-in has come to rest: while a picture's
    // drawn size was changing its SVG was stretched from the nearest raster, and the exact size
    // is asked for only when the size has held for a frame (a faded-in picture would otherwise
    // stay blurred). Only the areas of that change are drawn again. A change drawn all from
    // exact rasters (a cloud drifting a pixel) needs none.
    const bool settle = !changed && unsettled;
    double draw_ms = 0;
    BenchTrace::Drawn what{0, {}, false};
    if (changed || settle) {
      // A small change (a drifting cloud, a blinking arrow) redraws and presents only its own
      // pixels; the window's software back buffer keeps the rest.
      const uint64_t t_draw = SDL_GetPerformanceCounter();
      const bool partial = drawn_once && !redraw_all && (!settle || last_partial);
      // Objects came or went (a close-up opened, a screen changed: the change is the whole
      // output): what the frame will show is asked for at once.
      const Rect whole{0, 0, float(digest.output_width), float(digest.output_height)};
      if (changed && !redraw_all &&
          (!partial || std::any_of(areas.begin(), areas.end(), [&](const Rect& a) {
             return a.w >= whole.w && a.h >= whole.h;
           })))
        drawer.prefetch_shown();
      if (partial) {
        drawer.draw_frame(areas);
        renderer->present(areas);
      } else {
        drawer.draw_frame();
        renderer->present();
      }
      if (changed) last_partial = partial;
      draw_ms = (SDL_GetPerformanceCounter() - t_draw) * 1000 / freq;
      what = {partial ? 1 : 2, renderer->frame_cost(), renderer->drew_stand_in()};
      last_drawn = std::move(digest);
      drawn_once = true;
      if (scene_changed) {
        renderer->textures().release_unused_since(scene_first_frame);
        scene_changed = false;
      }
    }
    // The sound device opens once the first frame is on the screen, not before it; sounds that
    // started meanwhile carry over to it.
    if (!audio_opened && drawn_once) {
      AudioSystem::instance().open(false);
      audio_opened = true;
    }
    unsettled = changed && renderer->drew_stand_in();
    // About 60 frames a second; the renderer does not wait for the display.
    const double spent = (SDL_GetPerformanceCounter() - now) / freq;
    if (trace.on() && trace.pass(SceneManager::instance().active_scene(), spent * 1000, changed, draw_ms, what))
      eng.request_quit();
    if (spent < 1.0 / 60) {
      const int ms = int((1.0 / 60 - spent) * 1000);
      if (changed) SDL_Delay(Uint32(ms));
      else SDL_WaitEventTimeout(nullptr, ms);
    }
  }
  SceneManager::instance().scene_loaded.remove(scene_key);
  if (const char* f = std::getenv("MZ_BENCH_DRAWLOG")) {
    if (FILE* log = std::fopen(f, "w")) {
      renderer->set_draw_log(log);
      drawer.draw_frame();
      renderer->set_draw_log(nullptr);
      std::fclose(log);
    }
  }
  bool ok = true;
  if (!opt.screenshot.empty()) ok = capture_screenshot(opt.screenshot);
  // The player's size and position for the next run (saved with the preferences at quit); a
  // fullscreen window keeps the last windowed ones.
  if (SDL_Window* w = renderer->window(); w && !renderer->fullscreen()) {
    WindowRect r;
    SDL_GetWindowPosition(w, &r.x, &r.y);
    SDL_GetWindowSize(w, &r.w, &r.h);
    remember_window(r);
  }
  eng.quit();
  AudioSystem::instance().close();
  return ok;
}
}  // namespace

bool run_loop(const RunOptions& opt) {
  // Pictures, decoded clips and screenshots are large blocks that come and go: each gets pages of
  // its own, handed back when it is freed. By default the allocator raises that threshold after
  // the first such free and keeps later ones in its heap, and every worker thread's arena holds on
  // to what it once used; a run then keeps the memory of its busiest moment.
  // (A headless run is a test or a timing run: there the page faults of fresh blocks cost more
  // than the memory saves.)
  if (!opt.headless) {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_ARENA_MAX, 2);
  }
  bool ok = opt.headless ? run_headless(opt) : run_window(opt);
  release_offscreen();
  // End every scene while all the engine's services still exist (not in static destruction).
  Engine::instance().reset();
  return ok;
}

}  // namespace engine
