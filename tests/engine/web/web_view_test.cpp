// The web view on real pages: a local page with a picture, Japanese text and links drawn into the
// canvas (compared with a stored reference), taps on links going through the link gate, drag and
// wheel scrolling within the page, and pages over HTTP: finished only once the pictures are in,
// an error status and an unreachable host reported as page errors, a stopped load silent.
#include "support/engine_fixture.hpp"

#include "engine/core/main_thread.hpp"
#include "engine/platform/runner.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/scene_draw.hpp"
#include "engine/ui/input.hpp"
#include "engine/web/link_gate.hpp"
#include "engine/web/web_view.hpp"

#include <SDL2/SDL_image.h>
#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <array>
#include <cstring>
#include <thread>

namespace {

using engine::WebView;
namespace fs = std::filesystem;

constexpr const char* kScene = R"({"objects": [
  {"name": "Back", "rect": {"fill": true}, "components": [{"type": "Image", "color": "#303030"}]},
  {"name": "View", "rect": {"xywh": [40, 100, 560, 600]}, "components": [{"type": "WebView"}]}
]})";

// Japanese text long enough to wrap several times in the view, a picture and two links.
constexpr const char* kPage = R"HTML(<!doctype html>
<html lang="ja"><head><meta charset="utf-8"><title>おしらせ</title>
<style>
body { background: #fbf5e6; color: #3a2c2a; margin: 0; padding: 16px; font-size: 24px; }
h1 { font-size: 34px; color: #d2553f; text-align: center; margin: 8px 0 16px 0; }
.pic { text-align: center; }
a.more { display: block; background: #4fb0d6; color: #ffffff; text-decoration: none; text-align: center;
         padding: 12px; border-radius: 12px; margin: 16px 40px; }
</style></head>
<body>
<h1>ミナモ坂のおしらせ</h1>
<div class="pic"><img src="pic.png" width="160" height="120"></div>
<p>夏休みの町で、なくしたものを探す脱出ゲームです。あたらしいステージを少しずつ増やしています。</p>
<a class="more" id="more" href="https://www.example.com/more">ほかのゲームを見る</a>
<p><a href="javascript:alert(1)">スクリプト</a></p>
<script>document.body.innerHTML = "scripts do not run";</script>
</body></html>
)HTML";

class WebViewTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    use_temp_content();
    write_content("scenes/Web.json", kScene);
    page_dir = temp_content / "page";
    fs::create_directories(page_dir);
    std::ofstream(page_dir / "index.html") << kPage;
    // A picture of four colour quarters.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 160, 120, 32, SDL_PIXELFORMAT_RGBA32);
    const Uint32 q[4] = {SDL_MapRGBA(s->format, 230, 80, 60, 255), SDL_MapRGBA(s->format, 60, 160, 90, 255),
                         SDL_MapRGBA(s->format, 60, 110, 220, 255), SDL_MapRGBA(s->format, 240, 200, 40, 255)};
    for (int i = 0; i < 4; ++i) {
      SDL_Rect r{(i % 2) * 80, (i / 2) * 60, 80, 60};
      SDL_FillRect(s, &r, q[i]);
    }
    IMG_SavePNG(s, (page_dir / "pic.png").c_str());
    SDL_FreeSurface(s);
    engine::links::set_allow_list({{"www.example.com"}, "support@example.com"});
    engine::links::set_opener([this](const std::string& u) {
      opened.push_back(u);
      return true;
    });
    ASSERT_TRUE(load("Web"));
    view = find("/View")->get_component<WebView>();
    ASSERT_TRUE(view);
    view->on_page_finished.add([this](const std::string&) { ++finished; });
    view->on_page_error.add([this](int code, const std::string&) { errors.push_back(code); });
  }
  void TearDown() override {
    engine::links::set_opener({});
    engine::links::set_allow_list({});
    EngineFixture::TearDown();
  }
  void run(int n) {
    for (int i = 0; i < n; ++i) {
      engine::wait_for_background_work();
      frames(1);
    }
  }
  // Where an element of the test page lands on the canvas: found by its colour in the frame.
  fs::path page_dir;
  WebView* view = nullptr;
  int finished = 0;
  std::vector<int> errors;
  std::vector<std::string> opened;
};

