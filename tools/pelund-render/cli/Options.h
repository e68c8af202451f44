// What the command line asks for. Menu choices stay as typed: they are resolved against the
// menus the plug-in declares once it is loaded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelund::render {

// Keeps an origin plus an image's size inside the host's 32-bit coordinates.
inline constexpr int MAX_ORIGIN = 1000000;
// Compared as it is: the magnitude of the lowest int does not fit an int.
constexpr bool BeyondMaxOrigin(int coordinate) { return coordinate < -MAX_ORIGIN || coordinate > MAX_ORIGIN; }
// The host's largest layer, in either direction.
inline constexpr int MAX_IMAGE_SIDE = 30000;

struct Point {
  int x = 0;
  int y = 0;
};

enum class Backdrop { CHECKER, NONE };

// The channel type of an OpenEXR output, which the image's depth does not decide: a half-float
// file renders at 32 bits, and written back as float it would take twice the bytes for no
// more precision.
enum class ExrChannels { HALF, FLOAT };

// PNG's row filters; ADAPTIVE picks for each row the one whose bytes sum least as signed
// values, as libpng's default does.
enum class PngFilter { NONE, SUB, UP, AVERAGE, PAETH, ADAPTIVE };

// How PNG outputs are deflated: a zlib level (0 to 9) and the row filter.
struct PngCompression {
  int level = 5;
  PngFilter filter = PngFilter::ADAPTIVE;
};

// The largest contact-sheet tile: a width, and a height or none.
struct TileLimit {
  int width = 0;
  std::optional<int> height;
};

// How much the tool says on standard error besides errors.
enum class Verbosity { QUIET, NORMAL, VERBOSE };

struct Options {
  std::optional<std::string> input, original;  // file names or frame-number patterns
  std::string inputLayer, originalLayer;       // OpenEXR layers to read; empty for the unprefixed channels
  std::optional<std::string> output, contactSheet;
  std::optional<std::string> mode, placement;
  std::optional<double> opacityPercent;
  std::optional<bool> rgbOnly;
  std::optional<int> depth;  // 8, 16 or 32
  int downsample = 1;
  std::optional<Point> inputOrigin, originalOrigin;  // without them, the files' own origins
  std::optional<std::vector<int>> frames;            // in the order given
  std::filesystem::path outDir = "pelund-samples";   // of --samples
  std::filesystem::path plugin;
  Backdrop backdrop = Backdrop::CHECKER;
  std::optional<ExrChannels> exrType;           // of OpenEXR outputs; without it, from the inputs
  std::optional<std::uint64_t> maxMemoryBytes;  // per frame; default half the physical memory
  PngCompression pngCompression;
  std::vector<std::string> notes;  // how a value was read, for one line each on standard error
  bool help = false;
  bool listModes = false;
  bool samples = false;
  bool linear = false;                            // the host blends 8- and 16-bit colour in linear light
  std::optional<std::filesystem::path> serveDir;  // --serve: the folder the page's images come from
  int port = 0;                                   // 0: a free one
  std::string listen = "127.0.0.1";
  // What the run shows or how it goes.
  Verbosity verbosity = Verbosity::NORMAL;
  bool version = false;
  bool listFormats = false;
  bool info = false;                      // what the run would do, instead of doing it
  bool json = false;                      // --info and --list-modes for scripts
  std::optional<TileLimit> tileSize;      // of contact sheets; default the render's own size
  std::optional<std::string> sheetModes;  // the contact sheet's modes, as --mode takes them, comma-separated
  bool skipExisting = false;              // frames whose outputs are all on disk and whole are left as they are
  std::optional<int> threads;             // for pixel work and frames encoding at once; default every usable core
};

// Throws BadInput naming the option and what is wrong with it.
Options ParseCommandLine(const std::vector<std::string>& arguments, const std::filesystem::path& defaultPlugin);

// The settings of a fresh instance of the effect, as the loaded plug-in declares them.
struct DeclaredDefaults {
  std::string mode, placement;
  int modeItem = 0;
  double opacityPercent = 0;
  bool rgbOnly = false;
};

// Without declared defaults (the plug-in would not load), the help says why in their place.
std::string HelpText(const std::filesystem::path& defaultPlugin, const std::optional<DeclaredDefaults>& defaults,
                     const std::string& whyNoDefaults);

// What a bare command prints: how to call the tool and where to read more.
std::string UsageText();

}  // namespace pelund::render
