/*
 * Leads the player out of the game to the store, social, mail and share pages. The addresses are
 * built from the settings and go through open_outward, which hands the current allow list to the
 * link gate before asking it to open one. A share runs as a routine on Utilitie: it copies the
 * icon, puts the text on the clipboard, shows a notice and then opens the service's page, if it
 * has one. The button scripts turn clicks into these calls, and the notice fades and destroys
 * itself.
 */
#include "game/ads/outward_links.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/singleton.hpp"
#include "engine/platform/bundle.hpp"
#include "engine/platform/device.hpp"
#include "engine/platform/prefs.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/web/link_gate.hpp"
#include "game/ads/ad_manager.hpp"
#include "game/data/app_settings.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/sound/sound_manager.hpp"
#include "game/util/by_name.hpp"
#include "game/util/extensions.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace game {

namespace {
constexpr const char* kCh = "ads";
namespace fs = std::filesystem;

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again: "a" to "aa" turns "aba" into "aabaa". The searched text must not be empty,
// as an empty one matches at every position and the loop would not end.
void replace_all(std::string& s, std::string_view what, std::string_view with) {
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size())) s.replace(p, what.size(), with);
}

// Opens a settings address; an unset one is a quiet no-op.
void open_setting(const char* what, const std::string& url) {
  if (url.empty()) {
    engine::log::info(kCh, "{}: no address is set", what);
    return;
  }
  open_outward(url);
}

// The service is taken by value because the routine goes on after its caller has returned; a
// reference could point to a string that is gone by the time it is read.
engine::Routine ShareRoutine(Utilitie* self, std::string service) {
  // The icon is read as a file of the streaming assets and handed to the share as a file of the
  // data folder, as a phone's share sheet wants it.
  const fs::path icon = engine::streaming_assets_folder() / "icon.png";
  // Stays empty when the icon cannot be opened, which later skips the copy but not the share.
  std::string bytes;
  {
    std::ifstream in(icon, std::ios::binary);
    if (in) {
      std::stringstream ss;
      ss << in.rdbuf();
      bytes = ss.str();
    }
  }
  co_await engine::next_frame();
  const fs::path folder = engine::Prefs::instance().folder();
  if (bytes.empty()) {
    engine::log::warn(kCh, "share: the icon {} cannot be read; sharing the text only", icon.string());
  } else if (!folder.empty()) {
    const fs::path out = folder / "icon.png";
    const fs::path tmp = folder / "icon.png.tmp";
    // The unnamed stream closes at the end of this statement, so the file is no longer open when
    // rename puts it in the place of the earlier icon.
    std::ofstream(tmp, std::ios::binary) << bytes;
    // With an error code a failed rename does not throw, and the share goes on to the text after a
    // log line.
    std::error_code ec;
    fs::rename(tmp, out, ec);
    if (ec) engine::log::warn(kCh, "share: the icon cannot be written to {}: {}", out.string(), ec.message());
  }
  const std::string text = share_text();
  if (engine::device::set_clipboard_text(text)) {
    engine::log::info(kCh, "share: {} to the clipboard", kCopiedNotice);
    auto& sm = engine::SceneManager::instance();
    if (engine::Object* notice = sm.instantiate("ads/copy_notice", nullptr)) {
      notice->sort_order = 9000;  // over the scene and its windows, under a full-screen ad
    }
  } else {
    engine::log::warn(kCh, "share: the clipboard refused the share text");
  }
  // This runs even if the clipboard refused the text. A service without a page in the settings
  // ends the share with the clipboard step.
  if (const std::string page = share_page_url(service); !page.empty()) open_outward(page);
  // The routine has waited a frame since it was given this pointer, so the object is tested before
  // the count is raised.
  if (engine::alive(self)) ++self->shares;
}
}  // namespace

