// mz_svg2png: renders the game's SVG art through SDL2_image (nanosvg), the same path the game
// uses, so that what it writes is what the player will see.
//
//   mz_svg2png [--width W] [--height H] IN.svg OUT.png
//       one file; a size of 0 keeps the SVG's own size (one side given keeps the aspect ratio)
//   mz_svg2png --check ROOT [--png-dir DIR]
//       every *.svg under ROOT: fails, naming the file, when one does not load, renders fully
//       transparent, or uses a construct the renderer silently drops; --png-dir writes previews
//   mz_svg2png --sheet OUT.png [--cell N] [--columns C] IN.svg...
//       a labelled contact sheet of many small files, for looking at icon sets at a glance
//
// Exit codes: 0 all good, 1 a file failed, 2 bad arguments.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Surfaces come from SDL's allocator, so the smart pointer must release them with SDL_FreeSurface
// rather than delete. With it, every early return in the functions below frees what it holds.
struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Returns nullopt only when the file cannot be opened. An empty file gives an empty string, which
// is left for the loader to judge.
std::optional<std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Loads SVG text at the given size, converted to RGBA32 so pixels can be inspected.
Surface load_svg(const std::string& text, int width, int height, std::string& error) {
    // The stream reads straight from the string's memory without copying it, so the text must stay
    // alive until the stream is closed below.
    SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
    Surface raw(IMG_LoadSizedSVG_RW(rw, width, height));
    // The sized SVG loader leaves its stream open, whether or not it succeeded, so it is closed
    // here before the result is looked at.
    SDL_RWclose(rw);
    if (!raw) {
        error = IMG_GetError();
        if (error.empty()) error = "SDL2_image could not load it";
        return nullptr;
    }
    // This makes a second surface; the one the loader returned is freed on return. The fixed byte
    // order is what lets fully_transparent find alpha without asking the format.
    Surface rgba(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) error = SDL_GetError();
    return rgba;
}

// Expects an RGBA32 surface, as load_svg returns. It stops at the first pixel with any alpha at
// all, so even a faint mark counts as drawn.
bool fully_transparent(SDL_Surface* s) {
    SDL_LockSurface(s);
    bool empty = true;
    for (int y = 0; y < s->h && empty; ++y) {
        // Rows are stepped by pitch, in bytes, because SDL may pad a row beyond w * 4.
        const auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            // RGBA32 keeps alpha in the fourth byte of a pixel on any byte order: for x = 2 that
            // is byte 11 of the row.
            if (row[x * 4 + 3] != 0) {
                empty = false;
                break;
            }
        }
    }
    SDL_UnlockSurface(s);
    return empty;
}

// nanosvg ignores these without a word, so a file using them renders wrong rather than failing.
// Returns one message per problem.
std::vector<std::string> unsupported_constructs(const std::string& text) {
    struct Needle {
        std::string_view text, label;
    };
    // Plain substrings, not parsed markup: a needle also matches inside a comment or a longer
    // name, so "<text" finds "<textPath" too. Elements keep their opening "<" and attributes their
    // "=" to narrow the match.
    static constexpr Needle needles[] = {
        {"<text", "<text>"},         {"<use", "<use>"},         {"<filter", "<filter>"},
        {"<mask", "<mask>"},         {"<clipPath", "<clipPath>"}, {"<style", "<style>"},
        {"<image", "<image>"},       {"<pattern", "<pattern>"}, {"<symbol", "<symbol>"},
        {"<foreignObject", "<foreignObject>"}, {"clip-path=", "clip-path"}, {"mask=", "mask"},
        {"filter=", "filter"},       {"href=\"http", "an external reference"},
        {"url(http", "an external reference"}, {"@import", "a style import"},
    };
    std::vector<std::string> found;
    for (const Needle& n : needles) {
        // One message per needle, however often the file uses it.
        if (text.find(n.text) != std::string::npos) {
            found.push_back("uses " + std::string(n.label) + ", which the game's SVG renderer does not draw");
        }
    }
    // nanosvg reads bounding-box gradient coordinates as pixels unless they carry a "%", so
    // x2="1" paints the whole shape in the last stop's colour.
    static const std::regex gradient(R"re(<(linear|radial)Gradient\b[^>]*>)re");
    // Matches "0.5", ".5" and "1", but not "50%", since the closing quote must follow the number
    // directly. A plain "0" is let through because it means the same with or without the percent
    // sign.
    static const std::regex bare_coord(R"re(\b(x1|y1|x2|y2|cx|cy|r|fx|fy)="(0?\.[0-9]+|[1-9][0-9.]*)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), gradient); it != std::sregex_iterator();
         ++it) {
        const std::string tag = it->str();
        // Gradients in userSpaceOnUse give real coordinates, where bare numbers are correct, so
        // only the others are searched.
        if (tag.find("userSpaceOnUse") == std::string::npos && std::regex_search(tag, bare_coord)) {
            found.emplace_back("has a gradient in bounding-box units whose coordinates lack \"%\", "
                               "which the game's SVG renderer paints in one colour");
            break;
        }
    }
    return found;
}

