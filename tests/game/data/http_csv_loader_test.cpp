/*
 * Runs the sheet loader, and the first start built on it, against a real HTTP server on the
 * loopback address. SheetServer answers on threads of its own with a stored sheet, a set failure
 * or a scripted behaviour; the loader fetches in the background and delivers through the
 * main-thread queue, so a test has to pump that queue before it can see an event. The boot tests
 * add a seeder and compare the full tables with those a bundle start produces, also when the
 * server misbehaves. The loader's sheet name is static and shared by all loaders, so the fixture
 * resets it around each test.
 */
#include "game/data/first_start_seeder.hpp"
#include "game/data/http_csv_loader.hpp"

#include "engine/core/main_thread.hpp"
#include "engine/platform/prefs.hpp"
#include "game/data/csv_reader.hpp"

#include "data_fixtures.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <zlib.h>

#include <atomic>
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
  // A cell a"b comes out as "a""b", and a row of x and an empty cell as "x","". Parsing first and
  // quoting afterwards changes the form of the sheet but not its values.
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
    // The handler runs on the server's threads while the test thread changes the same maps, so
    // each access to them takes the mutex.
    server_.Get("/spreadsheets/d/TEST/gviz/tq", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string sheet = req.get_param_value("sheet");
      Behaviour behaviour;
      {
        std::lock_guard lock(mutex_);
        // The behaviour is copied out and called after the lock is released. It may wait for a
        // minute, and holding the mutex that long would block other requests and the test's own
        // calls.
        if (auto it = behaviours_.find(sheet); it != behaviours_.end()) behaviour = it->second;
      }
      if (behaviour) {
        {
          std::lock_guard lock(mutex_);
          requests_.push_back(sheet);
        }
        behaviour(req, res);
        return;
      }
      int fail = 0;
      std::string body;
      bool found = false;
      std::chrono::milliseconds delay{0};
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(sheet);
        if (auto it = failures_.find(sheet); it != failures_.end() && it->second != 0) {
          fail = 500 + (it->second > 0 ? 3 : 0);  // a counted failure is 503, a lasting one 500
          // With a count of 2 the first two requests get 503 and leave 1, then 0; the third one
          // gets the sheet. A count of -1 is never changed, so the failure lasts.
          if (it->second > 0) --it->second;
        }
        if (auto it = sheets_.find(sheet); it != sheets_.end()) {
          found = true;
          body = it->second;
        }
        delay = delay_;
      }
      // Sleeps outside the lock for the same reason, using the delay copied while it was held.
      std::this_thread::sleep_for(delay);
      // The order ranks the answers: a wrong output format first, then a set failure, then an
      // unknown sheet. That is why fail() also works on a sheet that was never served.
      if (req.get_param_value("tqx") != "out:csv") res.status = 400;
      else if (fail) res.status = fail;
      else if (!found) res.status = 404;
      else res.set_content(body, "text/csv; charset=utf-8");
    });
    // Binding happens here and not in the thread, so port_ is known before anyone can ask for a
    // URL.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~SheetServer() {
    stopping_ = true;  // releases handlers that wait or drip
    server_.stop();
    // The handlers use the mutex and the maps, so the thread must have ended before the members
    // are destroyed. Destroying a std::thread that is still joinable would also end the program.
    thread_.join();
  }
  using Behaviour = std::function<void(const httplib::Request&, httplib::Response&)>;
  // The sheet is answered by `b` instead of its text.
  void behave(const std::string& sheet, Behaviour b) {
    // A behaviour outranks the sheet's text, failure count and delay, since the handler looks for
    // it first.
    std::lock_guard lock(mutex_);
    behaviours_[sheet] = std::move(b);
  }
  // Sleeps in small steps until `d` passed or the server stops; false when it stops.
  bool pause(std::chrono::milliseconds d) const {
    const auto end = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < end) {
      if (stopping_) return false;
      // Short steps let a long pause end soon after the server begins to stop; one sleep of 60 s
      // would hold up the destructor for as long.
      std::this_thread::sleep_for(10ms);
    }
    return !stopping_;
  }
  std::string url(const std::string& sheet) const { return base() + sheet; }
  std::string base() const {
    // Ends in "sheet=", so that a sheet name can simply be appended.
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
    // Applies to stored sheets and failures alike, but not to scripted behaviours, which do their
    // own waiting.
    std::lock_guard lock(mutex_);
    delay_ = d;
  }
  std::vector<std::string> requests() {
    // Hands out a copy made under the lock. Each attempt is recorded on arrival, so a retry shows
    // up as a repeated name.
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
  std::map<std::string, Behaviour> behaviours_;
  // Atomic because pause() reads it without the mutex.
  std::atomic<bool> stopping_{false};
  std::chrono::milliseconds delay_{0};
  std::vector<std::string> requests_;
};

