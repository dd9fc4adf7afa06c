/*
 * Brings CSV text in from a remote address and writes seed sheets into the three state tables. A
 * download ends in delivered or failed, which raise events; a handler can then pass the text to
 * ViewCSV, which checks the whole sheet, inserts its rows and raises the table's insert event. The
 * static SHEET_NAME is read when a download starts and again when its body arrives, so it must
 * stay unchanged in between.
 */
#include "game/data/http_csv_loader.hpp"

#include "engine/core/log.hpp"
#include "engine/core/main_thread.hpp"
#include "game/data/app_settings.hpp"

#include <algorithm>

namespace game {

std::string HttpCsvLoader::SHEET_NAME = "STAGE";

namespace {
constexpr auto kCh = engine::log::ch::http;

// The inserts of the three seed sheets: fixed statements, the row's fields bound in order.
struct SeedInsert {
  std::string_view table;
  std::string_view sheet;
  std::string_view sql;
};
// Column order is the contract with the sheets: fields are bound by position, so the third field
// of an OBJECTDATA row lands in stat. Reordering columns here without reordering the sheet would
// fill the wrong ones.
constexpr SeedInsert kSeedInserts[] = {
    {"SaveDataSource", "SAVEDATA",
     "INSERT INTO SaveDataSource (stage,stageclear_flg, hint1_flg, hint2_flg,hint3_flg,answer1_flg,answer2_flg,"
     "shortstory_flg,minigame1_flg,minigame2_flg,minigame3_flg,minigame4_flg) "
     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? ,?)"},
    {"ObjectDataSource", "OBJECTDATA",
     "INSERT INTO ObjectDataSource (name_jp,name, stat,section_data,action_data,trigger_data) "
     "VALUES (?, ?, ?, ?, ?, ?)"},
    {"ProgressDataSource", "PROGRESS",
     "INSERT INTO ProgressDataSource (object_name,clear_stat, is_hint,is_answer,isclear,hint_no,stage_no) "
     "VALUES (?, ?,?,?,?,?,?)"},
};

}  // namespace

HttpCsvLoader::HttpCsvLoader() = default;

HttpCsvLoader::HttpCsvLoader(SqlDatabase* db, std::string base) : dbManager(db), base_address(std::move(base)) {}

HttpCsvLoader::~HttpCsvLoader() = default;

std::string_view HttpCsvLoader::sheet_of_table(std::string_view table) {
  for (auto& s : kSeedInserts)
    if (s.table == table) return s.sheet;
  return {};
}

size_t HttpCsvLoader::downloads_running() const { return client_.running(); }

void HttpCsvLoader::CSVLoadStart() { start_download(); }

void HttpCsvLoader::CSVHintLoadStart() {
  engine::log::info(kCh, "{}", SHEET_NAME);
  engine::log::info(kCh, "CSVHintLoadStart");
  start_download();
}

void HttpCsvLoader::ReLoadGoogleSheet() { start_download(); }

void HttpCsvLoader::start_download() {
  // The copy keeps the name this download was started with, so a failure reports the right sheet
  // even if SHEET_NAME has changed by then.
  const std::string sheet = SHEET_NAME;
  if (base_address.empty()) {
    engine::log::error(kCh, "HttpCsvLoader: no remote sheet address is set; sheet {} cannot be loaded", sheet);
    // Delivered like any other result: on the main thread, after the caller has returned.
    std::weak_ptr<int> alive = alive_;
    // This task does not belong to client_, so destroying the loader does not drop it. alive_ goes
    // with the loader, and the expired weak pointer then keeps the task from touching a dead
    // object.
    engine::post_to_main([this, alive, sheet] {
      if (!alive.expired()) failed(sheet, "no remote sheet address", 0);
    });
    return;
  }
  engine::http::Request req;
  req.url = base_address + sheet;
  req.limits = limits;
  req.retry = retry;
  req.deadline = deadline;
  req.user_agent = "minamozaka/" + std::string(AppSettings::VERSION);
  engine::log::info(kCh, "HttpCsvLoader: loading sheet {} from {}", sheet, engine::http::host_of(req.url));
  client_.get(std::move(req), [this, sheet](const engine::http::Response& r) {
    if (r.ok) delivered(r.body);
    else failed(sheet, r.error, r.attempts);
  });
}

void HttpCsvLoader::delivered(const std::string& body) {
  if (SHEET_NAME == "HINT") {
    if (!HintCompleteHandler.empty()) HintCompleteHandler.invoke(body);
    engine::log::info(kCh, "{}", body);
  } else {
    CompleteHandler.invoke(body);
  }
}

void HttpCsvLoader::failed(const std::string& sheet, const std::string& error, int attempts) {
  engine::log::error(kCh, "HttpCsvLoader: sheet {} could not be loaded ({} attempt{}): {}", sheet, attempts,
                     attempts == 1 ? "" : "s", error);
  FailedHandler.invoke(sheet, error);
}

// For the text a CR LF b LF, the cut at index 1 yields a and skips the LF, the cut at index 4
// yields b, and start ends at 5, the size, so there are two lines. An empty line in the middle is
// kept as an empty view. The views point into text, which must outlive them.
std::vector<std::string_view> HttpCsvLoader::split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));  // a final line break adds no line
  return lines;
}

HttpCsvLoader::ViewResult HttpCsvLoader::ViewCSV(const std::string& text, const std::string& sourcename) {
  engine::log::info(kCh, "ViewCSV === {}sourcename === {}", text, sourcename);
  ViewResult result;
  const SeedInsert* ins = nullptr;
  for (auto& s : kSeedInserts)
    if (s.table == sourcename) ins = &s;
  if (!ins) {
    engine::log::error(kCh, "ViewCSV: no seed sheet fills a table named \"{}\"; nothing inserted", sourcename);
    last_view_ = result;
    return result;
  }
  result.known_table = true;
  const SeedSheet sheet = read_seed_sheet(text, ins->table, seed_limits);
  if (!sheet.ok()) {
    result.refused = sheet.refused;
    engine::log::error(kCh, "ViewCSV: sheet {} refused: {}; nothing of it was inserted", ins->sheet, sheet.refused);
  } else if (!dbManager) {
    engine::log::error(kCh, "ViewCSV: sheet {} has no database to go into", ins->sheet);
    // A missing database counts as one failure, so that zero inserted rows are not taken for
    // success.
    ++result.failed;
  } else {
    result.skipped = sheet.blank_rows;
    for (size_t r = 0; r < sheet.rows.size(); ++r) {
      const auto& fields = sheet.rows[r];
      SqlParams params(fields.begin(), fields.end());
      if (dbManager->execute(ins->sql, params) < 0) {
        engine::log::error(kCh, "ViewCSV: sheet {} data row {} could not be inserted", ins->sheet, r + 1);
        ++result.failed;
        // A refused row does not stop the loop: with 20 rows and only row 7 refused, inserted ends
        // at 19 and failed at 1. Rows already inserted are not undone here.
        continue;
      }
      ++result.inserted;
    }
  }
  // Must be stored before the event below is raised, because its handler looks at
  // last_view_result().
  last_view_ = result;
  engine::log::info(kCh, "ViewCSV: sheet {}: {} rows inserted, {} blank rows skipped, {} failed", ins->sheet,
                    result.inserted, result.skipped, result.failed);
  if (ins->table == "SaveDataSource") CompleteInsertHandler.invoke();
  else if (ins->table == "ObjectDataSource") ObjectCompleteInsertHandler.invoke();
  else ProgressCompleteInsertHandler.invoke();
  return result;
}

}  // namespace game