// Ends the program with code 2 on a bad value, so callers can use the result unchecked.
int parse_int(const char* s, const char* what) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    // Text left after the digits, as in "12px", is refused. The upper bound also catches overflow,
    // because strtol then returns the largest long, and it keeps the cast to int exact.
    if (!end || *end != '\0' || v < 0 || v > 8192) {
        std::fprintf(stderr, "mz_svg2png: %s must be a number from 0 to 8192, got \"%s\"\n", what, s);
        std::exit(2);
    }
    return static_cast<int>(v);
}

// Only loads and saves: the construct and transparency tests belong to check_tree, so a file that
// fails --check can still be written here.
int render_one(const fs::path& in, const fs::path& out, int width, int height) {
    auto text = read_file(in);
    if (!text) {
        std::fprintf(stderr, "%s: cannot read the file\n", in.c_str());
        return 1;
    }
    std::string error;
    Surface s = load_svg(*text, width, height, error);
    if (!s) {
        std::fprintf(stderr, "%s: does not load: %s\n", in.c_str(), error.c_str());
        return 1;
    }
    if (IMG_SavePNG(s.get(), out.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot write: %s\n", out.c_str(), IMG_GetError());
        return 1;
    }
    return 0;
}

int check_tree(const fs::path& root, const std::optional<fs::path>& png_dir) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        std::fprintf(stderr, "mz_svg2png: %s is not a folder\n", root.c_str());
        return 2;
    }
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file() && e.path().extension() == ".svg") files.push_back(e.path());
    }
    // Directory iteration has no defined order; sorting keeps the messages the same from run to
    // run.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "mz_svg2png: no SVG files under %s\n", root.c_str());
        // Finding nothing counts as a failure, so a mistyped root does not pass as a good check.
        return 1;
    }
    int failed = 0;
    for (const auto& f : files) {
        const std::string rel = fs::relative(f, root).string();
        auto text = read_file(f);
        if (!text) {
            std::fprintf(stderr, "FAIL %s: cannot read the file\n", rel.c_str());
            ++failed;
            continue;
        }
        bool ok = true;
        // Problems found in the text do not stop the file from being rendered as well, so one run
        // shows everything wrong with it. The flag makes the final count one per file, not one per
        // message.
        for (const auto& problem : unsupported_constructs(*text)) {
            std::fprintf(stderr, "FAIL %s: %s\n", rel.c_str(), problem.c_str());
            ok = false;
        }
        std::string error;
        Surface s = load_svg(*text, 0, 0, error);
        if (!s) {
            std::fprintf(stderr, "FAIL %s: does not load: %s\n", rel.c_str(), error.c_str());
            ok = false;
        } else if (s->w <= 0 || s->h <= 0) {
            std::fprintf(stderr, "FAIL %s: renders at an empty size %dx%d\n", rel.c_str(), s->w, s->h);
            ok = false;
        } else if (fully_transparent(s.get())) {
            std::fprintf(stderr, "FAIL %s: renders fully transparent\n", rel.c_str());
            ok = false;
        } else if (png_dir) {
            // The preview keeps its place in the tree, so equal names in different folders do not
            // collide: ROOT/icons/key.svg becomes DIR/icons/key.png.
            fs::path out = *png_dir / fs::path(rel).replace_extension(".png");
            fs::create_directories(out.parent_path(), ec);
            if (IMG_SavePNG(s.get(), out.c_str()) != 0) {
                std::fprintf(stderr, "mz_svg2png: cannot write %s: %s\n", out.c_str(), IMG_GetError());
            }
        }
        if (!ok) ++failed;
    }
    std::printf("mz_svg2png: checked %zu SVG files under %s, %d failed\n", files.size(),
                root.c_str(), failed);
    return failed ? 1 : 0;
}

