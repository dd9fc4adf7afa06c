// Checks that the game's content holds together: every conversation key a script or sheet names
// is in the conversation sheet, every "event:" row names a method of a stage script, every
// checkpoint's hint number has its hint row, every object row of a screen has its scene object
// and every scene object named like an object row has its row, every picture, animation clip and
// sound named exists, every stage-script name of the per-stage name tables is bound on its stage's
// script, every walkthrough parses, and every conversation line, hint and opening page fits its
// panel with the real font, its lines breaking only at the spaces between phrases (no phrase
// longer than a line, no more lines than the panel shows).
//
// Beside those, what an escape game must not leave lying about: an item two pick-up rows give
// (an error), and as warnings for a person to judge (they never fail the check, so content that
// is being written is not blocked): a conversation or a stage-script event nothing reaches, a
// hint row no checkpoint shows, an item more than one object offers, a lock code that appears in
// none of the stage's texts, pictures' names or words drawn in its pictures.
//
// Prints the warnings ("warning: ...") and what is missing (file and line) and exits 1 on a
// problem; exits 0 when all is well.
//
// usage: mz_content_check REPO_ROOT
#include "engine/core/registry.hpp"
#include "game/app/registration.hpp"
#include "game/app/walkthrough.hpp"
#include "game/data/csv_reader.hpp"
#include "engine/render/text.hpp"
#include "game/stages/stage_names.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Checker {
  fs::path root, content;
  std::vector<std::string> problems;
  // Judgement calls for a person (content that nothing reaches, a code the stage never shows):
  // printed, but they do not fail the check, so content still being written is not blocked.
  std::vector<std::string> warnings;

  void report(const std::string& where, const std::string& what) { problems.push_back(where + ": " + what); }
  void warn(const std::string& where, const std::string& what) { warnings.push_back(where + ": " + what); }

  // content/check_ignore.txt: names the checks leave alone, one a line ("event METHOD" for an
  // event, "talk KEY" for a conversation, "item NAME" for an item offered in two places, "code
  // NAME" for a lock's code, or a scene object's name), each with a comment saying why.
  std::set<std::string> ignore_list;
  bool ignore_loaded = false;
  bool ignored(const std::string& entry) {
    if (!ignore_loaded) {
      ignore_loaded = true;
      if (fs::exists(content / "check_ignore.txt")) {
        std::istringstream in(read(content / "check_ignore.txt"));
        for (std::string l; std::getline(in, l);)
          if (!l.empty() && l[0] != '#') ignore_list.insert(l);
      }
    }
    return ignore_list.count(entry) != 0;
  }

  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string rel(const fs::path& p) const { return fs::relative(p, root).string(); }

  std::vector<game::CSVReader::Row> sheet(const std::string& name) {
    fs::path p = content / "bundles/myresources" / (name + ".csv");
    if (!fs::exists(p)) {
      report(rel(p), "the sheet is missing");
      return {};
    }
    std::string text = read(p);
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    return game::CSVReader().ParseCSV(text);
  }
  static std::string cell(const game::CSVReader::Row& r, size_t i) { return i < r.size() ? r[i] : std::string(); }

  // --- what the sheets define
  std::set<std::string> conversation_keys;
  std::map<std::string, int> stage_rows_line;
  std::vector<game::CSVReader::Row> stage, hint, progress, objects;

  void read_sheets() {
    stage = sheet("STAGE");
    hint = sheet("HINT");
    progress = sheet("PROGRESS");
    objects = sheet("OBJECTDATA");
    for (size_t i = 0; i < stage.size(); ++i) {
      const std::string k = cell(stage[i], 0);
      if (k.empty() || k == "終了" || k == "ステージクリア" || k.rfind("wait", 0) == 0 || k == "key") continue;
      conversation_keys.insert(k);
    }
  }

  void need_key(const std::string& key, const std::string& where) {
    if (!conversation_keys.count(key)) report(where, "conversation \"" + key + "\" is not in STAGE");
  }

  // --- scenes and prefabs
  std::set<std::string> scene_object_names;
  struct NamedObject {
    std::string name, file, path;
  };
  std::vector<NamedObject> game_objects;  // objects of the stage scene, for the row checks
  std::set<std::string> game_root_components;

  void walk_json(const json& j, const fs::path& file, const std::string& path, bool in_game) {
    if (j.is_string()) json_strings.insert(j.get<std::string>());
    if (j.is_object()) {
      if (j.contains("name") && j["name"].is_string()) {
        const std::string n = j["name"];
        scene_object_names.insert(n);
        if (in_game) game_objects.push_back({n, rel(file), path + "/" + n});
        if (in_game && n == "GAME" && j.contains("components"))
          for (auto& c : j["components"])
            if (c.contains("type") && c["type"].is_string()) game_root_components.insert(c["type"]);
      }
      if (j.contains("name") && j["name"].is_string() && j["name"].get<std::string>().rfind("item_", 0) == 0 &&
          rel(file).find("prefabs/area_") != std::string::npos && j.contains("components")) {
        bool shown = false;
        for (auto& c : j["components"]) shown |= c.is_object() && c.value("type", "") == "Image";
        if (shown) pickups[j["name"].get<std::string>()].push_back(rel(file) + ": " + path + "/" + j["name"].get<std::string>());
      }
      if (j.contains("include") && j["include"].is_string()) {
        fs::path inc = content / "prefabs" / (j["include"].get<std::string>() + ".json");
        if (!fs::exists(inc)) report(rel(file), "includes a missing prefab " + j["include"].get<std::string>());
      }
      for (auto& [k, v] : j.items()) {
        if (k == "src" && v.is_string() && !v.get<std::string>().empty() && !fs::exists(content / v.get<std::string>()))
          report(rel(file) + ": " + path, "picture " + v.get<std::string>() + " does not exist");
        if (k == "autoplay" && v.is_string() && !v.get<std::string>().empty()) need_clip(v, rel(file));
        // A TapAnswer names the line and the sound a tap on its object gives.
        if (k == "type" && v == "TapAnswer") {
          if (j.contains("line") && j["line"].is_string() && !j["line"].get<std::string>().empty()) need_key(j["line"], rel(file));
          if (j.contains("se") && j["se"].is_string() && !j["se"].get<std::string>().empty()) need_sound(j["se"], rel(file));
        }
        if (k == "method" && v.is_string() && j.contains("args") && j["args"].is_array() && !j["args"].empty() &&
            j["args"][0].is_string()) {
          const std::string m = v, a = j["args"][0];
          if (m == "SerifShow") need_key(a, rel(file));
          if (m == "playSE" || m == "playBGM" || m == "playFadeBGM") need_sound(a, rel(file));
          if (m == "Play") need_clip(a, rel(file));
        }
        const std::string child_path = j.contains("name") && j["name"].is_string() ? path + "/" + j["name"].get<std::string>() : path;
        walk_json(v, file, child_path, in_game);
      }
    } else if (j.is_array()) {
      for (auto& e : j) walk_json(e, file, path, in_game);
    }
  }

  void read_scenes() {
    std::set<std::string> game_prefabs;
    // The stage scene and what it includes make up the objects that rows must match.
    std::function<void(const fs::path&)> collect = [&](const fs::path& f) {
      json j = json::parse(read(f), nullptr, false);
      if (j.is_discarded()) return;
      std::function<void(const json&)> inc = [&](const json& x) {
        if (x.is_object()) {
          if (x.contains("include") && x["include"].is_string() && game_prefabs.insert(x["include"]).second)
            collect(content / "prefabs" / (x["include"].get<std::string>() + ".json"));
          for (auto& [k, v] : x.items()) inc(v);
        } else if (x.is_array()) {
          for (auto& e : x) inc(e);
        }
      };
      inc(j);
    };
    if (fs::exists(content / "scenes/Game.json")) collect(content / "scenes/Game.json");
    for (const char* dir : {"scenes", "prefabs"}) {
      if (!fs::exists(content / dir)) continue;
      for (auto& e : fs::recursive_directory_iterator(content / dir)) {
        if (e.path().extension() != ".json") continue;
        json j = json::parse(read(e.path()), nullptr, false);
        if (j.is_discarded()) {
          report(rel(e.path()), "is not valid JSON");
          continue;
        }
        std::string prefab = fs::relative(e.path(), content / "prefabs").replace_extension().string();
        const bool in_game = e.path() == content / "scenes/Game.json" || game_prefabs.count(prefab);
        walk_json(j, e.path(), "", in_game);
      }
    }
  }

  // --- sounds and clips
  std::set<std::string> sounds;
  void read_sounds() {
    json j = json::parse(read(content / "sound/clips.json"), nullptr, false);
    if (j.is_discarded()) {
      report("content/sound/clips.json", "is not valid JSON");
      return;
    }
    std::function<void(const json&)> walk = [&](const json& x) {
      if (x.is_object()) {
        if (x.contains("name") && x["name"].is_string()) sounds.insert(x["name"]);
        for (auto& [k, v] : x.items()) walk(v);
      } else if (x.is_array()) {
        for (auto& e : x) walk(e);
      }
    };
    walk(j);
  }
  void need_sound(const std::string& name, const std::string& where) {
    if (!sounds.count(name)) report(where, "sound \"" + name + "\" is not made by the sound tool");
  }
  void need_clip(const std::string& name, const std::string& where) {
    if (!fs::exists(content / "anim" / (name + ".json"))) report(where, "animation clip \"" + name + "\" does not exist");
  }

  // --- code
  std::set<std::string> code_strings;  // every string literal of the game's code
  std::vector<std::string> code_lines;  // every line of the game's code
  std::set<std::string> json_strings;  // every string value of the scenes and prefabs
  void read_code() {
    const std::regex serif(R"re(SerifShow\(\s*"([^"]+)")re");
    const std::regex se(R"re((?:playSE|playBGM|playFadeBGM)\(\s*"([^"]+)")re");
    const std::regex play(R"re(\bPlay\(\s*"([^"]+)")re");
    for (auto& e : fs::recursive_directory_iterator(root / "game")) {
      if (e.path().extension() != ".cpp" && e.path().extension() != ".hpp") continue;
      std::ifstream in(e.path());
      std::string line;
      int n = 0;
      const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
      while (std::getline(in, line)) {
        ++n;
        code_lines.push_back(line);
        for (std::sregex_iterator it(line.begin(), line.end(), literal), end; it != end; ++it) code_strings.insert((*it)[1]);
        const std::string where = rel(e.path()) + ":" + std::to_string(n);
        for (auto [re, kind] : {std::pair{&serif, 0}, std::pair{&se, 1}, std::pair{&play, 2}}) {
          for (std::sregex_iterator it(line.begin(), line.end(), *re), end; it != end; ++it) {
            const std::string name = (*it)[1];
            if (kind == 0) need_key(name, where);
            else if (kind == 1) need_sound(name, where);
            else need_clip(name, where);
          }
        }
      }
    }
  }

  // --- sheet cross-checks
  void check_sheets() {
    // "event:" rows name a method of a stage script.
    std::vector<const engine::TypeInfo*> stage_types;
    auto& reg = engine::Registry::instance();
    for (auto& name : reg.names()) {
      const bool stage_script = std::regex_match(name, std::regex("Stage[0-9]+")) || name == "StageCommon";
      if (stage_script || game_root_components.count(name)) stage_types.push_back(reg.find(name));
    }
    for (size_t i = 0; i < stage.size(); ++i) {
      const std::string ev = cell(stage[i], 5);
      if (ev.rfind("event:", 0) != 0) continue;
      const std::string method = ev.substr(6);
      if (ignored("event " + method)) continue;
      bool found = false;
      for (auto* t : stage_types) found |= t && t->has_method(method);
      if (!found) report("STAGE.csv:" + std::to_string(i + 1), "event \"" + method + "\" is no method of a stage script");
    }
    // Every checkpoint's hint number has its row in HINT (row n, counting the heading as 0).
    for (size_t i = 1; i < progress.size(); ++i) {
      const std::string hn = cell(progress[i], 5);
      if (hn.empty() || hn == "STAGE") continue;
      int n = 0;
      try {
        n = std::stoi(hn);
      } catch (...) {
        report("PROGRESS.csv:" + std::to_string(i + 1), "hint number \"" + hn + "\" is not a number");
        continue;
      }
      if (n <= 0 || size_t(n) >= hint.size())
        report("PROGRESS.csv:" + std::to_string(i + 1), "hint number " + hn + " has no row in HINT");
    }
    // Object rows against the stage scene's objects, and pick-up conversations.
    std::set<std::string> row_names;
    std::set<std::string> game_names;
    for (auto& o : game_objects) game_names.insert(o.name);
    for (size_t i = 1; i < objects.size(); ++i) {
      const std::string name = cell(objects[i], 1), section = cell(objects[i], 3), action = cell(objects[i], 4);
      if (name.empty()) continue;
      row_names.insert(name);
      row_names_all.insert(name);
      if (action == "Get") get_rows.insert(name);
      const std::string where = "OBJECTDATA.csv:" + std::to_string(i + 1);
      const bool story_flag = std::regex_match(name, std::regex("st[0-9]{2}_.*"));
      if (!story_flag && section.size() == 1 && section[0] >= 'A' && section[0] <= 'H' && !game_names.count(name))
        report(where, "object \"" + name + "\" has no scene object in the stage scene");
      if (action == "Get") need_key("get_" + name, where);
    }
    const std::regex row_like("[a-h]_[a-z0-9_]+|item_[a-z0-9_]+");
    for (auto& o : game_objects)
      if (std::regex_match(o.name, row_like) && !row_names.count(o.name) && !ignored(o.name))
        report(o.file + ": " + o.path, "scene object \"" + o.name + "\" has no row in OBJECTDATA");
  }

  // --- text fit
  // The Text component of the object at `names` (a path of object names from the file's root).
  std::optional<std::pair<engine::TextStyle, engine::Vec2>> text_box(const fs::path& file,
                                                                     const std::vector<std::string>& names) {
    json j = json::parse(read(file), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    std::vector<const json*> level;
    if (j.contains("object")) level.push_back(&j["object"]);
    if (j.contains("objects"))
      for (auto& o : j["objects"]) level.push_back(&o);
    const json* found = nullptr;
    for (size_t k = 0; k < names.size(); ++k) {
      found = nullptr;
      for (const json* o : level)
        if (o->value("name", "") == names[k]) found = o;
      if (!found) return std::nullopt;
      level.clear();
      if (found->contains("children"))
        for (auto& c : (*found)["children"]) level.push_back(&c);
    }
    if (!found || !found->contains("rect") || !found->contains("components")) return std::nullopt;
    const json& rect = (*found)["rect"];
    engine::Vec2 size;
    if (rect.contains("xywh")) size = {rect["xywh"][2].get<float>(), rect["xywh"][3].get<float>()};
    else if (rect.contains("size")) size = {rect["size"][0].get<float>(), rect["size"][1].get<float>()};
    else return std::nullopt;
    for (auto& c : (*found)["components"]) {
      if (c.value("type", "") != "Text") continue;
      engine::TextStyle st;
      st.size = c.value("size", 32);
      st.line_spacing = c.value("line_spacing", 1.f);
      return std::pair{st, size};
    }
    return std::nullopt;
  }

  // A text laid out in its box: every line that a wrap starts must follow a space, and the lines
  // must fit the box's height unless it scrolls.
  void check_fit(const std::string& text, const engine::TextStyle& style, engine::Vec2 box, bool scrolls,
                 const std::string& where, engine::TextMeasurer& m) {
    if (text.empty()) return;
    engine::TextLayout layout = engine::layout_text(text, style, box, m);
    std::u32string plain;
    for (auto& span : engine::parse_rich_text(text, style.size, style.color))
      for (size_t i = 0; i < span.text.size();) {
        unsigned char c = span.text[i];
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < len && i + k < span.text.size(); ++k) cp = (cp << 6) | (span.text[i + k] & 0x3F);
        i += len;
        if (cp != U'\r') plain += cp;
      }
    for (size_t l = 1; l < layout.lines.size(); ++l) {
      const int first = layout.lines[l].first_char;
      if (first <= 0 || first > int(plain.size())) continue;
      const char32_t before = plain[first - 1];
      if (before == U'\n' || before == U' ' || before == U'\u3000') continue;
      std::string line;
      for (auto& run : layout.lines[l].runs) line += run.text;
      report(where, "a phrase is broken at a line end: the line \"" + line + "\" starts inside a word");
      break;
    }
    if (!scrolls && layout.size.y > box.y + 1)
      report(where, "the text needs " + std::to_string(layout.lines.size()) + " lines and does not fit its panel");
  }

  void check_text_fit() {
    engine::FontLibrary fonts;
    if (!fonts.available()) {
      report("font", "the game's font is missing; texts could not be measured");
      return;
    }
    engine::FontMeasurer m(fonts);
    auto serif = text_box(content / "prefabs/story/serif_window.json", {"SerifWindow", "SerifArea", "Panel", "Text"});
    auto hint_box = text_box(content / "prefabs/story/hint_window.json",
                         {"HintWindow", "Card", "Front", "ContentScrollRect", "Content"});
    auto opening = text_box(content / "scenes/OpeningScene.json", {"Opening", "SerifArea", "Panel", "Text"});
    if (!serif) report("content/prefabs/story/serif_window.json", "no conversation text box to measure lines in");
    if (!hint_box) report("content/prefabs/story/hint_window.json", "no hint text box to measure hints in");
    if (!opening) report("content/scenes/OpeningScene.json", "no opening text box to measure pages in");
    if (serif)
      for (size_t i = 1; i < stage.size(); ++i)
        check_fit(cell(stage[i], 6), serif->first, serif->second, false, "STAGE.csv:" + std::to_string(i + 1), m);
    if (hint_box)
      for (size_t i = 1; i < hint.size(); ++i)
        for (size_t col : {size_t(1), size_t(3)})
          check_fit(cell(hint[i], col), hint_box->first, hint_box->second, true,
                    "HINT.csv:" + std::to_string(i + 1), m);
    if (opening) {
      json j = json::parse(read(content / "scenes/OpeningScene.json"), nullptr, false);
      std::function<void(const json&)> pages = [&](const json& x) {
        if (x.is_object()) {
          if (x.value("type", "") == "Opening" && x.contains("textList"))
            for (size_t k = 0; k < x["textList"].size(); ++k)
              check_fit(x["textList"][k].get<std::string>(), opening->first, opening->second, false,
                        "OpeningScene.json: page " + std::to_string(k + 1), m);
          for (auto& [key, v] : x.items()) pages(v);
        } else if (x.is_array()) {
          for (auto& e : x) pages(e);
        }
      };
      pages(j);
    }
  }

  // --- escape-game lint: what a player can never meet, and what would puzzle a person
  std::set<std::string> get_rows;  // object rows a tap picks up ("Get")
  std::set<std::string> row_names_all;  // every object row's name

  // A conversation no code, scene or row names. Keys the game builds ("get_" + an object row's
  // name) count as named when their row exists.
  void check_unreached_conversations() {
    std::map<std::string, int> line_of;
    for (size_t i = 1; i < stage.size(); ++i)
      if (const std::string k = cell(stage[i], 0); conversation_keys.count(k) && !line_of.count(k)) line_of[k] = int(i + 1);
    for (const auto& [key, line] : line_of) {
      if (code_strings.count(key) || json_strings.count(key) || ignored("talk " + key)) continue;
      if (key.rfind("get_", 0) == 0 && get_rows.count(key.substr(4))) continue;
      // A key the code puts together from a literal prefix and a name ("cmn_" + object).
      bool built = false;
      for (size_t cut = key.find('_'); cut != std::string::npos && !built; cut = key.find('_', cut + 1))
        built = code_strings.count(key.substr(0, cut + 1)) && (json_strings.count(key.substr(cut + 1)) || row_names_all.count(key.substr(cut + 1)));
      if (!built) warn("STAGE.csv:" + std::to_string(line), "conversation \"" + key + "\" is named by no script, scene or row");
    }
  }

  // A stage script's own method that no conversation row, scene or other code calls.
  void check_unreached_events() {
    std::set<std::string> row_events;
    for (size_t i = 0; i < stage.size(); ++i)
      if (const std::string ev = cell(stage[i], 5); ev.rfind("event:", 0) == 0) row_events.insert(ev.substr(6));
    auto& reg = engine::Registry::instance();
    for (auto& name : reg.names()) {
      if (!std::regex_match(name, std::regex("Stage[0-9]+"))) continue;
      const engine::TypeInfo* t = reg.find(name);
      if (!t) continue;
      for (const auto& [method, overloads] : t->methods) {
        if (row_events.count(method) || json_strings.count(method) || ignored("event " + method)) continue;
        // Calls in code: the name followed by "(" on a line that neither defines nor binds it.
        const std::regex call("\\b" + method + "\\s*\\(");
        const std::regex defines("(::|void |bool |int |std::string |engine::Routine )" + method + "\\s*\\(|method<");
        bool called = false;
        for (const std::string& l : code_lines)
          if (std::regex_search(l, call) && !std::regex_search(l, defines)) {
            called = true;
            break;
          }
        if (!called) warn("the stage script " + name, "event \"" + method + "\" is reached by no conversation row, scene or script");
      }
    }
  }

  // A hint row that no checkpoint shows.
  void check_hint_rows() {
    std::set<int> named;
    for (size_t i = 1; i < progress.size(); ++i) {
      try {
        named.insert(std::stoi(cell(progress[i], 5)));
      } catch (...) {
      }
    }
    for (size_t i = 1; i < hint.size(); ++i)
      if (!cell(hint[i], 1).empty() && !named.count(int(i)))
        warn("HINT.csv:" + std::to_string(i + 1), "hint " + std::to_string(i) + " (\"" + cell(hint[i], 0) +
                                                      "\") belongs to no checkpoint in PROGRESS");
  }

  // An item the sheets give twice (two pick-up rows: a second copy in the item box) is a fault;
  // an item two objects of the screens and windows show for the taking is for a person to judge.
  std::map<std::string, std::vector<std::string>> pickups;  // item -> "file: path" of objects showing it
  void check_items_given_twice() {
    std::map<std::string, std::vector<int>> rows;
    for (size_t i = 1; i < objects.size(); ++i)
      if (cell(objects[i], 4) == "Get") rows[cell(objects[i], 1)].push_back(int(i + 1));
    for (const auto& [name, lines] : rows)
      if (lines.size() > 1)
        report("OBJECTDATA.csv:" + std::to_string(lines[1]), "item \"" + name + "\" is given twice (also row " +
                                                              std::to_string(lines[0]) + ")");
    for (const auto& [item, where] : pickups)
      if (where.size() > 1 && !ignored("item " + item)) {
        std::string all;
        for (auto& w : where) all += (all.empty() ? "" : ", ") + w;
        warn(where[1], "item \"" + item + "\" can be picked up in more than one place (" + all + ")");
      }
  }

  // A lock's code should be found in what the stage shows: its conversations, its hints, the
  // names of its pictures or the words drawn in them. Digits are compared as a player reads
  // them ("8月24日" holds 0824: the digits in order, leading zeros dropped).
  void check_lock_answers() {
    auto digits = [](const std::string& t) {
      std::string d;
      for (size_t i = 0; i < t.size(); ++i) {
        const unsigned char c = t[i];
        if (c >= '0' && c <= '9') d += char(c);
        // Full-width digits: EF BC 90 .. EF BC 99.
        else if (c == 0xEF && i + 2 < t.size() && (unsigned char)t[i + 1] == 0xBC && (unsigned char)t[i + 2] >= 0x90 &&
                 (unsigned char)t[i + 2] <= 0x99) {
          d += char('0' + ((unsigned char)t[i + 2] - 0x90));
          i += 2;
        }
      }
      return d;
    };
    std::vector<std::string> texts;
    for (size_t i = 1; i < stage.size(); ++i) texts.push_back(cell(stage[i], 6));
    for (size_t i = 1; i < hint.size(); ++i) texts.push_back(cell(hint[i], 1) + " " + cell(hint[i], 3));
    for (const std::string& str : json_strings)
      if (str.size() > 4 && str.substr(str.size() - 4) == ".svg") {
        texts.push_back(fs::path(str).stem().string());
        // The words drawn in the picture.
        const std::string svg = read(content / str);
        const std::regex words(">([^<]+)</text>");
        for (std::sregex_iterator it(svg.begin(), svg.end(), words), end; it != end; ++it) texts.push_back((*it)[1]);
      } else if (str.size() > 4 && str.substr(str.size() - 4) == ".png") {
        texts.push_back(fs::path(str).stem().string());
      }
    for (size_t i = 1; i < objects.size(); ++i) {
      const std::string trig = cell(objects[i], 5);
      if (trig.rfind("code@", 0) != 0) continue;
      const std::string code = trig.substr(5);
      std::string want = digits(code);
      const bool numeric = want.size() == code.size();
      while (numeric && want.size() > 1 && want[0] == '0') want.erase(0, 1);
      bool found = false;
      for (const std::string& t : texts)
        if (t.find(code) != std::string::npos || (numeric && !want.empty() && digits(t).find(want) != std::string::npos)) {
          found = true;
          break;
        }
      if (!found && !ignored("code " + cell(objects[i], 1)))
        warn("OBJECTDATA.csv:" + std::to_string(i + 1), "the code " + code + " of \"" + cell(objects[i], 1) +
                                                           "\" appears in no conversation, hint or picture");
    }
  }

  // Every stage-script name other scripts use by name is bound on its stage's script.
  void check_stage_names() {
    for (auto& p : game::check_stage_names(game::all_stage_names())) report("game/stages/stage_names.hpp", p);
  }

  void check_walkthroughs() {
    if (!fs::exists(content / "walkthroughs")) return;
    for (auto& e : fs::directory_iterator(content / "walkthroughs")) {
      if (e.path().extension() != ".walk") continue;
      std::vector<game::WalkStep> steps;
      std::string error;
      if (!game::Walkthrough::parse(read(e.path()), steps, error)) report(rel(e.path()), error);
      for (auto& st : steps)
        if (st.words[0] == "play" && !fs::exists(e.path().parent_path() / st.words[1]))
          report(rel(e.path()), "line " + std::to_string(st.line) + ": plays " + st.words[1] + ", which does not exist");
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mz_content_check REPO_ROOT\n");
    return 2;
  }
  game::register_all_types();
  engine::Registry::instance().verify_or_exit();
  Checker c;
  c.root = fs::absolute(argv[1]);
  c.content = c.root / "content";
  c.read_sheets();
  c.read_sounds();
  c.read_scenes();
  c.read_code();
  c.check_sheets();
  c.check_stage_names();
  c.check_walkthroughs();
  c.check_text_fit();
  c.check_unreached_conversations();
  c.check_unreached_events();
  c.check_hint_rows();
  c.check_items_given_twice();
  c.check_lock_answers();
  // One line per place, in a stable order.
  std::sort(c.problems.begin(), c.problems.end());
  c.problems.erase(std::unique(c.problems.begin(), c.problems.end()), c.problems.end());
  std::sort(c.warnings.begin(), c.warnings.end());
  c.warnings.erase(std::unique(c.warnings.begin(), c.warnings.end()), c.warnings.end());
  for (auto& w : c.warnings) std::printf("warning: %s\n", w.c_str());
  for (auto& p : c.problems) std::printf("%s\n", p.c_str());
  if (!c.problems.empty()) {
    std::printf("content check: %zu problem(s)\n", c.problems.size());
    return 1;
  }
  std::printf("content check: all names resolve\n");
  return 0;
}
