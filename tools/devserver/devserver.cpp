// mz_devserver: the maker's servers on this machine, for development and tests.
//
//   mz_devserver [--folder DIR] [--port N]
//
// Listens on 127.0.0.1 only (port 8765 by default; 0 picks a free one) and serves, from DIR when
// the file is there and from built-in answers otherwise:
//   /app/<app>/init.php?installsend=..   DIR/init.json, else an answer with ads on
//   /app/qorads.php?appid=..              DIR/ads.html, else a small in-house ads page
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

constexpr const char* kDefaultAds = R"(<!doctype html>
<html lang="ja"><head><meta charset="utf-8"><title>おしらせ</title></head>
<body style="font-family:sans-serif;background:#FBF5E6;color:#3A2C2A;text-align:center">
<h1>ミナモ坂からのおしらせ</h1>
<p>これは開発用の自社広告ページです。</p>
<p><a href="https://www.example.com/">ほかのゲームを見る</a></p>
</body></html>
)";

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