// Runs main-thread work (and `frame`) until `done` holds or 10 s pass.
bool pump_until(const std::function<bool()>& done, const std::function<void()>& frame = {}) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < end) {
    // The handlers run here, on the test's thread, so the tests can collect results in plain
    // vectors without a lock. Draining comes before done(), so work delivered in this round
    // already counts.
    engine::MainThreadQueue::instance().drain();
    if (frame) frame();
    if (done()) return true;
    std::this_thread::sleep_for(2ms);
  }
  // Running out of time is reported and not asserted here; the caller has to check the result.
  return false;
}

void fast_retry(HttpCsvLoader& loader, int attempts) {
  // Counts the first try as well: 3 means one request and at most two retries.
  loader.retry.max_attempts = attempts;
  loader.retry.first_delay = 10ms;
  loader.retry.max_delay = 40ms;
  loader.limits.attempt_timeout = 5s;
  loader.limits.connect_timeout = 2s;
}

class HttpCsvLoaderTest : public ::testing::Test {
 protected:
  HttpCsvLoaderTest() {
    // Served in the quoted export form, so the tests meet the sheets as a spreadsheet would send
    // them and not as they are shipped.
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
  // These tests only download, so no database is handed over.
  HttpCsvLoader loader(nullptr, server.base());
  fast_retry(loader, 1);
  std::vector<std::string> hint, other;
  loader.HintCompleteHandler.add([&](const std::string& t) { hint.push_back(t); });
  loader.CompleteHandler.add([&](const std::string& t) { other.push_back(t); });

  HttpCsvLoader::SHEET_NAME = "HINT";
  loader.CSVHintLoadStart();
  ASSERT_TRUE(pump_until([&] { return !hint.empty(); }));
  // The hint text is compared unparsed, so it has to arrive byte for byte as the server sent it.
  EXPECT_EQ(hint[0], as_export(testing::shipped_sheet("HINT")));

  HttpCsvLoader::SHEET_NAME = "STAGE";
  loader.CSVLoadStart();
  ASSERT_TRUE(pump_until([&] { return !other.empty(); }));
  EXPECT_EQ(CSVReader().ParseCSV(other[0]), CSVReader().ParseCSV(testing::shipped_sheet("STAGE")));
  // The STAGE download must not have reached the hint event as well.
  EXPECT_EQ(hint.size(), 1u);
}

// One way a download can go wrong and what must come of it. An empty `error` means that the
// retries succeed in the end; otherwise it is a part of the text reported to FailedHandler.
struct FailureCase {
  const char* what;
  std::string sheet;
  int server_failures;  // as SheetServer::fail; 0 = none
  bool unreachable;     // no server listens at the address
  std::string error;
  // Requests that reached the server, retries included.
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
  fast_retry(loader, 3);
  std::vector<std::string> completed, failed;
  loader.CompleteHandler.add([&](const std::string& t) { completed.push_back(t); });
  loader.FailedHandler.add([&](const std::string& s, const std::string& e) { failed.push_back(s + ": " + e); });

  HttpCsvLoader::SHEET_NAME = c.sheet;
  loader.CSVLoadStart();
  ASSERT_TRUE(pump_until([&] { return !completed.empty() || !failed.empty(); })) << log.all();
  // An event may arrive while its download still counts as running. Waiting for zero keeps
  // draining the queue, so a second event would be caught by the size checks below.
  ASSERT_TRUE(pump_until([&] { return loader.downloads_running() == 0; }));
  if (c.error.empty()) {
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(log.contains("attempt 1/3 failed: HTTP 503")) << log.all();
  } else {
    // Three failed attempts still make a single report, with the sheet's name in front.
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(failed[0].starts_with(c.sheet + ": ")) << failed[0];
    EXPECT_NE(failed[0].find(c.error), std::string::npos) << failed[0];
    EXPECT_TRUE(log.contains("sheet " + c.sheet + " could not be loaded")) << log.all();
    EXPECT_TRUE(completed.empty());
  }
  // In the unreachable case the loader never talks to this server, so its request list says
  // nothing.
  if (!c.unreachable) {
    EXPECT_EQ(server.requests().size(), c.requests);
  }
}

// Two 503 answers and the sheet make 3 requests, just within the limit of three attempts. A 404 is
// final and costs one request. "onnect" leaves out the first letter so that the match does not
// depend on its case.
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
  // The text is not delivered until pump_until drains the queue, so the new name is in place by
  // then however fast the download was. The STAGE text therefore arrives at the hint event.
  HttpCsvLoader::SHEET_NAME = "HINT";  // changed while the download runs
  ASSERT_TRUE(pump_until([&] { return !hint.empty(); }));
  EXPECT_EQ(hint[0], as_export(testing::shipped_sheet("STAGE")));
}

