/*
 * Answers a tap from a TalkRow: an optional progress mark, then an optional line, then true so
 * that the close-up opens.
 */
#include "game/objects/talking_object.hpp"

#include "game/objects/object_util.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/query_manager_script.hpp"

namespace game {

bool talking_object::CheckExec() {
  const TalkRow& r = row();
  // A mark_stage of 0 disables the mark; with 2, only stage 2 writes it.
  if (r.mark_stage != 0 && objects::stage_no(gameController) == r.mark_stage && queryManager)
    queryManager->UpdObjectData(std::string(r.mark), "CHECK");
  if (!r.conversation.empty()) objects::talk(gameController, std::string(r.conversation));
  return true;
}

}  // namespace game
