/*
 * Decides whether an address may leave the game and, if so, hands it on. open() runs check()
 * against the stored allow list; check() first refuses malformed text as a whole, then splits off
 * the scheme and passes the rest to check_https() or check_mailto(), and other schemes are
 * refused. A Verdict carries the reason back for the log. The list and the opener live in
 * function-local statics; until set_allow_list() is called the list is empty and every address is
 * refused.
 */
#include "engine/web/link_gate.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>

namespace engine::links {

namespace {
constexpr const char* kCh = "web";

AllowList& list_slot() {
  static AllowList l;
  return l;
}
// An empty Opener, the initial state, tests false in open() and leaves the job to SDL.
Opener& opener_slot() {
  static Opener o;
  return o;
}

// The unsigned char casts are needed because std::tolower is undefined for negative values, which
// a plain char may hold.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool unreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// Anything that a browser or a shell might read differently from this check.
bool has_unsafe_char(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c <= 0x20 || c == 0x7f || c == '\\' || c == '"' || c == '<' || c == '>' || c == '`';
  });
}

bool percent_escapes_ok(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == '%') {
      // i + 2 must still lie inside the text: "%4" at the end fails, "%41" passes.
      if (i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(s[i + 2])))
        return false;
    }
  return true;
}

Verdict refuse(std::string reason) { return {false, std::move(reason)}; }

Verdict check_https(std::string_view rest, const AllowList& list) {
  // rest: everything after "https://"
  const size_t end = rest.find_first_of("/?#");
  // The authority ends at the first '/', '?' or '#': "host:443/a" gives "host:443". With none of
  // them end is npos and substr() takes the whole text.
  const std::string_view authority = rest.substr(0, end);
  if (authority.find('@') != std::string_view::npos) return refuse("a user part before the host");
  if (authority.find('%') != std::string_view::npos) return refuse("an escaped host");
  std::string_view host = authority;
  if (auto colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    // Once there is a colon the port must be spelt out as 443; "host:" with nothing after it is
    // refused too.
    if (authority.substr(colon + 1) != "443") return refuse("a port other than 443");
  }
  if (host.empty()) return refuse("no host");
  for (unsigned char c : host)
    if (c >= 0x80) return refuse("a host outside ASCII (an international look-alike)");
  for (unsigned char c : host)
    if (!(std::isalnum(c) || c == '-' || c == '.')) return refuse("a character a host name cannot have");
  // DNS reads a name with a trailing dot as the same host, but it would not match an entry without
  // one; this gives the case a reason of its own.
  if (host.back() == '.') return refuse("a host with a trailing dot");
  for (const std::string& allowed : list.https_hosts)
    if (iequals(host, allowed)) return {true, {}};
  return refuse("the host " + std::string(host) + " is not on the allow-list");
}

Verdict check_mailto(std::string_view rest, const AllowList& list) {
  const size_t q = rest.find('?');
  const std::string_view to = rest.substr(0, q);
  // Tested before the comparison, or an empty recipient would equal an empty setting and pass.
  if (list.mail_address.empty()) return refuse("no mail address is allowed");
  if (!iequals(to, list.mail_address)) return refuse("the recipient is not the contact address");
  if (q != std::string_view::npos) {
    const std::string_view query = rest.substr(q + 1);
    for (unsigned char c : query)
      if (!(unreserved(c) || c == '%' || c == '=' || c == '&')) return refuse("an unescaped character in the mail's fields");
    if (!percent_escapes_ok(query)) return refuse("a broken escape in the mail's fields");
    // Further recipients hidden in the fields.
    for (std::string_view key : {"to=", "cc=", "bcc="}) {
      const std::string needle = std::string(key);
      for (size_t p = query.find(needle); p != std::string_view::npos; p = query.find(needle, p + 1))
        if (p == 0 || query[p - 1] == '&') return refuse("another recipient in the mail's fields");
    }
  }
  return {true, {}};
}
}  // namespace

Verdict check(std::string_view url, const AllowList& list) {
  if (url.empty()) return refuse("an empty address");
  if (url.size() > 8192) return refuse("an address over 8 KiB");
  // The checks on the raw text come before any splitting, so the parts taken below hold only
  // printable ASCII.
  if (has_unsafe_char(url)) return refuse("a space, control character or quote in the address");
  for (unsigned char c : url)
    if (c >= 0x80) return refuse("a character outside ASCII in the address");
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos) return refuse("no scheme");
  const std::string_view scheme = url.substr(0, colon);
  const std::string_view rest = url.substr(colon + 1);
  if (iequals(scheme, "https")) {
    if (!rest.starts_with("//")) return refuse("https without a host");
    return check_https(rest.substr(2), list);
  }
  if (iequals(scheme, "mailto")) return check_mailto(rest, list);
  return refuse("the scheme " + std::string(scheme.substr(0, 32)) + " is not allowed");
}

void set_allow_list(AllowList list) { list_slot() = std::move(list); }
const AllowList& allow_list() { return list_slot(); }

void set_opener(Opener opener) { opener_slot() = std::move(opener); }

bool open(std::string_view url) {
  const Verdict v = check(url, list_slot());
  // The query of an address may carry a mail body: only its start goes to the log.
  const std::string shown(url.substr(0, std::min<size_t>(url.size(), 120)));
  if (!v.allowed) {
    log::warn(kCh, "link refused ({}): {}", v.reason, shown);
    return false;
  }
  // An installed opener comes first, in headless runs too, and its answer is returned as it
  // stands.
  if (opener_slot()) return opener_slot()(std::string(url));
  if (Engine::instance().headless) {
    // Scripted and headless runs never start a browser or a mail client on the machine.
    log::info(kCh, "headless run: not opened: {}", shown);
    return true;
  }
  // SDL needs a terminated string, which a string_view does not promise; 0 means success.
  if (SDL_OpenURL(std::string(url).c_str()) != 0) {
    log::warn(kCh, "the system could not open {}: {}", shown, SDL_GetError());
    return false;
  }
  log::info(kCh, "opened {}", shown);
  return true;
}

}  // namespace engine::links