TEST_F(HttpCsvLoaderTest, ALoaderDestroyedDuringADownloadDeliversNothing) {
  server.answer_after(300ms);
  // Declared outside the loader's scope because the handlers refer to it and a late delivery would
  // write to it.
  bool called = false;
  {
    HttpCsvLoader loader(nullptr, server.base());
    loader.CompleteHandler.add([&](const std::string&) { called = true; });
    loader.FailedHandler.add([&](const std::string&, const std::string&) { called = true; });
    HttpCsvLoader::SHEET_NAME = "STAGE";
    loader.CSVLoadStart();
    // Gives the request time to get under way, so that the loader is destroyed in the middle of
    // it.
    std::this_thread::sleep_for(20ms);
  }  // the worker is stopped and joined here
  // Longer than the server's 300 ms delay. An answer that still found its way into the queue would
  // be there for the drain below to run.
  std::this_thread::sleep_for(350ms);
  engine::MainThreadQueue::instance().drain();
  EXPECT_FALSE(called);
}

// Every row of the three tables, every column, as text with its SQLite type: two seedings are
// the same when these are equal.
std::vector<std::string> dump_tables(SqlDatabase& db) {
  std::vector<std::string> out;
  for (const char* t : {"SaveDataSource", "ObjectDataSource", "ProgressDataSource"}) {
    auto rows = db.query_rows(std::string("SELECT * FROM ") + t + " ORDER BY id");
    if (!rows) {
      // Leaves a mark instead of skipping the table, so a table that cannot be read differs from
      // one that is empty.
      out.push_back(std::string(t) + ": unreadable");
      continue;
    }
    for (auto& row : *rows) {
      std::string line = t;
      for (auto& cell : row) {
        line += '|';
        // describe() adds the type, so the number 1 and the text "1", or an empty text and NULL,
        // do not pass as equal.
        line += cell.describe();
      }
      out.push_back(line);
    }
  }
  return out;
}

// The boot sequence with every sheet from the remote spreadsheet.
class RemoteFirstStart : public HttpCsvLoaderTest {
 protected:
  RemoteFirstStart() : prefs(data.path()) {
    res.set_bundle(testing::shipped_bundle(bundle_dir.path()));
    settings.isSetupLoadType = SetupLoadType::Remote;
    settings.SHEET_URL = server.base();
    settings.FIRST_START_BUDGET_SECONDS = 3;
    // 262144 bytes, the figure that the oversized cases expect to find in the log.
    settings.SHEET_MAX_BYTES = 256 * 1024;
  }
  std::vector<std::string> run_boot(SqlDatabase& db, const std::function<void(HttpCsvLoader&)>& tune = {}) {
    HttpCsvLoader loader(&db, settings.SHEET_URL);
    fast_retry(loader, 3);
    // Runs after fast_retry, so a test can override the values set there.
    if (tune) tune(loader);
    // Declared after the loader it refers to, and so destroyed before it.
    FirstStartSeeder seeder(db, loader, res, settings);
    std::vector<std::string> loaded;
    seeder.load_scene = [&](const std::string& s) { loaded.push_back(s); };
    seeder.Awake();
    seeder.Start();
    // The result is not checked: on a timeout `loaded` stays empty and the caller's comparison
    // with "TitleScene" fails. Each round acts as one frame, polling for the bundle only while the
    // seeder waits for it.
    pump_until([&] { return !loaded.empty(); }, [&] {
      if (seeder.waiting_for_bundle()) seeder.BundleWait();
      seeder.Update();
    });
    return loaded;
  }
  // The tables as a first start from the bundle seeds them.
  std::vector<std::string> bundled_tables() {
    TempFolder other;
    // Seeding saves its result in the preferences. A separate folder keeps that out of the test's
    // own, where it would make the boot under test skip its seeding.
    engine::Prefs::instance().set_folder(other.path());
    SqlDatabase db(other.path());
    AppSettings local = settings;
    local.isSetupLoadType = SetupLoadType::Local;
    HttpCsvLoader loader(&db);
    FirstStartSeeder seeder(db, loader, res, local);
    bool loaded = false;
    seeder.load_scene = [&](const std::string&) { loaded = true; };
    seeder.Awake();
    seeder.Start();
    // Nothing is downloaded here, so a few frames are enough and the queue needs no pumping.
    for (int f = 0; f < 10 && !loaded; ++f) {
      if (seeder.waiting_for_bundle()) seeder.BundleWait();
      seeder.Update();
    }
    auto out = dump_tables(db);
    // Has to happen before returning: `other` goes away with this function, and the boot under
    // test must find its own folder, still without a finished first start.
    engine::Prefs::instance().set_folder(data.path());
    return out;
  }