// Lays the inputs out row by row in the order given. A failing input is reported and leaves its
// cell blank, and the sheet is still written, with 1 returned at the end. Needs columns of at
// least 1 and a cell above 8; main's limits see to both.
int contact_sheet(const fs::path& out, const std::vector<fs::path>& inputs, int cell, int columns) {
    const int label_h = 18;
    // Rounds up so a part-filled last row gets its space: 23 inputs in 10 columns give (23 + 9) /
    // 10 = 3 rows.
    const int rows = (static_cast<int>(inputs.size()) + columns - 1) / columns;
    Surface sheet(SDL_CreateRGBSurfaceWithFormat(0, columns * cell, rows * (cell + label_h), 32,
                                                 SDL_PIXELFORMAT_RGBA32));
    if (!sheet) {
        std::fprintf(stderr, "mz_svg2png: %s\n", SDL_GetError());
        return 1;
    }
    // A new surface is fully transparent; the opaque fill gives the pictures a ground to blend
    // onto.
    SDL_FillRect(sheet.get(), nullptr, SDL_MapRGBA(sheet->format, 0xf4, 0xee, 0xe0, 0xff));
    TTF_Font* font = nullptr;
    // Labels are optional: without SDL_ttf or this font file, the sheet is drawn with pictures
    // only.
    if (TTF_Init() == 0) {
        font = TTF_OpenFont("/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf", 11);
    }
    int failed = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        // With the default cell of 112 and 10 columns, input 12 lands at x = 12 % 10 * 112 = 224
        // and y = 12 / 10 * 130 = 130, the 130 being cell plus label strip.
        const int cx = static_cast<int>(i) % columns * cell;
        const int cy = static_cast<int>(i) / columns * (cell + label_h);
        auto text = read_file(inputs[i]);
        // Preset for the case where load_svg is not called; when it is called and fails, it puts
        // its own message here.
        std::string error = "cannot read the file";
        // Eight pixels less than the cell leaves a margin of four on each side.
        Surface s = text ? load_svg(*text, cell - 8, cell - 8, error) : nullptr;
        if (!s) {
            std::fprintf(stderr, "%s: does not load: %s\n", inputs[i].c_str(), error.c_str());
            ++failed;
            continue;
        }
        // Centres by the size actually rendered: a 104x60 picture in a 112 cell is moved 4 right
        // and 26 down.
        SDL_Rect dst{cx + (cell - s->w) / 2, cy + (cell - s->h) / 2, s->w, s->h};
        SDL_BlitSurface(s.get(), nullptr, sheet.get(), &dst);
        if (font) {
            const std::string name = inputs[i].stem().string();
            Surface label(TTF_RenderUTF8_Blended(font, name.c_str(), SDL_Color{0x3a, 0x2e, 0x2a, 0xff}));
            if (label) {
                // A name wider than its cell starts at the cell's left edge, so its beginning
                // stays readable.
                SDL_Rect ld{cx + std::max(0, (cell - label->w) / 2), cy + cell, label->w, label->h};
                SDL_BlitSurface(label.get(), nullptr, sheet.get(), &ld);
            }
        }
    }
    if (font) TTF_CloseFont(font);
    if (IMG_SavePNG(sheet.get(), out.c_str()) != 0) {
        std::fprintf(stderr, "mz_svg2png: cannot write %s: %s\n", out.c_str(), IMG_GetError());
        return 1;
    }
    return failed ? 1 : 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: mz_svg2png [--width W] [--height H] IN.svg OUT.png\n"
                 "       mz_svg2png --check ROOT [--png-dir DIR]\n"
                 "       mz_svg2png --sheet OUT.png [--cell N] [--columns C] IN.svg...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Zero for width and height means the SVG's own size. These two serve only the single-file
    // mode, cell and columns only the sheet.
    int width = 0, height = 0, cell = 112, columns = 10;
    std::optional<fs::path> check_root, png_dir, sheet_out;
    std::vector<fs::path> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves the loop index past it, so the value is not read again
        // as an option or a file name.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "mz_svg2png: %s needs a value\n", name);
                std::exit(2);
            }
            return args[++i].c_str();
        };
        if (a == "--width") width = parse_int(value("--width"), "--width");
        else if (a == "--height") height = parse_int(value("--height"), "--height");
        else if (a == "--check") check_root = value("--check");
        else if (a == "--png-dir") png_dir = value("--png-dir");
        else if (a == "--sheet") sheet_out = value("--sheet");
        else if (a == "--cell") cell = std::max(16, parse_int(value("--cell"), "--cell"));
        else if (a == "--columns") columns = std::max(1, parse_int(value("--columns"), "--columns"));
        else if (a.starts_with("--")) return usage();
        else positional.emplace_back(a);
    }

    // Rendering needs no window: surfaces only.
    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "mz_svg2png: SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
        std::fprintf(stderr, "mz_svg2png: IMG_Init: %s\n", IMG_GetError());
    }
    int rc;
    // When several modes are given, --check wins over --sheet, and both win over the single-file
    // form.
    if (check_root) {
        rc = positional.empty() ? check_tree(*check_root, png_dir) : usage();
    } else if (sheet_out) {
        rc = positional.empty() ? usage() : contact_sheet(*sheet_out, positional, cell, columns);
    } else if (positional.size() == 2) {
        rc = render_one(positional[0], positional[1], width, height);
    } else {
        rc = usage();
    }
    // Each mode frees its surfaces before it returns, so none outlives the libraries shut down
    // here.
    IMG_Quit();
    SDL_Quit();
    return rc;
}
