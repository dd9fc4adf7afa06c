#include "game/data/first_start_seeder.hpp"
#include "game/data/http_csv_loader.hpp"

#include "engine/core/main_thread.hpp"
#include "engine/platform/prefs.hpp"
#include "game/data/csv_reader.hpp"

#include "data_fixtures.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace game {
namespace {

using namespace std::chrono_literals;
using testing::LogCapture;
using testing::PrefsInFolder;
using testing::TempFolder;

// A sheet as a spreadsheet's CSV export writes it: every field quoted, quotes doubled, LF lines.
std::string as_export(const std::string& plain) {
  std::string out;
  for (auto& row : CSVReader().ParseCSV(plain)) {
    for (size_t i = 0; i < row.size(); ++i) {
      std::string f;
      for (char ch : row[i]) f += ch == '"' ? std::string("\"\"") : std::string(1, ch);
      out += (i ? ",\"" : "\"") + f + "\"";
    }
    out += "\n";
  }
  return out;
}

// The spreadsheet's export on 127.0.0.1, an ephemeral port: GET .../gviz/tq?tqx=out:csv&sheet=NAME.
class SheetServer {
 public:
  SheetServer() {
    server_.Get("/spreadsheets/d/TEST/gviz/tq", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string sheet = req.get_param_value("sheet");
      int fail = 0;
      std::string body;
      bool found = false;
      std::chrono::milliseconds delay{0};
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(sheet);
        if (auto it = failures_.find(sheet); it != failures_.end() && it->second != 0) {
          fail = 500 + (it->second > 0 ? 3 : 0);  // a counted failure is 503, a lasting one 500
          if (it->second > 0) --it->second;
        }
        if (auto it = sheets_.find(sheet); it != sheets_.end()) {
          found = true;
          body = it->second;
        }
        delay = delay_;
      }
      std::this_thread::sleep_for(delay);
      if (req.get_param_value("tqx") != "out:csv") res.status = 400;
      else if (fail) res.status = fail;
      else if (!found) res.status = 404;
      else res.set_content(body, "text/csv; charset=utf-8");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~SheetServer() {
    server_.stop();
    thread_.join();
  }
  std::string base() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/spreadsheets/d/TEST/gviz/tq?tqx=out:csv&sheet=";
  }
  void serve(const std::string& sheet, const std::string& csv) {
    std::lock_guard lock(mutex_);
    sheets_[sheet] = csv;
  }
  // The next `times` requests of the sheet fail with 503; -1: every request fails with 500.
  void fail(const std::string& sheet, int times) {
    std::lock_guard lock(mutex_);
    failures_[sheet] = times;
  }
  void answer_after(std::chrono::milliseconds d) {
    std::lock_guard lock(mutex_);
    delay_ = d;
  }
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, std::string> sheets_;
  std::map<std::string, int> failures_;
  std::chrono::milliseconds delay_{0};
  std::vector<std::string> requests_;
};

// Runs main-thread work (and `frame`) until `done` holds or 10 s pass.
bool pump_until(const std::function<bool()>& done, const std::function<void()>& frame = {}) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < end) {
    engine::MainThreadQueue::instance().drain();
    if (frame) frame();
    if (done()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return false;
}

HttpCsvLoader::RetryPolicy fast_retry(int attempts) {
  HttpCsvLoader::RetryPolicy p;
  p.max_attempts = attempts;
  p.first_delay = 10ms;
  p.max_delay = 40ms;
  p.timeout = 5s;
  p.connect_timeout = 2s;
  return p;
}

class HttpCsvLoaderTest : public ::testing::Test {
 protected:
  HttpCsvLoaderTest() {
    for (const char* s : {"SAVEDATA", "OBJECTDATA", "PROGRESS", "HINT", "STAGE"})
      server.serve(s, as_export(testing::shipped_sheet(s)));
    HttpCsvLoader::SHEET_NAME = "STAGE";
  }
  ~HttpCsvLoaderTest() override {
    engine::MainThreadQueue::instance().drain();  // nothing of this test leaks into the next
    HttpCsvLoader::SHEET_NAME = "STAGE";
  }
  SheetServer server;
};

TEST_F(HttpCsvLoaderTest, DeliversTheHintSheetAndOthersToTheirOwnEvents) {
  HttpCsvLoader loader(nullptr, server.base());
  loader.retry = fast_retry(1);
  std::vector<std::string> hint, other;
  loader.HintCompleteHandler.add([&](const std::string& t) { hint.push_back(t); });
  loader.CompleteHandler.add([&](const std::string& t) { other.push_back(t); });

  HttpCsvLoader::SHEET_NAME = "HINT";
  loader.CSVHintLoadStart();
  ASSERT_TRUE(pump_until([&] { return !hint.empty(); }));
  EXPECT_EQ(hint[0], as_export(testing::shipped_sheet("HINT")));

  HttpCsvLoader::SHEET_NAME = "STAGE";
  loader.CSVLoadStart();
  ASSERT_TRUE(pump_until([&] { return !other.empty(); }));
  EXPECT_EQ(CSVReader().ParseCSV(other[0]), CSVReader().ParseCSV(testing::shipped_sheet("STAGE")));
  EXPECT_EQ(hint.size(), 1u);
}

struct FailureCase {
  const char* what;
  std::string sheet;
  int server_failures;  // as SheetServer::fail; 0 = none
  bool unreachable;     // no server listens at the address
  std::string error;
  size_t requests;
};
std::ostream& operator<<(std::ostream& os, const FailureCase& c) { return os << c.what; }

class HttpCsvLoaderFailure : public HttpCsvLoaderTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HttpCsvLoaderFailure, IsRetriedBoundedAndReported) {
  const auto& c = GetParam();
  LogCapture log;
  std::string base = server.base();
  if (c.unreachable) {
    // Port 1 (tcpmux) is outside the ephemeral range, so the client cannot connect to itself
    // there, and nothing listens on it.
    base = "http://127.0.0.1:1/gviz/tq?tqx=out:csv&sheet=";
  }
  if (c.server_failures) server.fail(c.sheet, c.server_failures);
  HttpCsvLoader loader(nullptr, base);
  loader.retry = fast_retry(3);
  std::vector<std::string> completed, failed;
  loader.CompleteHandler.add([&](const std::string& t) { completed.push_back(t); });
  loader.FailedHandler.add([&](const std::string& s, const std::string& e) { failed.push_back(s + ": " + e); });