  TempFolder data, bundle_dir;
  PrefsInFolder prefs;
  MainResources res;
  AppSettings settings;
};

TEST_F(RemoteFirstStart, AQuotedExportSeedsExactlyWhatTheBundleSeeds) {
  // Taken before LogCapture starts, so the log lines of this reference boot cannot satisfy or
  // spoil the checks below.
  const auto expected = bundled_tables();
  // The save table alone has 20 rows, so more than 20 lines show that the other tables hold data
  // too and that two broken dumps are not being compared.
  ASSERT_GT(expected.size(), 20u);
  LogCapture log;
  SqlDatabase db(data.path());
  ASSERT_EQ(run_boot(db), std::vector<std::string>{"TitleScene"}) << log.all();
  // One request per sheet and in seeding order; a retry would add a name.
  EXPECT_EQ(server.requests(), (std::vector<std::string>{"SAVEDATA", "OBJECTDATA", "PROGRESS"}));
  // The export quotes every cell, an empty one as "": byte for byte the bundle's rows.
  EXPECT_EQ(dump_tables(db), expected);
  EXPECT_FALSE(log.contains("resource bundle instead")) << log.all();
  for (const char* line : {"セーブデータインサートします。", "オブジェクトデータインサートします。",
                           "プログレスデータインサートします。", "SyokaiSave"})
    EXPECT_TRUE(log.contains(line)) << line;
  engine::Prefs::instance().set_folder(data.path());
  EXPECT_EQ(engine::Prefs::instance().get_string("CREATETABLE"), "YES");
}

// gzip of `bytes` bytes of seed-looking text: a few kilobytes that unpack to a flood.
std::string gzip_bomb(size_t bytes) {
  z_stream z{};
  // 15 is the largest window, and adding 16 makes zlib write a gzip header and trailer instead of
  // its own.
  deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  std::string chunk;
  while (chunk.size() < 64 * 1024) chunk += "1,9,9,9,9,9,9,9,9,9,9,9\n";
  std::string out(64 * 1024, '\0');
  size_t produced = 0;
  // The input is rounded up to whole chunks. A row has 24 bytes, so a chunk holds 2731 rows or
  // 65544 bytes, and 64 MiB takes 1024 rounds.
  for (size_t fed = 0; fed < bytes; fed += chunk.size()) {
    z.next_in = reinterpret_cast<Bytef*>(chunk.data());
    z.avail_in = uInt(chunk.size());
    const int flush = fed + chunk.size() >= bytes ? Z_FINISH : Z_NO_FLUSH;
    do {
      // Growing may move the buffer, so next_out is worked out again from `produced` on every
      // pass.
      if (out.size() - produced < 16 * 1024) out.resize(out.size() * 2);
      z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
      z.avail_out = uInt(out.size() - produced);
      deflate(&z, flush);
      // avail_out counts the free bytes up to the end of the buffer, so the difference is the
      // total written so far, not just by this call.
      produced = out.size() - z.avail_out;
    } while (z.avail_in > 0 || (flush == Z_FINISH && z.avail_out == 0));
  }
  deflateEnd(&z);
  // Cuts off the unused end of the buffer, which would otherwise be sent as part of the body.
  out.resize(produced);
  return out;
}

