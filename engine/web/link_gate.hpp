#pragma once
// The one way out of the game: every address that leaves it (the browser for a web page, the
// mail client for a mailto:) passes this gate. An address is let through only when it is
//   https://HOST[:443][/path][?query][#fragment] with HOST exactly one of the allowed hosts
//     (ASCII letters, digits, '-' and '.', compared without regard to case; no user part, no
//     other port, no spaces, control characters or backslashes anywhere), or
//   mailto:ADDRESS[?query] with ADDRESS exactly the allowed mail address and a query made only of
//     unreserved characters, percent escapes, '=' and '&'.
// Everything else (http:, javascript:, file:, data:, a look-alike or Unicode host, a user part,
// a second recipient, ...) is refused with a log line that says why, and nothing is opened.
//
// An allowed address goes to the opener: by default the system's (SDL_OpenURL, the browser or
// mail client of the desktop or phone); tests install a recording opener instead. A headless run
// opens nothing (the address is logged). Main thread.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::links {

struct AllowList {
  std::vector<std::string> https_hosts;  // exact host names
  std::string mail_address;              // the one mailto: recipient ("" allows none)
};

struct Verdict {
  bool allowed = false;
  std::string reason;  // why it was refused ("" when allowed)
};

// Checks an address against a list, without opening anything.
Verdict check(std::string_view url, const AllowList& list);

// The list the gate uses (set from the settings at start-up).
void set_allow_list(AllowList list);
const AllowList& allow_list();

// Receives the allowed addresses; returns whether the system took it.
using Opener = std::function<bool(const std::string& url)>;
// Installs an opener (tests); an empty one restores the system's.
void set_opener(Opener opener);

// Checks `url` and, when allowed, opens it. False when refused or the opener failed (logged).
bool open(std::string_view url);

}  // namespace engine::links
