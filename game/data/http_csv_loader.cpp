#include "game/data/http_csv_loader.hpp"

#include "engine/core/log.hpp"
#include "engine/core/main_thread.hpp"
#include "game/data/app_settings.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace game {

std::string HttpCsvLoader::SHEET_NAME = "STAGE";

namespace {

// The inserts of the three seed sheets: fixed statements, the line's fields bound in order.
struct SeedInsert {
  std::string_view table;
  std::string_view sheet;
  std::string_view sql;
};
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

// The columns a seed line fills, in order: the record's fields after `id`.
template <Record T>
std::vector<std::pair<std::string_view, bool>> seed_columns() {
  std::vector<std::pair<std::string_view, bool>> out;
  for (size_t i = 1; i < TableDesc<T>::fields.size(); ++i)
    out.emplace_back(TableDesc<T>::fields[i].name, TableDesc<T>::fields[i].is_int());
  return out;
}
std::vector<std::pair<std::string_view, bool>> seed_columns_of(std::string_view table) {
  if (table == TableDesc<SaveDataSource>::name) return seed_columns<SaveDataSource>();
  if (table == TableDesc<ObjectDataSource>::name) return seed_columns<ObjectDataSource>();
  return seed_columns<ProgressDataSource>();
}

// An integer cell holds decimal digits (a sign allowed; spaces around it are read by SQLite).
bool is_integer_text(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string host_of(std::string_view url) {
  auto p = url.find("://");
  if (p == std::string_view::npos) return "(no host)";
  url.remove_prefix(p + 3);
  return std::string(url.substr(0, url.find_first_of("/?#")));
}

void curl_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct HttpResult {
  bool ok = false;
  bool retryable = false;
  long status = 0;
  std::string body;
  std::string error;
};

size_t write_body(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;  // non-zero aborts the transfer
}

HttpResult http_get(const std::string& url, const HttpCsvLoader::RetryPolicy& policy, std::atomic<bool>& cancelled) {
  HttpResult r;
  CURL* curl = curl_easy_init();
  if (!curl) {
    r.error = "cannot start an HTTP request";
    return r;
  }
  char errbuf[CURL_ERROR_SIZE] = {0};
  const std::string agent = "minamozaka/" + std::string(AppSettings::VERSION);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);  // the export answers through a redirect
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(policy.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(policy.connect_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &cancelled);
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  curl_easy_cleanup(curl);

  if (rc != CURLE_OK) {
    r.error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    r.retryable = rc != CURLE_UNSUPPORTED_PROTOCOL && rc != CURLE_URL_MALFORMAT && rc != CURLE_ABORTED_BY_CALLBACK;
  } else if (r.status >= 400) {
    r.error = "HTTP " + std::to_string(r.status);
    // A missing or forbidden sheet stays so; a busy or failing server may recover.
    r.retryable = r.status >= 500 || r.status == 408 || r.status == 429;
  } else {
    r.ok = true;
    if (r.body.compare(0, 3, "\xEF\xBB\xBF") == 0) r.body.erase(0, 3);
  }
  return r;
}

}  // namespace

HttpCsvLoader::HttpCsvLoader() { curl_init_once(); }

HttpCsvLoader::HttpCsvLoader(SqlDatabase* db, std::string base) : dbManager(db), base_address(std::move(base)) {
  curl_init_once();
}

HttpCsvLoader::~HttpCsvLoader() {
  {
    std::lock_guard lock(cancel_->mutex);
    cancel_->cancelled = true;
  }
  cancel_->cv.notify_all();
  for (auto& w : workers_)
    if (w.thread.joinable()) w.thread.join();
}

std::string_view HttpCsvLoader::sheet_of_table(std::string_view table) {
  for (auto& s : kSeedInserts)
    if (s.table == table) return s.sheet;
  return {};
}

size_t HttpCsvLoader::downloads_running() const {
  size_t n = 0;
  for (auto& w : workers_)
    if (!w.done->load()) ++n;
  return n;
}

void HttpCsvLoader::reap_finished() {
  std::erase_if(workers_, [](Worker& w) {
    if (!w.done->load()) return false;
    if (w.thread.joinable()) w.thread.join();
    return true;
  });
}

void HttpCsvLoader::CSVLoadStart() { start_download(); }

void HttpCsvLoader::CSVHintLoadStart() {
  engine::log::info("http", "{}", SHEET_NAME);
  engine::log::info("http", "CSVHintLoadStart");
  start_download();
}

void HttpCsvLoader::ReLoadGoogleSheet() { start_download(); }

void HttpCsvLoader::start_download() {
  reap_finished();
  const std::string sheet = SHEET_NAME;
  const std::string url = base_address + sheet;
  std::weak_ptr<int> alive = alive_;
  auto done = std::make_shared<std::atomic<bool>>(false);

  if (base_address.empty()) {
    engine::log::error("http", "HttpCsvLoader: no remote sheet address is set; sheet {} cannot be loaded", sheet);
    engine::post_to_main([this, alive, sheet] {
      if (!alive.expired()) failed(sheet, "no remote sheet address", 0);
    });
    return;
  }
  engine::log::info("http", "HttpCsvLoader: loading sheet {} from {}", sheet, host_of(url));

  auto cancel = cancel_;
  const RetryPolicy policy = retry;
  // Outstanding until the worker has posted its result: a headless run waits for it.
  engine::MainThreadQueue::instance().work_started();
  std::thread t([this, alive, cancel, policy, sheet, url, done] {
    auto delay = policy.first_delay;
    const int attempts = std::max(1, policy.max_attempts);
    for (int attempt = 1;; ++attempt) {
      HttpResult r = http_get(url, policy, cancel->cancelled);
      if (cancel->cancelled) break;
      if (r.ok) {
        engine::post_to_main([this, alive, body = std::move(r.body)] {
          if (!alive.expired()) delivered(body);
        });
        break;
      }
      if (!r.retryable || attempt >= attempts) {
        engine::post_to_main([this, alive, sheet, error = r.error, attempt] {
          if (!alive.expired()) failed(sheet, error, attempt);
        });
        break;
      }
      engine::log::warn("http", "HttpCsvLoader: sheet {} attempt {}/{} failed: {}; trying again in {} ms", sheet,
                        attempt, attempts, r.error, delay.count());
      std::unique_lock lock(cancel->mutex);
      if (cancel->cv.wait_for(lock, delay, [&] { return cancel->cancelled.load(); })) break;
      delay = std::min(delay * 2, policy.max_delay);
    }
    done->store(true);
    engine::MainThreadQueue::instance().work_finished();
  });
  workers_.push_back({std::move(t), done});
}

void HttpCsvLoader::delivered(const std::string& body) {
  if (SHEET_NAME == "HINT") {
    if (!HintCompleteHandler.empty()) HintCompleteHandler.invoke(body);
    engine::log::info("http", "{}", body);
  } else {
    CompleteHandler.invoke(body);
  }
}

void HttpCsvLoader::failed(const std::string& sheet, const std::string& error, int attempts) {
  engine::log::error("http", "HttpCsvLoader: sheet {} could not be loaded ({} attempt{}): {}", sheet, attempts,
                     attempts == 1 ? "" : "s", error);
  FailedHandler.invoke(sheet, error);
}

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

std::vector<std::string> HttpCsvLoader::split_seed_fields(std::string_view line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = line.find(',', start);
    std::string_view f = line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (f != "\"\"") {
      while (!f.empty() && f.front() == '"') f.remove_prefix(1);
      while (!f.empty() && f.back() == '"') f.remove_suffix(1);
    }
    fields.emplace_back(f);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return fields;
}

HttpCsvLoader::ViewResult HttpCsvLoader::ViewCSV(const std::string& text, const std::string& sourcename) {
  engine::log::info("http", "ViewCSV === {}sourcename === {}", text, sourcename);
  ViewResult result;
  const SeedInsert* ins = nullptr;
  for (auto& s : kSeedInserts)
    if (s.table == sourcename) ins = &s;
  if (!ins) {
    engine::log::error("http", "ViewCSV: no seed sheet fills a table named \"{}\"; nothing inserted", sourcename);
    last_view_ = result;
    return result;
  }
  result.known_table = true;
  if (!dbManager) {
    engine::log::error("http", "ViewCSV: sheet {} has no database to go into", ins->sheet);
    ++result.failed;
  } else {
    const auto columns = seed_columns_of(ins->table);
    const auto lines = split_lines(text);
    for (size_t li = 1; li < lines.size(); ++li) {
      const size_t line_no = li + 1;  // the header is line 1
      auto fields = split_seed_fields(lines[li]);
      // An empty cell of a spreadsheet export arrives as two quotes.
      auto blank = [](const std::string& f) { return f.empty() || f == "\"\""; };
      if (std::all_of(fields.begin(), fields.end(), blank)) {
        engine::log::info("http", "ViewCSV: sheet {} line {} is blank; skipped", ins->sheet, line_no);
        ++result.skipped;
        continue;
      }
      if (fields.size() < columns.size()) {
        engine::log::error("http", "ViewCSV: sheet {} line {} has {} fields, {} are needed; line skipped", ins->sheet,
                           line_no, fields.size(), columns.size());
        ++result.skipped;
        continue;
      }
      fields.resize(columns.size());  // fields beyond the insert's are ignored
      std::string_view bad_column;
      for (size_t c = 0; c < columns.size() && bad_column.empty(); ++c)
        if (columns[c].second && !blank(fields[c]) && !is_integer_text(fields[c])) bad_column = columns[c].first;
      if (!bad_column.empty()) {
        const auto c = size_t(std::find_if(columns.begin(), columns.end(), [&](auto& col) { return col.first == bad_column; }) -
                              columns.begin());
        engine::log::error("http", "ViewCSV: sheet {} line {}: {} must be an integer, not \"{}\"; line skipped",
                           ins->sheet, line_no, bad_column, fields[c]);
        ++result.skipped;
        continue;
      }
      SqlParams params(fields.begin(), fields.end());
      if (dbManager->execute(ins->sql, params) < 0) {
        engine::log::error("http", "ViewCSV: sheet {} line {} could not be inserted", ins->sheet, line_no);
        ++result.failed;
        continue;
      }
      ++result.inserted;
    }
  }
  last_view_ = result;
  engine::log::info("http", "ViewCSV: sheet {}: {} rows inserted, {} lines skipped, {} failed", ins->sheet,
                    result.inserted, result.skipped, result.failed);
  if (ins->table == "SaveDataSource") CompleteInsertHandler.invoke();
  else if (ins->table == "ObjectDataSource") ObjectCompleteInsertHandler.invoke();
  else ProgressCompleteInsertHandler.invoke();
  return result;
}

}  // namespace game