// One way a server can misbehave. `setup` gets the server as an argument because the case list is
// built before any test, and so any server, exists.
struct HostileCase {
  const char* what;
  std::string sheet;  // the sheet that misbehaves
  std::function<void(SheetServer&, const std::string& sheet)> setup;
  std::string reason;  // in the fallback's log line
};
std::ostream& operator<<(std::ostream& os, const HostileCase& c) { return os << c.what; }

class HostileServer : public RemoteFirstStart, public ::testing::WithParamInterface<HostileCase> {};

// Whatever the server does, the first start ends within its budget with the bundled sheets, and
// a log line says why.
TEST_P(HostileServer, EndsWithinTheBudgetWithTheBundledSheets) {
  const auto& c = GetParam();
  const auto expected = bundled_tables();
  c.setup(server, c.sheet);
  LogCapture log;
  SqlDatabase db(data.path());
  const auto started = std::chrono::steady_clock::now();
  // The low-speed time is cut to 1 s for these cases, and the 3 s budget covers all the sheets
  // together.
  ASSERT_EQ(run_boot(db, [](HttpCsvLoader& l) { l.limits.low_speed_time = 1s; }), std::vector<std::string>{"TitleScene"})
      << log.all();
  const auto took = std::chrono::steady_clock::now() - started;
  // 3 * 1000 + 1500 = 4500 ms: the budget, and some room for the work around the downloads.
  EXPECT_LT(took, std::chrono::milliseconds(int(settings.FIRST_START_BUDGET_SECONDS * 1000) + 1500));
  EXPECT_TRUE(log.contains("seeding every sheet from the resource bundle instead")) << log.all();
  EXPECT_TRUE(log.contains(c.reason)) << log.all();
  // Full equality also rules out a mixture: rows from remote sheets that arrived before the bad
  // one must not stay in the tables.
  EXPECT_EQ(dump_tables(db), expected);
  engine::Prefs::instance().set_folder(data.path());
  EXPECT_EQ(engine::Prefs::instance().get_string("CREATETABLE"), "YES");
}

