// mz_devserver: the maker's servers on this machine, for development and tests.
//
//   mz_devserver [--folder DIR] [--port N]
//
// Listens on 127.0.0.1 only (port 8765 by default; 0 picks a free one) and serves, from DIR when
// the file is there and from built-in answers otherwise:
//   /app/<app>/init.php?installsend=..   DIR/init.json, else an answer with ads on
//   /app/qorads.php?appid=..              DIR/ads.html, else a small in-house ads page
//   /app/ads/NAME.svg (or .png)            DIR/NAME.svg, else the game's icon NAME (its pictures)
//   ...?tqx=out:csv&sheet=NAME            DIR/NAME.csv, else the game's own sheet NAME
// It prints the address it listens on and a settings.json for the game's data folder that points
// the game at it, then logs every request on one line. Ctrl-C stops it.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

httplib::Server* g_server = nullptr;

bool read_file(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// A sheet name is a plain word: nothing that could leave the folder.
bool plain_name(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  for (unsigned char c : s)
    if (!(std::isalnum(c) || c == '_' || c == '-')) return false;
  return true;
}

constexpr const char* kDefaultInit =
    R"({"apply":"0","tenjin":"0","jisha_webview":"1","pause_limit_secound":"30","menu_limit_secound":"10",)"
    R"("menu_limit_count":"3","ads_kidou":"1"})";

// The in-house ads page: pictures (the game's own icons, served below), Japanese text and links
// to the maker's pages, in the look of the game.
constexpr const char* kDefaultAds = R"HTML(<!doctype html>
<html lang="ja"><head><meta charset="utf-8"><title>おしらせ</title>
<style>
body { margin: 0; padding: 12px 14px; background: #fbf5e6; color: #3a2c2a; font-size: 22px; line-height: 1.5; }
h1 { font-size: 30px; color: #d2553f; text-align: center; margin: 6px 0 10px 0; }
.lead { text-align: center; margin: 0 0 14px 0; }
.card { background: #ffffff; border: 2px solid #f0dcc0; border-radius: 18px; padding: 12px; margin: 0 0 14px 0; }
.card h2 { font-size: 24px; color: #2b3a4a; margin: 4px 0 6px 0; }
.card img { float: left; margin: 4px 12px 4px 0; }
.card p { margin: 0; font-size: 20px; }
.clear { clear: both; }
a.go { display: block; background: #4fb0d6; color: #ffffff; text-decoration: none; text-align: center; font-size: 24px;
       padding: 12px; border-radius: 14px; margin: 8px 24px; }
.small { font-size: 16px; color: #8a7a6a; text-align: center; }
</style></head>
<body>
<h1>なつやすみの あたらしい なぞとき</h1>
<p class="lead"><img src="/app/ads/shaved_ice.svg" width="72" height="72"> <img src="/app/ads/wind_chime.svg" width="72" height="72"> <img src="/app/ads/fireworks.svg" width="72" height="72"></p>
<div class="card"><img src="/app/ads/black_cat.svg" width="96" height="96">
<h2>ネコと ひみつの 坂道</h2>
<p>ミナモ坂の 作者が つくった つぎの 脱出ゲーム。まいごの ネコを 追いかけて、町の なぞを とこう。</p>
<div class="clear"></div></div>
<div class="card"><img src="/app/ads/watermelon_slice.svg" width="96" height="96">
<h2>スイカわり 大作戦</h2>
<p>海の家の スイカが きえた！ ヒントを あつめて、はんにんを 見つけよう。</p>
<div class="clear"></div></div>
<a class="go" href="https://www.example.com/games">ほかの ゲームを 見る</a>
<a class="go" href="https://play.example.com/store/apps/dev?id=1234567890123456789">ストアで さがす</a>
<p class="small">開発用の 自社広告ページです</p>
</body></html>
)HTML";

void usage() {
  std::fprintf(stderr, "usage: mz_devserver [--folder DIR] [--port N]\n");
}

}  // namespace

int main(int argc, char** argv) {
  fs::path folder = ".";
  int port = 8765;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--folder" || a == "--port") && i + 1 < argc) {
      const std::string v = argv[++i];
      if (a == "--folder") {
        folder = v;
      } else {
        char* end = nullptr;
        const long n = std::strtol(v.c_str(), &end, 10);
        if (!end || *end || n < 0 || n > 65535) {
          std::fprintf(stderr, "mz_devserver: --port: %s is not a port number\n", v.c_str());
          return 2;
        }
        port = int(n);
      }
    } else if (a == "--help" || a == "-h") {
      usage();
      return 0;
    } else {
      std::fprintf(stderr, "mz_devserver: unknown argument %s\n", a.c_str());
      usage();
      return 2;
    }
  }
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    std::fprintf(stderr, "mz_devserver: --folder: %s is not a folder\n", folder.c_str());
    return 2;
  }
  const fs::path sheets = fs::path(MZ_CONTENT_DIR) / "bundles" / "myresources";

  httplib::Server server;
  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    std::printf("%d %s %s\n", res.status, req.method.c_str(), req.target.c_str());
    std::fflush(stdout);
  });
  server.Get(R"(/app/[A-Za-z0-9_-]+/init\.php)", [&](const httplib::Request&, httplib::Response& res) {
    std::string body;
    if (!read_file(folder / "init.json", body)) body = kDefaultInit;
    res.set_content(body, "application/json; charset=utf-8");
  });
  server.Get("/app/qorads.php", [&](const httplib::Request&, httplib::Response& res) {
    std::string body;
    if (!read_file(folder / "ads.html", body)) body = kDefaultAds;
    res.set_content(body, "text/html; charset=utf-8");
  });
  // The pictures of the in-house ads page: DIR/NAME.svg or .png, else the game's icon NAME.
  const fs::path icons = fs::path(MZ_CONTENT_DIR) / "art" / "icons";
  server.Get(R"(/app/ads/([A-Za-z0-9_-]+)\.(svg|png))", [&](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1], ext = req.matches[2];
    std::string body;
    if (read_file(folder / (name + "." + ext), body) || (ext == "svg" && read_file(icons / (name + ".svg"), body))) {
      res.set_content(body, ext == "svg" ? "image/svg+xml" : "image/png");
      return;
    }
    res.status = 404;
    res.set_content("no picture " + name + "\n", "text/plain");
  });
  // The spreadsheet export: any path with "tqx=out:csv&sheet=NAME".
  server.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.get_param_value("sheet");
    if (req.get_param_value("tqx") != "out:csv" || !plain_name(name)) {
      res.status = 404;
      res.set_content("not found\n", "text/plain");
      return;
    }
    std::string body;
    if (!read_file(folder / (name + ".csv"), body) && !read_file(sheets / (name + ".csv"), body)) {
      res.status = 404;
      res.set_content("no sheet " + name + "\n", "text/plain");
      return;
    }
    res.set_content(body, "text/csv; charset=utf-8");
  });

  int bound = port;
  if (port == 0) bound = server.bind_to_any_port("127.0.0.1");
  else if (!server.bind_to_port("127.0.0.1", port)) bound = -1;
  if (bound <= 0) {
    std::fprintf(stderr, "mz_devserver: cannot listen on 127.0.0.1:%d (in use?)\n", port);
    return 1;
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(bound);
  const nlohmann::ordered_json settings = {
      {"DOMAIN", base},
      {"SHEET_URL", base + "/spreadsheets/d/dev/gviz/tq?tqx=out:csv&sheet="},
  };
  std::printf("listening on %s (files from %s)\n", base.c_str(), fs::absolute(folder).c_str());
  std::printf("settings.json for the data folder (add \"isSetupLoadType\": \"Remote\" and the like to take the sheets from here too):\n%s\n",
              settings.dump(2).c_str());
  std::fflush(stdout);
  g_server = &server;
  std::signal(SIGINT, [](int) {
    if (g_server) g_server->stop();
  });
  std::signal(SIGTERM, [](int) {
    if (g_server) g_server->stop();
  });
  server.listen_after_bind();
  return 0;
}
