// The link gate: which addresses may leave the game. Only https to the listed hosts and mailto:
// to the contact address pass; every trick that makes a browser or mail client read another
// host, recipient or scheme than the one checked is refused, and nothing refused reaches the
// opener.
#include "engine/core/log.hpp"
#include "engine/web/link_gate.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::links::AllowList;

// Checks the verdicts of links::check against a table of addresses, then checks that links::open
// acts on them. check takes its allow list as an argument, so the table needs no setup. open works
// from the list and the opener installed through set_allow_list and set_opener, which outlast a
// single test and so are reset at the end. Both paths start from this one list, copied where a
// test has to alter it.
const AllowList kList{{"www.example.com", "play.example.com", "social.example.com"}, "support@example.com"};

struct LinkCase {
  // Labels failures and also becomes the test's name, so two labels must still differ once their
  // punctuation has turned into underscores.
  const char* what;
  const char* url;
  bool allowed;
};

class LinkTable : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkTable, OnlyListedHttpsHostsAndTheContactAddressPass) {
  const LinkCase& c = GetParam();
  const auto v = engine::links::check(c.url, kList);
  EXPECT_EQ(v.allowed, c.allowed) << c.what << ": " << c.url << " (" << v.reason << ")";
  // A refusal has to say why; an allowed address may leave the reason empty.
  if (!v.allowed) {
    EXPECT_FALSE(v.reason.empty()) << c.what;
  }
}

// Hosts must match a listed name as a whole, so a longer name that merely contains one fails at
// either end. In the userinfo case, the text before the @ is a user name and the real host is
// evil.test. In the backslash case, browsers read the backslash as a slash and go to evil.test,
// while a parser that splits at the @ would see the listed host. Port 443 passes because it is the
// https default. Mail may carry subject and body, but no field that adds a recipient.
INSTANTIATE_TEST_SUITE_P(
    Addresses, LinkTable,
    ::testing::Values(
        LinkCase{"listed host", "https://www.example.com/privacy.html", true},
        LinkCase{"listed host, query and fragment", "https://play.example.com/store/apps/details?id=com.example.minamozaka#top", true},
        LinkCase{"host in upper case", "HTTPS://WWW.EXAMPLE.COM/", true},
        LinkCase{"explicit https port", "https://social.example.com:443/example_games", true},
        LinkCase{"no path", "https://www.example.com", true},
        LinkCase{"plain http", "http://www.example.com/", false},
        LinkCase{"other port", "https://www.example.com:8443/", false},
        LinkCase{"unlisted host", "https://evil.test/", false},
        LinkCase{"look-alike suffix", "https://www.example.com.evil.test/", false},
        LinkCase{"look-alike prefix", "https://evilwww.example.com/", false},
        LinkCase{"subdomain of a listed host", "https://a.www.example.com/", false},
        LinkCase{"trailing dot", "https://www.example.com./", false},
        LinkCase{"userinfo trick", "https://www.example.com@evil.test/", false},
        LinkCase{"userinfo with password", "https://user:pw@www.example.com/", false},
        LinkCase{"backslash trick", "https://evil.test\\@www.example.com/", false},
        LinkCase{"escaped host", "https://www%2Eexample.com/", false},
        LinkCase{"IDN look-alike (Cyrillic e)", "https://www.\xD0\xB5xample.com/", false},
        LinkCase{"IDN in punycode", "https://www.xn--xample-2of.com/", false},
        LinkCase{"javascript:", "javascript:alert(1)", false},
        LinkCase{"javascript: in capitals", "JavaScript:alert(document.cookie)", false},
        LinkCase{"file:", "file:///etc/passwd", false},
        LinkCase{"data:", "data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==", false},
        LinkCase{"scheme-relative", "//www.example.com/", false},
        LinkCase{"no scheme", "www.example.com", false},
        LinkCase{"empty", "", false},
        LinkCase{"space in the path", "https://www.example.com/a b", false},
        LinkCase{"newline in the path", "https://www.example.com/a\nb", false},
        LinkCase{"quote in the path", "https://www.example.com/\"onclick", false},
        LinkCase{"mail to the contact address", "mailto:support@example.com?subject=%E3%81%8A&body=%0A%0A", true},
        LinkCase{"mail without fields", "mailto:support@example.com", true},
        LinkCase{"mail to another address", "mailto:someone@evil.test", false},
        LinkCase{"mail with a second recipient", "mailto:support@example.com,someone@evil.test", false},
        LinkCase{"mail with a cc field", "mailto:support@example.com?cc=someone%40evil.test", false},
        LinkCase{"mail with a bcc field later", "mailto:support@example.com?subject=x&bcc=someone%40evil.test", false},
        LinkCase{"mail with an unescaped field", "mailto:support@example.com?body=a@b", false},
        LinkCase{"mail with a broken escape", "mailto:support@example.com?body=%E3%8", false},
        LinkCase{"tel:", "tel:+811234", false}),
    [](const auto& info) {
      std::string n = info.param.what;
      // GoogleTest accepts only letters, digits and underscores in these names, so "no path"
      // becomes "no_path". The cast matters because isalnum is undefined for negative char values.
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(LinkGate, WithoutAContactAddressNoMailPasses) {
  AllowList list = kList;
  list.mail_address.clear();
  // With the contact address cleared, a bare mailto: has an empty recipient equal to the empty
  // setting, so comparing the two alone would let it through.
  EXPECT_FALSE(engine::links::check("mailto:", list).allowed);
  EXPECT_FALSE(engine::links::check("mailto:support@example.com", list).allowed);
}

TEST(LinkGate, OpenHandsOnlyAllowedAddressesToTheOpenerAndLogsRefusals) {
  std::vector<std::string> opened;
  engine::links::set_allow_list(kList);
  // The opener stands in for the browser and records what reaches it. It holds a reference to the
  // local vector, so it must be replaced before the test returns.
  engine::links::set_opener([&](const std::string& u) {
    opened.push_back(u);
    return true;
  });
  engine::log::set_enabled(true);
  engine::log::set_capture(true);
  // Lines captured earlier could otherwise satisfy the search for "link refused" below.
  engine::log::clear_captured();
  EXPECT_TRUE(engine::links::open("https://www.example.com/"));
  EXPECT_FALSE(engine::links::open("javascript:alert(1)"));
  EXPECT_FALSE(engine::links::open("https://www.example.com@evil.test/"));
  // Three addresses were passed to open, but only the allowed one may arrive here.
  EXPECT_EQ(opened, std::vector<std::string>{"https://www.example.com/"});
  bool logged = false;
  for (const auto& l : engine::log::captured()) logged |= l.find("link refused") != std::string::npos;
  EXPECT_TRUE(logged);
  // A failing opener is reported as a failure.
  engine::links::set_opener([](const std::string&) { return false; });
  // The address is allowed this time, so the false can only come from the opener's own result.
  EXPECT_FALSE(engine::links::open("https://www.example.com/"));
  engine::links::set_opener({});
  engine::links::set_allow_list({});
  engine::log::set_capture(false);
}

}  // namespace