SheetServer::Behaviour answer(std::string body, std::string type = "text/csv") {
  // The text is moved into the closure, which keeps it for as long as the server holds the
  // behaviour. Each request gets a copy, so a retry is answered in the same way.
  return [body = std::move(body), type = std::move(type)](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, type);
  };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileServer,
    ::testing::Values(
        HostileCase{"never answers", "SAVEDATA",
                    [](SheetServer& s, const std::string& sheet) {
                      s.behave(sheet, [&s](const httplib::Request&, httplib::Response& res) {
                        // Far longer than the whole boot may take; the server's destructor ends it
                        // early.
                        s.pause(60s);
                        res.status = 500;
                      });
                    },
                    "remote sheet SAVEDATA"},
        HostileCase{"drips a byte a second", "OBJECTDATA",
                    [](SheetServer& s, const std::string& sheet) {
                      s.behave(sheet, [&s](const httplib::Request&, httplib::Response& res) {
                        res.set_chunked_content_provider("text/csv", [&s](size_t, httplib::DataSink& sink) {
                          // Returning false ends the response, which lets the handler finish when
                          // the server stops.
                          if (!s.pause(1s)) return false;
                          sink.write("n", 1);
                          return true;
                        });
                      });
                    },
                    "remote sheet OBJECTDATA"},
        HostileCase{"an endless body", "SAVEDATA",
                    [](SheetServer& s, const std::string& sheet) {
                      s.behave(sheet, [](const httplib::Request&, httplib::Response& res) {
                        res.set_chunked_content_provider("text/csv", [](size_t, httplib::DataSink& sink) {
                          // Built once and sent again on each call. A block is 683 rows or 16392
                          // bytes, so the sixteenth one takes the total to 262272 and over the
                          // limit.
                          static const std::string rows = [] {
                            std::string r;
                            while (r.size() < 16384) r += "1,9,9,9,9,9,9,9,9,9,9,9\n";
                            return r;
                          }();
                          return sink.write(rows.data(), rows.size());
                        });
                      });
                    },
                    "larger than 262144 bytes"},
        HostileCase{"a compressed bomb", "SAVEDATA",
                    [](SheetServer& s, const std::string& sheet) {
                      // Static, so it is compressed once and the handler can use it without a
                      // capture.
                      static const std::string bomb = gzip_bomb(64u << 20);
                      s.behave(sheet, [](const httplib::Request&, httplib::Response& res) {
                        // Makes the client unpack the body. The limit therefore has to hold for
                        // the unpacked bytes, as the small compressed body gives no warning.
                        res.set_header("Content-Encoding", "gzip");
                        res.set_content(bomb, "text/csv");
                      });
                    },
                    "larger than 262144 bytes"},
        HostileCase{"200 with an HTML page", "SAVEDATA",
                    [](SheetServer& s, const std::string& sheet) {
                      // The status is 200, so only the answer itself can give the page away.
                      s.behave(sheet, answer("<!DOCTYPE html><html><body>Sign in</body></html>", "text/html"));
                    },
                    "refused: it is an HTML"},
        HostileCase{"200 with an empty body", "SAVEDATA",
                    [](SheetServer& s, const std::string& sheet) { s.behave(sheet, answer("")); },
                    "refused: it is empty"},
        HostileCase{"200 with the header only", "PROGRESS",
                    [](SheetServer& s, const std::string& sheet) {
                      // PROGRESS is the last sheet asked for, so two good remote sheets have
                      // already arrived when this one is refused.
                      s.behave(sheet, answer("object_name,clear_stat,is_hint,is_answer,isclear,STAGE,stage_no\n"));
                    },
                    "refused: it has no usable rows"},
        HostileCase{"wrong column counts", "OBJECTDATA",
                    [](SheetServer& s, const std::string& sheet) {
                      // The header counts as row 1 and the shelf as row 2, with six fields of
                      // which two are empty. The door in row 3 has only two.
                      s.behave(sheet, answer("name_jp,name,stat,section_data,action_data,trigger_data\n棚,a_shelf,,A,Win,\n扉,a_door\n"));
                    },
                    "refused: row 3 has 2 fields, 6 are needed"},
        HostileCase{"binary", "OBJECTDATA",
                    [](SheetServer& s, const std::string& sheet) {
                      // The length is given because the text contains zero bytes; without it the
                      // string would end at the first of them.
                      s.behave(sheet, answer(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png"));
                    },
                    "refused: it is not"},
        HostileCase{"far more valid rows than the bundled sheet", "OBJECTDATA",
                    [](SheetServer& s, const std::string& sheet) {
                      std::string body = "name_jp,name,stat,section_data,action_data,trigger_data\n";
                      // Each row is valid with six fields, and 3000 of them stay below 70000
                      // bytes. The size limit is not reached, so the number of rows has to be what
                      // gets the sheet refused.
                      for (int i = 0; i < 3000; ++i) body += "物,a_obj" + std::to_string(i) + ",,A,Win,\n";
                      s.behave(sheet, answer(body));
                    },
                    "far more than the game's own sheet"},
        HostileCase{"a redirect to file:", "SAVEDATA",
                    [](SheetServer& s, const std::string& sheet) {
                      s.behave(sheet, [](const httplib::Request&, httplib::Response& res) {
                        // The redirect must count as a failed download, so the sheet is reported
                        // like any other that could not be loaded.
                        res.set_redirect("file:///etc/passwd");
                      });
                    },
                    "remote sheet SAVEDATA could not be loaded"},
        HostileCase{"a redirect loop", "SAVEDATA",
                    [](SheetServer& s, const std::string& sheet) {
                      // The address is taken during setup, when the port is known, and captured by
                      // value. Each redirect leads back to the same handler, so the chain ends
                      // only when the client gives up.
                      const std::string self = s.url(sheet);
                      s.behave(sheet, [self](const httplib::Request&, httplib::Response& res) { res.set_redirect(self); });
                    },
                    "edirect"}));

TEST_F(RemoteFirstStart, ASheetThatNeverLoadsSeedsEverythingFromTheBundleInstead) {
  const auto expected = bundled_tables();
  LogCapture log;
  // The first two sheets load normally and PROGRESS fails on every attempt, so the fallback comes
  // when most of the remote data is already in hand.
  server.fail("PROGRESS", -1);
  SqlDatabase db(data.path());
  ASSERT_EQ(run_boot(db), std::vector<std::string>{"TitleScene"}) << log.all();
  EXPECT_TRUE(log.contains("remote sheet PROGRESS could not be loaded")) << log.all();
  // Rows exactly once, all from the bundle.
  EXPECT_EQ(dump_tables(db), expected);
  // Ids begin at 1 as in a plain bundle start; the abandoned remote sheets have used up none.
  EXPECT_EQ(db.query_ints("SELECT MIN(id) FROM ObjectDataSource"), (std::vector<int64_t>{1}));
}

}  // namespace
}  // namespace game