  HttpCsvLoader::SHEET_NAME = c.sheet;
  loader.CSVLoadStart();
  ASSERT_TRUE(pump_until([&] { return !completed.empty() || !failed.empty(); })) << log.all();
  ASSERT_TRUE(pump_until([&] { return loader.downloads_running() == 0; }));
  if (c.error.empty()) {
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(log.contains("attempt 1/3 failed: HTTP 503")) << log.all();
  } else {
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(failed[0].starts_with(c.sheet + ": ")) << failed[0];
    EXPECT_NE(failed[0].find(c.error), std::string::npos) << failed[0];
    EXPECT_TRUE(log.contains("sheet " + c.sheet + " could not be loaded")) << log.all();
    EXPECT_TRUE(completed.empty());
  }
  if (!c.unreachable) {
    EXPECT_EQ(server.requests().size(), c.requests);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpCsvLoaderFailure,
    ::testing::Values(FailureCase{"two 503 answers, then the sheet", "OBJECTDATA", 2, false, "", 3},
                      FailureCase{"a server that keeps failing", "OBJECTDATA", -1, false, "HTTP 500", 3},
                      FailureCase{"a sheet that is not there: no retry", "NOSUCHSHEET", 0, false, "HTTP 404", 1},
                      FailureCase{"nothing listening", "OBJECTDATA", 0, true, "onnect", 0}));

TEST_F(HttpCsvLoaderTest, TheSheetNameAtDeliveryChoosesTheEvent) {
  HttpCsvLoader loader(nullptr, server.base());
  std::vector<std::string> hint;
  loader.HintCompleteHandler.add([&](const std::string& t) { hint.push_back(t); });
  HttpCsvLoader::SHEET_NAME = "STAGE";
  loader.CSVLoadStart();
  HttpCsvLoader::SHEET_NAME = "HINT";  // changed while the download runs
  ASSERT_TRUE(pump_until([&] { return !hint.empty(); }));
  EXPECT_EQ(hint[0], as_export(testing::shipped_sheet("STAGE")));
}

TEST_F(HttpCsvLoaderTest, ALoaderDestroyedDuringADownloadDeliversNothing) {
  server.answer_after(300ms);
  bool called = false;
  {
    HttpCsvLoader loader(nullptr, server.base());
    loader.CompleteHandler.add([&](const std::string&) { called = true; });
    loader.FailedHandler.add([&](const std::string&, const std::string&) { called = true; });
    HttpCsvLoader::SHEET_NAME = "STAGE";
    loader.CSVLoadStart();
    std::this_thread::sleep_for(20ms);
  }  // the worker is stopped and joined here
  std::this_thread::sleep_for(350ms);
  engine::MainThreadQueue::instance().drain();
  EXPECT_FALSE(called);
}

// The boot sequence with every sheet from the remote spreadsheet.
class RemoteFirstStart : public HttpCsvLoaderTest {
 protected:
  RemoteFirstStart() : prefs(data.path()) {
    res.set_bundle(testing::shipped_bundle(bundle_dir.path()));
    settings.isSetupLoadType = SetupLoadType::Remote;
    settings.SHEET_URL = server.base();
  }
  std::vector<std::string> run_boot(SqlDatabase& db) {
    HttpCsvLoader loader(&db, settings.SHEET_URL);
    loader.retry = fast_retry(3);
    FirstStartSeeder seeder(db, loader, res, settings);
    std::vector<std::string> loaded;
    seeder.load_scene = [&](const std::string& s) { loaded.push_back(s); };
    seeder.Awake();
    seeder.Start();
    pump_until([&] { return !loaded.empty(); }, [&] {
      if (seeder.waiting_for_bundle()) seeder.BundleWait();
      seeder.Update();
    });
    return loaded;
  }
  int64_t lines(const std::string& sheet) {
    return int64_t(HttpCsvLoader::split_lines(testing::shipped_sheet(sheet)).size()) - 1;
  }

