// The game's outward links, with a recording opener in place of the browser and the mail client:
// the contact mail's exact body and its escaping, which setting each operation opens (and that an
// unknown service opens nothing), the share routine (icon copied, text on the clipboard, the
// "コピーしました" notice, the share page), the Sns button's two flags in order, the messenger
// window, the review hook, and the title's privacy and messenger buttons.
#include "engine/core/scene.hpp"
#include "engine/core/singleton.hpp"
#include "engine/platform/bundle.hpp"
#include "engine/platform/device.hpp"
#include "engine/platform/runner.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/web/link_gate.hpp"
#include "game/ads/outward_links.hpp"
#include "game/data/app_settings.hpp"
#include "game/sound/sound_manager.hpp"
#include "game/util/extensions.hpp"
#include "support/engine_fixture.hpp"

#include <fstream>

namespace game {
namespace {

// Nothing leaves the process in these tests: links and clipboard texts land in two vectors, in the
// order they were sent, so a test can compare whole lists and catch an extra or early call as well
// as a missing one. Both recorders return true, so the game code sees each call as having worked.
class OutwardLinks : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    engine::links::set_opener([this](const std::string& u) {
      opened.push_back(u);
      return true;
    });
    engine::device::set_clipboard_sink([this](const std::string& t) {
      clipboard.push_back(t);
      return true;
    });
  }
  // Both lambdas capture this, so they are replaced by empty functions before the fixture goes
  // away. The settings are shared by the whole process and several tests edit them, hence the
  // reload from the shipped file.
  void TearDown() override {
    engine::links::set_opener({});
    engine::device::set_clipboard_sink({});
    AppSettings::current() = AppSettings::load(AppSettings::shipped_file(), {});
    EngineFixture::TearDown();
  }
  // Waiting before each frame lets work finished in the background be picked up by the frame that
  // follows, so a step count such as run(3) does not depend on thread timing.
  void run(int n) {
    for (int i = 0; i < n; ++i) {
      engine::wait_for_background_work();
      frames(1);
    }
  }
  std::vector<std::string> opened;
  std::vector<std::string> clipboard;
};

struct BodyCase {
  const char* language;
  const char* body;  // exact bytes
};

TEST_F(OutwardLinks, TheContactMailCarriesItsBodyExactlyWithLineBreaksEscaped) {
  const BodyCase cases[] = {
      {"Japanese",
       "\n\n---------以下の内容はそのままで---------\nOS       : Android\nアプリ       : morvel\n"
       "version      : 1.0.7\nLanguage : Japanese\n"},
      {"English",
       "\n\n---------以下の内容はそのままで---------\nOS       : Android\nアプリ       : morvel\n"
       "version      : 1.0.7\nLanguage : English\n"},
      {"Unknown",
       "\n\n---------以下の内容はそのままで---------\nOS       : Android\nアプリ       : morvel\n"
       "version      : 1.0.7\nLanguage : Unknown\n"},
  };
  // Only the last line of the body changes with the language. The runs of spaces before the colons
  // are part of the comparison, so realigning a label fails all three cases.
  for (const BodyCase& c : cases) EXPECT_EQ(mail_body(c.language), c.body) << c.language;

  // The whole address, escaped by RFC 3986's unreserved set: line feeds stay, as %0A.
  EXPECT_EQ(mailer_url("Japanese"),
            "mailto:support@example.com?subject=%E3%81%8A%E5%95%8F%E3%81%84%E5%90%88%E3%82%8F%E3%81%9B&body="
            "%0A%0A---------%E4%BB%A5%E4%B8%8B%E3%81%AE%E5%86%85%E5%AE%B9%E3%81%AF%E3%81%9D%E3%81%AE%E3%81%BE%E3%81%BE"
            "%E3%81%A7---------%0AOS%20%20%20%20%20%20%20%3A%20Android%0A%E3%82%A2%E3%83%97%E3%83%AA%20%20%20%20%20%20"
            "%20%3A%20morvel%0Aversion%20%20%20%20%20%20%3A%201.0.7%0ALanguage%20%3A%20Japanese%0A");

  // The percent sign is escaped too, giving %25, so text that is already escaped would be escaped
  // a second time. A character outside ASCII becomes one escape per UTF-8 byte: "ー" is E3 83 BC
  // and gives three.
  const std::pair<const char*, const char*> escapes[] = {
      {"AZaz09-._~", "AZaz09-._~"}, {" ", "%20"},          {"\n", "%0A"},  {"\r\n", "%0D%0A"},
      {"+&=?#/%", "%2B%26%3D%3F%23%2F%25"}, {"@:", "%40%3A"}, {"ー", "%E3%83%BC"}, {"", ""},
  };
  for (auto [in, want] : escapes) EXPECT_EQ(uri_escape(in), want) << in;

  // OpenMailer hands that address to the mail client, and the gate lets it through.
  Utilitie::OpenMailer();
  // An ASSERT, because the next lines index opened[0].
  ASSERT_EQ(opened.size(), 1u) << logs();
  EXPECT_TRUE(opened[0].starts_with("mailto:support@example.com?subject=%E3%81%8A"));
  // The search stops before the language name, since OpenMailer takes no argument that would fix
  // it.
  EXPECT_NE(opened[0].find("%0ALanguage%20%3A%20"), std::string::npos);
}

