/*
 * Looks up, reads and converts pictures stored as PNGs in one bundle file. open() validates the
 * header, the JSON index and the manifest, and fills two maps: byte ranges by picture name, and
 * hash and sizes by SVG path. A caller asks sizes() or own_size() with the hash of its SVG bytes,
 * then load() with a listed size, which reads that byte range and hands it to decode(). After
 * open() the lookups only read the maps, and read_at() opens its own stream per call, so they
 * share no file position. encode() is the reverse of decode().
 */
#include "engine/render/baked_art.hpp"

#include "engine/core/log.hpp"

#include <nlohmann/json.hpp>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace engine {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kMagic = "MZBUNDLE 1\n";

// A short read gives nullopt, so a truncated file never yields partly filled data.
std::optional<std::string> read_at(const fs::path& file, uint64_t offset, uint64_t size) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(std::streamoff(offset));
  std::string out(size, '\0');
  in.read(out.data(), std::streamsize(size));
  if (uint64_t(in.gcount()) != size) return std::nullopt;
  return out;
}
}  // namespace

// This is the index key, so writer and reader must build it alike: "a/b.svg" at 64 by 32 gives
// "a/b.svg@64x32".
std::string BakedArt::name(std::string_view svg, Size size) {
  return std::string(svg) + "@" + std::to_string(size.first) + "x" + std::to_string(size.second);
}

// Multiplication wraps modulo 2^64. Results are compared with hashes stored in the manifest, so
// changing a constant here makes baked pictures stop matching.
uint64_t BakedArt::svg_hash(std::string_view bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Fills from the last digit backwards, four bits at a time, keeping leading zeros: 255 gives
// fourteen zeros and then "ff". open() accepts exactly this form, 16 lower-case digits.
std::string BakedArt::hex(uint64_t hash) {
  static const char* digits = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) s[size_t(i)] = digits[hash & 15];
  return s;
}

