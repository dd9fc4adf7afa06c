#pragma once
// HttpCsvLoader: fetches a named CSV sheet from the remote spreadsheet export, and seeds a
// state table from a seed sheet (ViewCSV).
//
// Downloads: the address is the remote base address (AppSettings::SHEET_URL) followed by
// SHEET_NAME as it is when the download starts. The request goes through engine::http (a worker
// thread, every limit of `limits`, retries by `retry`, the optional `deadline` for the whole
// request); its result is delivered on the main thread, where SHEET_NAME is read again: "HINT"
// raises HintCompleteHandler, any other name CompleteHandler, with the body. A failed request is
// logged and FailedHandler is raised with the sheet name and the error text, so a caller never
// waits for an event that will not come.
//
// SHEET_NAME and CompleteHandler are shared by the callers of a loader: start the next remote
// load only from the handler of the previous one. Nothing cancels a running download except
// destroying its loader, which stops the worker and drops the result undelivered.
//
// ViewCSV(text, table): seeds a table from a seed sheet. The sheet is read and checked whole
// first (game/data/seed_sheet.hpp: the quoting-aware reader, the header, every row, the limits);
// a refused sheet inserts nothing and the reason is logged and kept in last_view_result(). Then
// one insert per row, in sheet order, and the table's insert event is raised either way.
//
// Main thread only, except the worker threads it owns.
#include "engine/core/event.hpp"
#include "engine/platform/http.hpp"
#include "game/data/seed_sheet.hpp"
#include "game/data/sql.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

  // Bounds of every download (body size, time, protocols, redirects) and its retries.
  engine::http::Limits limits;
  engine::http::Retry retry;
  // When set, every download of this loader ends by then, retries included.
  std::optional<engine::http::Clock::time_point> deadline;
  // Applied by ViewCSV (the first start sets a row limit for remote sheets).
  SeedSheetLimits seed_limits;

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
    int skipped = 0;      // blank rows left out
    int failed = 0;       // inserts the database refused
    std::string refused;  // why the sheet was refused as a whole (nothing inserted)
  };
  // Seeds `sourcename` ("SaveDataSource", "ObjectDataSource" or "ProgressDataSource") from a seed
  // sheet, then raises that table's insert event. Any other table name inserts and raises nothing.
  ViewResult ViewCSV(const std::string& text, const std::string& sourcename);

  // The result of the last ViewCSV (the boot sequence checks it when the insert event arrives).
  const ViewResult& last_view_result() const { return last_view_; }
  // Downloads whose worker has not finished yet.
  size_t downloads_running() const;

  // Lines of a text split at CR LF, CR or LF (a final line break adds no line).
  static std::vector<std::string_view> split_lines(std::string_view text);
  // The seed sheet that fills a table ("SaveDataSource" -> "SAVEDATA"); empty for other names.
  static std::string_view sheet_of_table(std::string_view table);

 private:
  void start_download();
  void delivered(const std::string& body);
  void failed(const std::string& sheet, const std::string& error, int attempts);

  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // weak copies tell posted work we are gone
  engine::http::Client client_;
  ViewResult last_view_;
};

}  // namespace game