// Keeps letters, digits and "-._~" and writes each other byte as "%" and two hex digits, so "a b"
// becomes "a%20b" and a three-byte UTF-8 character becomes nine characters. The loop variable must
// be unsigned: a negative char would be out of range for isalnum and would index before the start
// of kHex. Three output bytes per input byte is the largest case, which the reserve covers.
std::string uri_escape(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The two leading line breaks leave room for the player's own words above the marker line. The
// text is plain here; mailer_url escapes it.
std::string mail_body(std::string_view language_name) {
  std::string body = "\n\n---------以下の内容はそのままで---------\n";
  body += "OS       : Android\n";
  body += "アプリ       : " + std::string(AppSettings::APPNAME) + "\n";
  body += "version      : " + std::string(AppSettings::VERSION) + "\n";
  body += "Language : " + std::string(language_name) + "\n";
  return body;
}

// Subject and body are escaped one by one, so that line breaks or a "&" inside them cannot end a
// field of the address. The "&" between the fields has to stay unescaped.
std::string mailer_url(std::string_view language_name) {
  return "mailto:" + AppSettings::current().MAIL_ADDRESS + "?subject=" + uri_escape("お問い合わせ") +
         "&body=" + uri_escape(mail_body(language_name));
}

// The store address follows the message directly, so any space between them has to be part of
// SNSMESSAGE. Without a store address the message stands alone.
std::string share_text() { return std::string(AppSettings::SNSMESSAGE) + AppSettings::current().ANDROID_STORE_URL; }

// Fills the "{text}" mark of the service's address with the escaped share text, which keeps the
// "?" and "&" of a store address inside that one value. A template ending in "?t={text}" and the
// text "a b" give "?t=a%20b". An unknown service or an empty template gives an empty string, which
// the share takes as no page.
std::string share_page_url(std::string_view service) {
  const auto& urls = AppSettings::current().SHARE_URLS;
  auto it = urls.find(std::string(service));
  if (it == urls.end() || it->second.empty()) return {};
  std::string url = it->second;
  replace_all(url, "{text}", uri_escape(share_text()));
  return url;
}

// The allow list is set again before every opening, so the gate judges by the settings in force
// now. The result is the gate's own answer.
bool open_outward(std::string_view url) {
  const AppSettings& s = AppSettings::current();
  engine::links::set_allow_list({s.LINK_HOSTS, s.MAIL_ADDRESS});
  return engine::links::open(url);
}

// ---------------------------------------------------------------- Utilitie's outward operations
void Utilitie::sns_open(const std::string& sns) {
  const AppSettings& s = AppSettings::current();
  if (sns == "line") open_setting("sns_open line", s.LINE_URL);
  else if (sns == "twitter") open_setting("sns_open twitter", s.TWITTER_URL);
  else engine::log::info(kCh, "sns_open: no page for \"{}\"", sns);
}

void Utilitie::store_open() { open_setting("store_open", AppSettings::current().ANDROID_STORE_URL); }
void Utilitie::privacy_open() { open_setting("privacy_open", AppSettings::current().PRIVASY_URL); }
void Utilitie::OpenMailer() { open_outward(mailer_url(system_language_name())); }
bool Utilitie::open_url(const std::string& url) { return open_outward(url); }

void Utilitie::Android_sns_Send() { share({}); }

// The routine belongs to the Utilitie instance and not to the button that asked, so closing the
// button's window does not take its owner away. The call returns before the share is over;
// `shares` goes up at its end.
void Utilitie::share(const std::string& service) {
  Utilitie* u = Instance();
  u->start_routine(ShareRoutine(u, service), "share");
}

// ---------------------------------------------------------------- Sns
void Sns::start() {
  Utilitie::Instance();
  button_ = obj().get_component<engine::Button>();
  if (!button_) {
    engine::log::warn(kCh, "Sns {}: no button on the object; it does nothing", obj().path());
    return;
  }
  button_->on_click.once({this, "Sns"}, [this] { OnClick(); });
}

// The two flags are independent: with both set, one click opens the page and then starts a share,
// and with neither it does nothing.
void Sns::OnClick() {
  if (isOpen) Utilitie::sns_open(snstype);
  if (isSend) Utilitie::share(snstype);
}

void Sns::bind(engine::Binder<Sns>& b) {
  b.member<&Sns::snstype>("snstype")
      .member<&Sns::isOpen>("isOpen")
      .member<&Sns::isSend>("isSend")
      .method<&Sns::OnClick>("OnClick");
}

// ---------------------------------------------------------------- LineShere
void LineShere::start() {
  if (!LineWindow) LineWindow = &obj();
  if (!LinePush) LinePush = obj().get_component<engine::Button>();
  if (!CloseBtn) {
    if (engine::Object* c = obj().find_child("Close")) CloseBtn = c->get_component<engine::Button>();
  }
  if (LinePush) LinePush->on_click.once({this, "LinePush"}, [] { Utilitie::sns_open("line"); });
  if (CloseBtn) CloseBtn->on_click.once({this, "Close"}, [this] { Close(); });
  else engine::log::warn(kCh, "LineShere {}: no \"Close\" button", obj().path());
}

// The sound and the banner call follow even if the window has already been destroyed. In the game
// scene the banner is reached by name, so no banner type is needed here.
void LineShere::Close() {
  if (engine::alive(LineWindow)) LineWindow->set_active(false);
  SoundManager::Instance()->playSE("up");
  if (engine::SceneManager::instance().active_scene() == scene_names::Game) call_service("AdBanner", "RectBannerShow");
}

void LineShere::bind(engine::Binder<LineShere>& b) {
  b.ref<&LineShere::LineWindow>("LineWindow")
      .ref<&LineShere::LinePush>("LinePush")
      .ref<&LineShere::CloseBtn>("CloseBtn")
      .method<&LineShere::Close>("Close");
}

// ---------------------------------------------------------------- ReviewManager
ReviewManager* ReviewManager::Instance() {
  ReviewManager* r = engine::Singleton<ReviewManager>::Instance();
  if (!r) engine::log::error(kCh, "Not Found ReviewManager.");
  return r;
}

void ReviewManager::awake() {
  claimed_ = engine::Singleton<ReviewManager>::claim(this);
}

// Clears the slot just for the instance that holds it, so a surplus copy can go without unseating
// it.
void ReviewManager::on_destroy() {
  if (claimed_ && engine::Singleton<ReviewManager>::HasInstance() && engine::Singleton<ReviewManager>::Instance() == this)
    engine::Singleton<ReviewManager>::reset();
}

void ReviewManager::RequestReview() {
  // The desktop has no in-app review; a phone build asks its store here.
  ++requests;
  engine::log::info(kCh, "RequestReview: no in-app review on this platform");
}

void ReviewManager::bind(engine::Binder<ReviewManager>& b) {
  b.method<&ReviewManager::RequestReview>("RequestReview").property<&ReviewManager::requests>("requests");
}

// ---------------------------------------------------------------- CopyNotice
void CopyNotice::update() {
  addTime += engine::Time::unscaled_delta_time();
  auto* group = obj().get_component<engine::CanvasGroup>();
  if (addTime >= ShowSeconds + FadeSeconds) {
    obj().destroy();
    return;
  }
  if (group && addTime > ShowSeconds) group->alpha = 1 - (addTime - ShowSeconds) / FadeSeconds;
}

void CopyNotice::bind(engine::Binder<CopyNotice>& b) {
  b.field<&CopyNotice::ShowSeconds>("ShowSeconds").field<&CopyNotice::FadeSeconds>("FadeSeconds");
}

}  // namespace game