BakedArt BakedArt::open(const fs::path& file) {
  BakedArt art;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return art;  // not built: every picture is rasterised
  // Returns a fresh empty set, so whatever was already put into art is dropped with it.
  auto damaged = [&](const std::string& why) {
    log::error(log::ch::render, "baked art {} is damaged ({}): pictures are rasterised instead", file.string(), why);
    return BakedArt{};
  };
  std::ifstream in(file, std::ios::binary);
  std::string magic(kMagic.size(), '\0');
  if (!in.read(magic.data(), std::streamsize(magic.size())) || magic != kMagic) return damaged("bad header");
  std::string digits;
  // At most 12 digits, so stoull cannot overflow and the sum for base below cannot wrap.
  if (!std::getline(in, digits) || digits.empty() || digits.size() > 12 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return damaged("bad index length");
  const uint64_t len = std::stoull(digits);
  const uint64_t file_size = fs::file_size(file, ec);
  // Asset offsets count from here, the first byte after the index. With length line "345" that is
  // 11 + 3 + 1 + 345 = 360, the 1 being the newline getline consumed.
  const uint64_t base = kMagic.size() + digits.size() + 1 + len;
  if (ec || base > file_size) return damaged("index runs past the end");
  std::string index(len, '\0');
  if (!in.read(index.data(), std::streamsize(len))) return damaged("short index");
  // With exceptions off, malformed JSON comes back as a discarded value.
  auto idx = nlohmann::json::parse(index, nullptr, false);
  if (idx.is_discarded() || !idx.is_object() || !idx.contains("assets") || !idx["assets"].is_array())
    return damaged("bad index");
  art.file_ = file;
  art.base_ = base;
  for (auto& a : idx["assets"]) {
    // A missing key yields a null value, which fails the type test instead of throwing.
    if (!a.is_object() || !a.value("name", nlohmann::json()).is_string() ||
        !a.value("offset", nlohmann::json()).is_number_unsigned() ||
        !a.value("size", nlohmann::json()).is_number_unsigned())
      return damaged("bad index entry");
    const uint64_t offset = a["offset"].get<uint64_t>(), size = a["size"].get<uint64_t>();
    // Subtracting rather than adding keeps huge values from wrapping past the check. With 100
    // bytes after base, offset 90 and size 11 fails, since 11 > 10.
    if (offset > file_size - base || size > file_size - base - offset) return damaged("an asset runs past the end");
    art.index_[a["name"].get<std::string>()] = Entry{offset, size};
  }
  auto it = art.index_.find("manifest");
  if (it == art.index_.end()) return damaged("no manifest");
  auto text = read_at(file, base + it->second.offset, it->second.size);
  auto manifest = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  if (!manifest.is_object() || manifest.value("version", 0) != 1 || !manifest.contains("pictures") ||
      !manifest["pictures"].is_object())
    return damaged("bad manifest");
  for (auto& [svg, p] : manifest["pictures"].items()) {
    if (!p.is_object() || !p.value("hash", nlohmann::json()).is_string() || !p.value("sizes", nlohmann::json()).is_array())
      return damaged("bad manifest entry " + svg);
    Picture pic;
    const std::string h = p["hash"].get<std::string>();
    if (h.size() != 16 || h.find_first_not_of("0123456789abcdef") != std::string::npos)
      return damaged("bad hash of " + svg);
    pic.hash = std::stoull(h, nullptr, 16);
    // value() returns a temporary; binding it to a const reference keeps it alive for the checks
    // below.
    const auto& own = p.value("own", nlohmann::json());
    if (!own.is_array() || own.size() != 2 || !own[0].is_number_unsigned() || !own[1].is_number_unsigned() ||
        own[0].get<int>() <= 0 || own[1].get<int>() <= 0)
      return damaged("bad own size of " + svg);
    pic.own = {own[0].get<int>(), own[1].get<int>()};
    for (auto& s : p["sizes"]) {
      if (!s.is_array() || s.size() != 2 || !s[0].is_number_unsigned() || !s[1].is_number_unsigned())
        return damaged("bad size of " + svg);
      Size size{s[0].get<int>(), s[1].get<int>()};
      // Guarantees that a size reported by sizes() has an index entry for load() to find.
      if (!art.index_.count(name(svg, size))) return damaged("no picture " + name(svg, size));
      pic.sizes.push_back(size);
    }
    art.pictures_.emplace(svg, std::move(pic));
  }
  return art;
}

// The pointer refers into this object's map, so it must not outlive the object.
const std::vector<BakedArt::Size>* BakedArt::sizes(std::string_view svg, uint64_t hash) const {
  auto it = pictures_.find(svg);
  if (it == pictures_.end() || it->second.hash != hash) return nullptr;
  return &it->second.sizes;
}

std::optional<BakedArt::Size> BakedArt::own_size(std::string_view svg, uint64_t hash) const {
  auto it = pictures_.find(svg);
  if (it == pictures_.end() || it->second.hash != hash) return std::nullopt;
  return it->second.own;
}

// Compares no hash: check the SVG through sizes() first. The caller owns the surface and frees it.
SDL_Surface* BakedArt::load(std::string_view svg, Size size) const {
  auto it = index_.find(name(svg, size));
  if (it == index_.end()) return nullptr;
  auto bytes = read_at(file_, base_ + it->second.offset, it->second.size);
  return bytes ? decode(*bytes) : nullptr;
}

std::optional<std::string> BakedArt::encode(SDL_Surface* argb, int level) {
  if (!argb || argb->format->format != SDL_PIXELFORMAT_ARGB8888) return std::nullopt;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::string out;
  bool ok = false;
  // libpng reports errors by jumping back here with a nonzero value, which skips the block and
  // leaves ok false.
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
          static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
        },
        nullptr);
    png_set_compression_level(png, level);
    // No row filters: the pictures are a little larger, and decode three times as fast.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(argb->w), png_uint_32(argb->h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    png_set_bgr(png);  // ARGB8888 is B, G, R, A in memory on the little-endian machines we ship on
    SDL_LockSurface(argb);
    // Steps by pitch, since surface rows may be padded beyond four bytes per pixel.
    for (int y = 0; y < argb->h; ++y)
      png_write_row(png, static_cast<png_bytep>(argb->pixels) + size_t(y) * size_t(argb->pitch));
    SDL_UnlockSurface(argb);
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  if (!ok) return std::nullopt;
  return out;
}

SDL_Surface* BakedArt::decode(std::string_view bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return nullptr;
  // The same byte order encode() relies on, so pixels land in the surface without a conversion
  // pass.
  image.format = PNG_FORMAT_BGRA;
  SDL_Surface* s = nullptr;
  // Bounds the allocation before trusting the header's dimensions; zero or above 16384 leaves s
  // null.
  if (image.width > 0 && image.height > 0 && image.width <= 16384 && image.height <= 16384)
    s = SDL_CreateRGBSurfaceWithFormat(0, int(image.width), int(image.height), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) {
    // A successful begin_read holds decoder state that must be released when finish_read is not
    // reached.
    png_image_free(&image);
    return nullptr;
  }
  SDL_LockSurface(s);
  const int ok = png_image_finish_read(&image, nullptr, s->pixels, s->pitch, nullptr);
  SDL_UnlockSurface(s);
  png_image_free(&image);
  // Pixel data can still fail after a good header; the partly filled surface is freed, not
  // returned.
  if (!ok) {
    SDL_FreeSurface(s);
    return nullptr;
  }
  return s;
}

}  // namespace engine
