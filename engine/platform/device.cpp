/*
 * Answers questions about the machine through SDL and the system's list of network interfaces,
 * falling back to a plain default where the system has nothing to say. The canvas conversion,
 * forced reachability and clipboard sink are process-wide settings kept without a lock, and they
 * take effect from the next call.
 */
#include "engine/platform/device.hpp"

#include <SDL2/SDL.h>
#include <ifaddrs.h>
#include <string_view>
#include <net/if.h>
#include <netinet/in.h>

namespace engine::device {

std::string model() {
  const char* p = SDL_GetPlatform();
  return p ? p : "";
}

std::string language() {
  std::string out = "en";
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    // The text is copied out before the list is freed, as the language strings belong to it.
    if (locales[0].language && locales[0].language[0]) out = locales[0].language;
    SDL_free(locales);
  }
  return out;
}

PointerState pointer() {
  PointerState s;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return s;
  int x = 0, y = 0;
  const Uint32 b = SDL_GetMouseState(&x, &y);
  s.x = float(x);
  s.y = float(y);
  s.button_down = (b & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
  return s;
}

namespace {
CanvasPoint (*g_window_to_canvas)(float, float) = nullptr;
}

CanvasPoint window_to_canvas(float x, float y) { return g_window_to_canvas ? g_window_to_canvas(x, y) : CanvasPoint{x, y}; }

void set_window_to_canvas(CanvasPoint (*convert)(float, float)) { g_window_to_canvas = convert; }

namespace {
std::optional<bool>& forced_reachability() {
  static std::optional<bool> f;
  return f;
}
std::function<bool(const std::string&)>& clipboard_sink() {
  static std::function<bool(const std::string&)> s;
  return s;
}
std::string& local_clipboard() {
  static std::string t;
  return t;
}
}  // namespace

bool internet_reachable() {
  if (forced_reachability()) return *forced_reachability();
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
    if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_RUNNING))
      continue;
    // An interface is listed once per address, so an entry of another family is passed over and
    // the search goes on to its IP entries.
    up = a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6;
  }
  freeifaddrs(list);
  return up;
}

void set_reachability(std::optional<bool> forced) { forced_reachability() = forced; }

bool set_clipboard_text(const std::string& text) {
  // A text given to the sink skips the local copy, so clipboard_text() does not read it back.
  if (clipboard_sink()) return clipboard_sink()(text);
  local_clipboard() = text;
  // The local copy is already stored here, so a run without a real display still counts as a
  // success. The null test has to precede the string_view comparisons.
  if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_GetCurrentVideoDriver() ||
      std::string_view(SDL_GetCurrentVideoDriver()) == "dummy" || std::string_view(SDL_GetCurrentVideoDriver()) == "offscreen")
    return true;
  return SDL_SetClipboardText(text.c_str()) == 0;
}

std::string clipboard_text() {
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_HasClipboardText()) {
    char* t = SDL_GetClipboardText();
    std::string out = t ? t : "";
    SDL_free(t);
    // An empty system text falls through to the last text stored in the process.
    if (!out.empty()) return out;
  }
  return local_clipboard();
}

void set_clipboard_sink(std::function<bool(const std::string&)> sink) { clipboard_sink() = std::move(sink); }

}  // namespace engine::device
