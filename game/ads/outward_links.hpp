#pragma once
// The game's outward links: the maker's social and messenger pages, the store page, the privacy
// page, the contact mail, sharing, and the store-review hook. Every address goes out through the
// one link gate (engine/web/link_gate.hpp), whose allow-list comes from the settings (LINK_HOSTS,
// MAIL_ADDRESS). The class-wide operations are Utilitie's (game/util/extensions.hpp); this file
// holds what they are built from and the scripts of the buttons and the messenger window.
//
// Sharing on the desktop, which has no share sheet: the app icon is copied from the streaming
// assets to the data folder ("icon.png"), the share text (SNSMESSAGE + the store address) goes on
// the clipboard, a short notice "コピーしました" shows, and when the settings name a share page
// for the chosen service (SHARE_URLS) it opens with the text filled in. Main thread only.
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"

#include <string>
#include <string_view>

namespace engine {
class Button;
}

namespace game {

// Percent-encoding for an address: every UTF-8 byte outside the unreserved characters of
// RFC 3986 (letters, digits, "-", ".", "_", "~") becomes %XX (upper-case hex).
std::string uri_escape(std::string_view text);

// The contact mail's body for a system language name ("Japanese", ...), before escaping.
std::string mail_body(std::string_view language_name);
// The whole mailto: address of the contact mail (subject "お問い合わせ", the body above).
std::string mailer_url(std::string_view language_name);

// The share text: SNSMESSAGE followed by the store address.
std::string share_text();
// The share page of a service with the text filled in; "" when the settings name none.
std::string share_page_url(std::string_view service);

// Opens an address through the gate with the allow-list of the current settings.
bool open_outward(std::string_view url);

// The text of the notice that the share text is on the clipboard.
inline constexpr std::string_view kCopiedNotice = "コピーしました";

// A button that opens a social page and/or shares.
class Sns : public engine::Component {
 public:
  MZ_SCRIPT(Sns, engine::Component);
  std::string snstype;  // "line" or "twitter"
  bool isOpen = false;  // open the social page
  bool isSend = false;  // share
  void start() override;
  void OnClick();
  static void bind(engine::Binder<Sns>& b);

 private:
  engine::Button* button_ = nullptr;
};

// The messenger invitation window: its own button opens the messenger page, "Close" hides it.
class LineShere : public engine::Component {
 public:
  MZ_SCRIPT(LineShere, engine::Component);
  engine::Object* LineWindow = nullptr;  // null: this object
  engine::Button* LinePush = nullptr;     // null: the button on this object
  engine::Button* CloseBtn = nullptr;     // null: the button of the child "Close"
  void start() override;
  void Close();
  static void bind(engine::Binder<LineShere>& b);
};

// The store-review hook (one scene-surviving instance). This build has no in-app review: a
// request is logged and nothing else happens.
class ReviewManager : public engine::Component {
 public:
  MZ_SCRIPT(ReviewManager, engine::Component);
  static ReviewManager* Instance();
  int requests = 0;  // review requests made in this run
  void awake() override;
  void on_destroy() override;
  void RequestReview();
  static void bind(engine::Binder<ReviewManager>& b);

 private:
  bool claimed_ = false;
};

// The short notice over the screen; it fades and removes itself.
class CopyNotice : public engine::Component {
 public:
  MZ_SCRIPT(CopyNotice, engine::Component);
  float ShowSeconds = 1.2f;  // fully shown
  float FadeSeconds = 0.4f;
  float addTime = 0;
  void update() override;
  static void bind(engine::Binder<CopyNotice>& b);
};

}  // namespace game