TEST_F(OutwardLinks, EachOperationOpensItsSettingAndAnUnknownServiceNothing) {
  // A reference to the live settings, but each row below copies its address into a std::string.
  // Changing PRIVASY_URL at the end therefore does not alter what the table expected.
  const AppSettings& s = AppSettings::current();
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string want;  // "" opens nothing
  };
  const Case cases[] = {
      {"line", [] { Utilitie::sns_open("line"); }, s.LINE_URL},
      {"twitter", [] { Utilitie::sns_open("twitter"); }, s.TWITTER_URL},
      {"another service", [] { Utilitie::sns_open("facebook"); }, ""},
      {"store", [] { Utilitie::store_open(); }, s.ANDROID_STORE_URL},
      {"privacy", [] { Utilitie::privacy_open(); }, s.PRIVASY_URL},
      {"by name: privacy_open", [] { Utilitie::Instance()->privacy_open_call(); }, s.PRIVASY_URL},
      {"by name: line_open", [] { Utilitie::Instance()->line_open_call(); }, s.LINE_URL},
  };
  // The list is emptied for each row, so a link opened by one operation cannot satisfy the next.
  for (const Case& c : cases) {
    opened.clear();
    c.call();
    if (c.want.empty()) EXPECT_TRUE(opened.empty()) << c.what;
    else EXPECT_EQ(opened, std::vector<std::string>{c.want}) << c.what;
  }
  // A page whose host the settings do not list is refused, whatever asks for it.
  AppSettings::current().PRIVASY_URL = "https://privacy.evil.test/";
  // The last row left LINE_URL in the list, which would fail the emptiness check below.
  opened.clear();
  Utilitie::privacy_open();
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(logged("link refused"));
}

TEST_F(OutwardLinks, SharingCopiesTheIconAndTheTextShowsTheNoticeAndOpensTheSharePage) {
  testing_support::TempDir assets("assets");
  std::ofstream(assets.path() / "icon.png", std::ios::binary) << "PNGBYTES";
  // The assets folder is a process-wide setting, so the old one is kept and put back after each
  // share.
  const auto previous = engine::streaming_assets_folder();
  engine::set_streaming_assets_folder(assets.path());
  ASSERT_TRUE(load("Demo"));
  Utilitie::share("twitter");
  // The share routine runs across frames, so the temporary folder has to stay in place until these
  // three are done.
  run(3);
  engine::set_streaming_assets_folder(previous);

  // One text serves two checks: the clipboard gets it raw, with its line feeds, and the share page
  // gets it through uri_escape, where they become %0A.
  const std::string text = "脱出ゲーム\nミナモ坂\nアプリURL = " + AppSettings::current().ANDROID_STORE_URL;
  EXPECT_EQ(clipboard, std::vector<std::string>{text});
  // The contents are compared, not just the file's existence, so an empty or cut copy fails.
  std::ifstream copied(data_dir / "icon.png", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "PNGBYTES");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://social.example.com/intent/post?text=" + uri_escape(text));
  engine::Object* notice = engine::SceneManager::instance().find("/CopyNotice");
  ASSERT_TRUE(notice) << "no notice";
  EXPECT_NE(notice->find_child("Text")->get_component<engine::Text>()->text.find("コピーしました"), std::string::npos);
  // It goes by itself.
  run(120);
  EXPECT_FALSE(engine::SceneManager::instance().find("/CopyNotice"));

  // A service without a share page shares through the clipboard only; a missing icon is said.
  opened.clear();
  // Both recorders start again from empty, so the counts below belong to the second share alone.
  clipboard.clear();
  // This subfolder was never created, so the icon cannot be read. The text must still reach the
  // clipboard once.
  engine::set_streaming_assets_folder(assets.path() / "none");
  Utilitie::Android_sns_Send();
  run(3);
  engine::set_streaming_assets_folder(previous);
  EXPECT_EQ(clipboard.size(), 1u);
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(logged("cannot be read; sharing the text only"));
}