  TempFolder data, bundle_dir;
  PrefsInFolder prefs;
  MainResources res;
  AppSettings settings;
};

TEST_F(RemoteFirstStart, SeedsFromTheSpreadsheetExportInOrder) {
  LogCapture log;
  SqlDatabase db(data.path());
  ASSERT_EQ(run_boot(db), std::vector<std::string>{"TitleScene"}) << log.all();
  EXPECT_EQ(server.requests(), (std::vector<std::string>{"SAVEDATA", "OBJECTDATA", "PROGRESS"}));
  EXPECT_EQ(db.count_rows<SaveDataSource>(), 20);
  EXPECT_EQ(db.count_rows<ObjectDataSource>(), lines("OBJECTDATA"));
  EXPECT_EQ(db.count_rows<ProgressDataSource>(), lines("PROGRESS"));
  // The export quotes an empty cell: the seed keeps those two quotes (a stage reset empties them).
  EXPECT_EQ(db.query_text("SELECT stat FROM ObjectDataSource WHERE id = 1").value_or("?"), "\"\"");
  EXPECT_EQ(db.query_int("SELECT isclear FROM ProgressDataSource WHERE id = 1").value_or(0), 9);
  for (const char* line : {"セーブデータインサートします。", "オブジェクトデータインサートします。",
                           "プログレスデータインサートします。", "SyokaiSave"})
    EXPECT_TRUE(log.contains(line)) << line;
  engine::Prefs::instance().set_folder(data.path());
  EXPECT_EQ(engine::Prefs::instance().get_string("CREATETABLE"), "YES");
}

TEST_F(RemoteFirstStart, ASheetThatNeverLoadsSeedsEverythingFromTheBundleInstead) {
  LogCapture log;
  server.fail("PROGRESS", -1);
  SqlDatabase db(data.path());
  ASSERT_EQ(run_boot(db), std::vector<std::string>{"TitleScene"}) << log.all();
  EXPECT_TRUE(log.contains("remote sheet PROGRESS could not be loaded")) << log.all();
  // Rows exactly once, all from the bundle (whose empty cells are empty, not two quotes).
  EXPECT_EQ(db.count_rows<SaveDataSource>(), 20);
  EXPECT_EQ(db.count_rows<ObjectDataSource>(), lines("OBJECTDATA"));
  EXPECT_EQ(db.count_rows<ProgressDataSource>(), lines("PROGRESS"));
  EXPECT_EQ(db.query_text("SELECT stat FROM ObjectDataSource WHERE id = 1").value_or("?"), "");
  EXPECT_EQ(db.query_ints("SELECT MIN(id) FROM ObjectDataSource"), (std::vector<int64_t>{1}));
}

}  // namespace
}  // namespace game