// Pixels whose channels differ by more than `tolerance` (alpha ignored).
int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance) {
  if (a.size() != b.size()) return int(a.size() / 4);
  int n = 0;
  for (size_t i = 0; i + 3 < a.size(); i += 4)
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(a[i + c]) - int(b[i + c])) > tolerance) {
        ++n;
        break;
      }
  return n;
}

std::vector<uint8_t> png_rgba(const fs::path& file, int* w, int* h) {
  SDL_Surface* s = IMG_Load(file.c_str());
  if (!s) return {};
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  std::vector<uint8_t> out(size_t(c->w) * c->h * 4);
  for (int y = 0; y < c->h; ++y)
    std::memcpy(out.data() + size_t(y) * c->w * 4, static_cast<uint8_t*>(c->pixels) + size_t(y) * c->pitch, size_t(c->w) * 4);
  *w = c->w;
  *h = c->h;
  SDL_FreeSurface(c);
  return out;
}

TEST_F(WebViewTest, ALocalPageDrawsLikeItsReference) {
  view->load_file(page_dir / "index.html");
  EXPECT_EQ(finished, 0) << "events wait for the next frame";
  run(2);
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(view->title(), "おしらせ");

  auto r = engine::Renderer::create({true});
  ASSERT_TRUE(r);
  engine::SceneDrawer drawer(*r);
  drawer.draw_frame();
  int w = 0, h = 0;
  const auto frame = r->read_pixels(&w, &h);
  const fs::path reference = fs::path(MZ_SOURCE_DIR) / "tests/fixtures/web/local_page.png";
  if (std::getenv("MZ_UPDATE_REFERENCES")) {
    fs::create_directories(reference.parent_path());
    ASSERT_TRUE(r->screenshot(reference));
  }
  if (const char* keep = std::getenv("MZ_KEEP_SHOT")) r->screenshot(keep);
  int rw = 0, rh = 0;
  const auto want = png_rgba(reference, &rw, &rh);
  ASSERT_FALSE(want.empty()) << "no reference at " << reference;
  ASSERT_EQ(rw, w);
  ASSERT_EQ(rh, h);
  // Anti-aliased glyph edges may shift a little with the font's rasteriser; the picture, the
  // colours and the layout may not.
  EXPECT_LE(differing(frame, want, 40), w * h / 200) << "the page no longer looks like " << reference;

  // The picture is drawn at its place in the page (its four quarters), inside the view.
  auto at = [&](int x, int y) {
    const uint8_t* p = &frame[(size_t(y) * w + x) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  int red = 0;
  for (int y = 100; y < 700; ++y)
    for (int x = 40; x < 600; ++x) {
      auto c = at(x, y);
      red += c[0] == 230 && c[1] == 80 && c[2] == 60;
    }
  EXPECT_NEAR(red, 80 * 60, 80 * 60 / 10) << "the picture's red quarter";
  // Nothing leaves the view's rectangle: outside it the dark background stays.
  EXPECT_EQ(at(20, 400), (std::array<int, 3>{0x30, 0x30, 0x30}));
  EXPECT_EQ(at(320, 720), (std::array<int, 3>{0x30, 0x30, 0x30}));
}

TEST_F(WebViewTest, TappedLinksGoThroughTheGateAndScrollingStaysInThePage) {
  view->load_file(page_dir / "index.html");
  run(2);
  auto r = engine::Renderer::create({true});
  ASSERT_TRUE(r);
  engine::SceneDrawer drawer(*r);
  drawer.draw_frame();
  int w = 0, h = 0;
  const auto frame = r->read_pixels(&w, &h);
  // The link button is the page's only #4fb0d6 area.
  int sx = 0, sy = 0, n = 0;
  for (int y = 100; y < 700; ++y)
    for (int x = 40; x < 600; ++x) {
      const uint8_t* p = &frame[(size_t(y) * w + x) * 4];
      if (p[0] == 0x4f && p[1] == 0xb0 && p[2] == 0xd6) sx += x, sy += y, ++n;
    }
  ASSERT_GT(n, 1000) << "no link button drawn";
  std::vector<std::string> tapped;
  view->on_link.add([&](const std::string& u) { tapped.push_back(u); });
  // Through the real pointer: down and up on the button.
  engine::PointerInput::instance().tap({float(sx / n), float(sy / n)});
  EXPECT_EQ(opened, std::vector<std::string>{"https://www.example.com/more"});
  EXPECT_EQ(tapped, opened);
  EXPECT_EQ(view->url(), (page_dir / "index.html").string()) << "the view itself stays on its page";

  // A tap beside the links opens nothing.
  engine::PointerInput::instance().tap({60, 690});
  EXPECT_EQ(opened.size(), 1u);

  // A narrow view makes the page taller than the view: drags and the wheel scroll, clamped.
  find("/View")->rect().size = {300, 300};
  run(1);
  ASSERT_GT(view->max_scroll(), 100.f);
  auto& in = engine::PointerInput::instance();
  const engine::Rect v = view->view_rect();
  const float cx = v.x + v.w / 2, cy = v.y + v.h / 2;
  in.down({cx, cy + 50});
  in.move({cx, cy});
  in.move({cx, cy - 50});
  in.up({cx, cy - 50});
  EXPECT_NEAR(view->scroll_y(), 100.f, 1.f);
  EXPECT_TRUE(opened.size() == 1u) << "a drag is not a tap";
  in.wheel({cx, cy}, 1);
  EXPECT_NEAR(view->scroll_y(), 52.f, 1.f);
  in.wheel({cx, cy}, 100);
  EXPECT_EQ(view->scroll_y(), 0.f);
  in.wheel({cx, cy}, -1000);
  EXPECT_EQ(view->scroll_y(), view->max_scroll());
  in.wheel({620, 1000}, 5);  // outside the view
  EXPECT_EQ(view->scroll_y(), view->max_scroll());
}

TEST_F(WebViewTest, AJavascriptLinkIsRefusedByTheGate) {
  view->load_html(R"HTML(<body style="margin:0"><a href="javascript:alert(1)" style="display:block;height:200px">x</a></body>)HTML");
  run(1);
  view->tap_at({100, 150});
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(logged("link refused"));
}

// A page server on loopback: pages, a slow picture, an error status.
class PageServer {
 public:
  PageServer() {
    server_.Get("/ads.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"(<html><body><p>あ</p><img src="/slow.png"><img src="missing.png"></body></html>)", "text/html");
    });
    server_.Get("/slow.png", [this](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      res.set_content(png_, "image/png");
    });
    server_.Get("/gone.html", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~PageServer() {
    server_.stop();
    thread_.join();
  }
  void set_png(std::string p) { png_ = std::move(p); }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::string png_;
};

TEST_F(WebViewTest, PagesOverHttpFinishAfterTheirPicturesAndReportErrors) {
  PageServer server;
  {
    std::ifstream in(page_dir / "pic.png", std::ios::binary);
    server.set_png({std::istreambuf_iterator<char>(in), {}});
  }
  view->load_url(server.base() + "/ads.html");
  EXPECT_TRUE(view->loading());
  run(3);
  EXPECT_EQ(finished, 1) << logs();
  EXPECT_FALSE(view->loading());
  EXPECT_TRUE(errors.empty()) << "a missing picture does not fail the page";
  EXPECT_TRUE(logged("missing.png"));
  EXPECT_GE(view->page_height(), 120.f) << "the slow picture's size is in the layout";

  view->load_url(server.base() + "/gone.html");
  run(3);
  EXPECT_EQ(errors, std::vector<int>{404});
  EXPECT_EQ(finished, 1);

  // Nothing listens on port 1 of this machine.
  view->load_url("http://127.0.0.1:1/ads.html");
  run(3);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors.back(), -1);

  // A stopped load raises nothing more.
  view->load_url(server.base() + "/ads.html");
  view->stop();
  run(3);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_FALSE(view->loading());
}

}  // namespace