TEST_F(OutwardLinks, AnSnsButtonOpensThePageThenSharesAndTheMessengerWindowCloses) {
  // The three root objects occupy separate bands, starting at 0, 200 and 400, so a tap on one
  // cannot land on another. Close takes x 500 to 600 of the 640-wide window, whose whole area is
  // itself a button; its tap must reach the child.
  use_temp_content();
  write_content("scenes/Links.json", R"({"objects": [
    {"name": "Both", "rect": {"xywh": [0, 0, 200, 100]},
     "components": [{"type": "Image"}, {"type": "Button"}, {"type": "Sns", "snstype": "twitter", "isOpen": true, "isSend": true}]},
    {"name": "Odd", "rect": {"xywh": [0, 200, 200, 100]},
     "components": [{"type": "Image"}, {"type": "Button"}, {"type": "Sns", "snstype": "mixi", "isOpen": true}]},
    {"name": "LineWindow", "rect": {"xywh": [0, 400, 640, 400]},
     "components": [{"type": "Image"}, {"type": "Button"}, {"type": "LineShere"}],
     "children": [{"name": "Close", "rect": {"xywh": [500, 0, 100, 100]}, "components": [{"type": "Image"}, {"type": "Button"}]}]}
  ]})");
  // The share started by Both shows a notice, so the temporary content needs a prefab for it. The
  // bare component is enough here, as this test does not look at its text.
  write_content("prefabs/ads/copy_notice.json", R"({"object": {"name": "CopyNotice", "components": [{"type": "CopyNotice"}]}})");
  ASSERT_TRUE(load("Links"));
  frames(1);
  const std::string page = AppSettings::current().TWITTER_URL;

  ASSERT_TRUE(tap("/Both"));
  // The page first, at once; the share routine follows over the next frames.
  EXPECT_EQ(opened, std::vector<std::string>{page});
  run(3);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_TRUE(opened[1].starts_with("https://social.example.com/intent/post?text="));
  EXPECT_EQ(clipboard.size(), 1u);

  opened.clear();
  // Odd sets only isOpen, so no share follows either. The two extra rounds would reveal a link
  // opened late.
  ASSERT_TRUE(tap("/Odd"));
  run(2);
  EXPECT_TRUE(opened.empty()) << "an unknown service has no page";

  ASSERT_TRUE(tap("/LineWindow"));
  EXPECT_EQ(opened, std::vector<std::string>{AppSettings::current().LINE_URL});
  // Emptied first, so an "up" found afterwards can only have been requested from here on. The
  // search below accepts other sounds beside it in the queue.
  SoundManager::Instance()->seRequestQueue.clear();
  ASSERT_TRUE(tap("/LineWindow/Close"));
  EXPECT_FALSE(find("/LineWindow")->active_self());
  auto& q = SoundManager::Instance()->seRequestQueue;
  EXPECT_NE(std::find(q.begin(), q.end(), "up"), q.end());
}

TEST_F(OutwardLinks, TheReviewHookLogsAndSurvivesSceneLoads) {
  ASSERT_TRUE(load("Demo"));
  ReviewManager* r = ReviewManager::Instance();
  ASSERT_TRUE(r);
  r->RequestReview();
  EXPECT_EQ(r->requests, 1);
  EXPECT_TRUE(logged("RequestReview: no in-app review on this platform"));
  EXPECT_TRUE(opened.empty());
  ASSERT_TRUE(load("Demo"));
  // Pointer equality shows that the second load kept the same object rather than making a new one.
  EXPECT_EQ(ReviewManager::Instance(), r);
}

TEST_F(OutwardLinks, TheTitlesPrivacyAndMessengerButtonsWork) {
  AppSettings::current().DOMAIN.clear();  // no start-up request
  ASSERT_TRUE(load("TitleScene"));
  frames(2);
  ASSERT_TRUE(tap("/Title/PrivacyBtn"));
  EXPECT_EQ(opened, std::vector<std::string>{AppSettings::current().PRIVASY_URL});

  opened.clear();
  EXPECT_FALSE(find("/Title/LineWindow")->active_self());
  ASSERT_TRUE(tap("/Title/LineBtn"));
  // Checks the parents as well as the window's own flag, since the buttons inside can be tapped
  // only when the whole chain is active.
  ASSERT_TRUE(find("/Title/LineWindow")->active_in_hierarchy());
  frames(1);
  ASSERT_TRUE(tap("/Title/LineWindow/Panel/LineSend"));
  EXPECT_EQ(opened, std::vector<std::string>{AppSettings::current().LINE_URL});
  ASSERT_TRUE(tap("/Title/LineWindow/Panel/Share"));
  run(3);
  // The clipboard is checked here rather than the opened links, which still hold LINE_URL from the
  // tap before.
  EXPECT_EQ(clipboard.size(), 1u);
  EXPECT_TRUE(engine::SceneManager::instance().find("/CopyNotice"));
  ASSERT_TRUE(tap("/Title/LineWindow/Panel/Close"));
  EXPECT_FALSE(find("/Title/LineWindow")->active_self());
  EXPECT_TRUE(tap("/Title/StartBtn")) << "the title takes taps again";
}

}  // namespace
}  // namespace game
