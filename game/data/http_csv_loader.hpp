#pragma once
// HttpCsvLoader: fetches a named CSV sheet from the remote spreadsheet export, and seeds a
// state table from a seed sheet (ViewCSV).
//
// Downloads: the address is the remote base address (AppSettings::SHEET_URL) followed by
// SHEET_NAME as it is when the download starts. The request runs on a worker thread (libcurl);
// its result is delivered on the main thread through engine::post_to_main, where SHEET_NAME is
// read again: "HINT" raises HintCompleteHandler, any other name CompleteHandler, with the body.
// A failed request (network error, HTTP error status) is logged and retried with a bounded,
// doubling back-off; once the attempts are used up (or at once for a request that cannot
// succeed, such as 404) the error is logged and FailedHandler is raised with the sheet name and
// the error text, so a caller never waits for an event that will not come.
//
// SHEET_NAME and CompleteHandler are shared by the callers of a loader: start the next remote
// load only from the handler of the previous one. Nothing cancels a running download except
// destroying its loader, which stops the worker and drops the result undelivered.
//
// ViewCSV(text, table): the seed sheets' own reading. Lines are split at CR LF, CR or LF; the
// first line is a header; every other line is split at every comma (quotes give no protection)
// and each field loses its leading and trailing double quotes, except a field of exactly two
// double quotes, which stays. One insert per line, in sheet order, binding the first fields.
// A line with fewer fields than its insert binds, or with an integer column that holds no
// integer, is skipped with an error naming the sheet and the line; a line of empty fields only
// (a spreadsheet's blank row; its export writes an empty cell as two quotes) is skipped quietly.
// Then the table's insert event is raised.
//
// Main thread only, except the worker threads it owns.
#include "engine/core/event.hpp"
#include "game/data/sql.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace game {

class HttpCsvLoader {
 public:
  using OnCompleteDelegate = std::function<void(const std::string&)>;
  using OnHintCompleteDelegate = std::function<void(const std::string&)>;
  using OnCompleteInsertDelegate = std::function<void()>;
  using OnObjectCompleteInsertDelegate = std::function<void()>;
  using OnProgressCompleteInsertDelegate = std::function<void()>;
  // Sheet name and error text of a remote sheet that could not be loaded.
  using OnFailedDelegate = std::function<void(const std::string&, const std::string&)>;

  // The sheet the next download fetches; shared by every loader. Initially "STAGE".
  static std::string SHEET_NAME;

  // The scene's SQL access layer, used by ViewCSV.
  SqlDatabase* dbManager = nullptr;
  // The remote base address; the sheet name is appended to it unchanged.
  std::string base_address;

  struct RetryPolicy {
    int max_attempts = 4;                              // first try included
    std::chrono::milliseconds first_delay{1000};       // before the second attempt
    std::chrono::milliseconds max_delay{8000};         // the delay doubles up to this
    std::chrono::seconds timeout{20};                  // one whole request
    std::chrono::seconds connect_timeout{10};
  };
  RetryPolicy retry;

  // Handlers are added under an engine::HandlerKey (owner, tag) and remove themselves when called.
  engine::Event<const std::string&> CompleteHandler;
  engine::Event<const std::string&> HintCompleteHandler;
  engine::Event<> CompleteInsertHandler;
  engine::Event<> ObjectCompleteInsertHandler;
  engine::Event<> ProgressCompleteInsertHandler;
  engine::Event<const std::string&, const std::string&> FailedHandler;

  HttpCsvLoader();
  explicit HttpCsvLoader(SqlDatabase* db, std::string base = {});
  ~HttpCsvLoader();
  HttpCsvLoader(const HttpCsvLoader&) = delete;
  HttpCsvLoader& operator=(const HttpCsvLoader&) = delete;

  // Starts a download of the current SHEET_NAME.
  void CSVLoadStart();
  // Logs SHEET_NAME and "CSVHintLoadStart", then starts the download.
  void CSVHintLoadStart();
  // Starts the download again (for a reload button).
  void ReLoadGoogleSheet();

  struct ViewResult {
    bool known_table = false;
    int inserted = 0;
    int skipped = 0;  // lines left out for too few fields or a non-integer in an integer column
    int failed = 0;   // inserts the database refused
  };
  // Seeds `sourcename` ("SaveDataSource", "ObjectDataSource" or "ProgressDataSource") from a seed
  // sheet, then raises that table's insert event. Any other table name inserts and raises nothing.
  ViewResult ViewCSV(const std::string& text, const std::string& sourcename);

  // The result of the last ViewCSV (the boot sequence checks it when the insert event arrives).
  const ViewResult& last_view_result() const { return last_view_; }
  // Downloads whose worker has not finished yet.
  size_t downloads_running() const;

  // The line and field splitting of ViewCSV.
  static std::vector<std::string_view> split_lines(std::string_view text);
  static std::vector<std::string> split_seed_fields(std::string_view line);
  // The seed sheet that fills a table ("SaveDataSource" -> "SAVEDATA"); empty for other names.
  static std::string_view sheet_of_table(std::string_view table);

 private:
  struct Cancel {
    std::mutex mutex;
    std::condition_variable cv;
    std::atomic<bool> cancelled{false};
  };
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void start_download();
  void delivered(const std::string& body);
  void failed(const std::string& sheet, const std::string& error, int attempts);
  void reap_finished();

  std::shared_ptr<Cancel> cancel_ = std::make_shared<Cancel>();
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::vector<Worker> workers_;
  ViewResult last_view_;
};

}  // namespace game
