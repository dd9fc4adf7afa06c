#pragma once
// SerifController: the stage scene's dialogue player. It plays conversations of the serif sheet
// "STAGE" in the dialogue panel, one step a tap: lines typed out by the typewriter with a
// coloured name tag, portraits that fade in and out, waits that close the panel for some
// seconds, "event:" rows delivered to the stage scripts as stage messages, and the stage-clear
// line that records the clear. The game controller starts conversations (SerifShow) and turns
// the two progress events into the stage messages "SerifShowNowrow" / "SerifShowFinishrow".
//
// Scene references left unset are found when the script wakes: the panel "SerifArea" with its
// children "Tap_area", the next-line "Arrow", the typewriter's Text and "NameTag" (its child
// "Text" is the name tag), the portrait layer "Chars" whose children are the portraits (named
// after their portrait names when FaceSources is empty), and "UIHeader", "Itembox" and
// "MoveArea" under "UI". So a scene only needs the script and the serif_window prefab.
//
// Serif is the standalone line-list builder over a scene's own conversation script
// ("CSV/" + scene name); nothing in the game calls it, a scene may bind its Make.
//
// Main thread only.
#include "engine/core/event.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"
#include "game/data/csv_reader.hpp"
#include "game/stage/serif_link.hpp"
#include "game/story/serif_sheet.hpp"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Text;
class Typewriter;
class Button;
}  // namespace engine

namespace game {

class GameController;
class ScreenController;
class QueryManagerScript;
class HttpCsvLoader;

// A portrait: the name used in the sheet's character column and the object that shows it.
struct FaceSource {
  std::string FaceName;
  engine::Object* FaceObj = nullptr;
};

class SerifController : public engine::Component, public SerifEvents {
 public:
  MZ_SCRIPT(SerifController, engine::Component);
  SerifController();
  ~SerifController() override;

  // Scene references.
  GameController* gameController = nullptr;
  ScreenController* screenController = nullptr;
  QueryManagerScript* queryManager = nullptr;
  engine::Object* UIHeader = nullptr;
  engine::Object* Itembox = nullptr;
  engine::Object* MoveBtns = nullptr;
  engine::Object* SerifArea = nullptr;
  engine::Object* tapArea = nullptr;
  engine::Object* arrow = nullptr;
  engine::Object* SerifArrow = nullptr;
  engine::Typewriter* typewriter = nullptr;
  engine::Text* NameTag = nullptr;
  // The name tag's plate; shown only while a line has a speaker.
  engine::Object* NameTagPlate = nullptr;
  engine::Object* Chars = nullptr;
  std::vector<FaceSource> FaceSources;

  // The parsed sheet and the running conversation.
  SheetRows res;
  int endrowPos = 0;
  bool isSerifAreaTapEvent = false;
  std::deque<std::string> dialogueLines;
  std::deque<int> nowposLines;
  std::deque<std::string> eventqueLines;
  std::deque<std::string> charaeventqueLines;
  std::deque<std::string> faceLines;

  // Loading.
  void loadSerif(int stagenum) override;
  void CSVLoaded(const std::string& csvtext);

  // Conversations.
  void SerifEvent(const std::string& key) override;
  void SerifCommonEvent(const std::string& text) override;
  void SerifCommonsEvent(const std::vector<std::string>& texts);
  void ShowScript();
  void OnClickSerifArea();
  // Gives the tap area back (the fallback of the 0.2 s tap limit without a game controller).
  void EnableTapArea();
  void SerifAreaOpen();
  void SerifAreaClose();
  void PrepareHidden() override;
  engine::Routine WaitTime(int sec, engine::Object* obj);

  // Portraits.
  void CharaShow(const std::string& name);
  void CharaHide(const std::string& name);
  void Chara_All_Hide();

  // The range of a conversation for other scripts: {start row, end row position}.
  SerifRange extern_get_stringRow(const std::string& key);
  void SerifArrowAnimation();

  void awake() override;
  void start() override;
  static void bind(engine::Binder<SerifController>& b);

 private:
  void _Start();
  void find_scene_objects();
  void wire_tap_area();
  void clear_queues();
  void run_chara_event(const std::string& entry);
  // Sends a stage message to "GAME"; false when there is no "GAME" or it has no scripts.
  bool send_stage(const std::string& method);
  void stage_clear();
  void set_name_tag(const std::string& entry);
  engine::Button* tap_button() const;
  void parse_sheet(const std::string& text);

  CSVReader csvreader_;
  std::unique_ptr<HttpCsvLoader> loader_;
};

// The standalone line-list builder over "CSV/" + the active scene's name.
class Serif : public engine::Component {
 public:
  MZ_SCRIPT(Serif, engine::Component);
  std::deque<std::string> dialogueLines;
  std::deque<int> nowposLines;
  SheetRows res;
  int endrowPos = 0;
  CSVReader csvreader;
  std::string color = "#ffffff";
  std::string size = "24";
  engine::Event<> MakeCompleteHandler;

  void Make(const std::string& key);
  static void bind(engine::Binder<Serif>& b);
};

}  // namespace game
