// The mode names taken from Nuke's Merge node, and the Porter-Duff operators' names, against
// their own definitions: each formula on premultiplied A (the layer blended) and B (the layer under it), with mix as
// the opacity, computed here per pixel over both layers' extent, beside the plug-in's render through the simulated
// host. A name the tool accepts must match it everywhere; a name it refuses must differ from the nearest item it
// offers, or the refusal would be wrong.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "Errors.h"
#include "ModeAliases.h"
#include "ModeMenu.h"
#include "NamedCases.h"
#include "PopupMenu.h"
#include "PreviewSupport.h"

namespace preview_test {
namespace {

using pelund::render::BadInput;
using pelund::render::InexactName;
using pelund::render::InexactNames;
using pelund::render::ModeAliases;
using pelund::render::PopupMenu;
using simhost::Depth;

struct Premultiplied {
  std::array<double, 4> c;  // r, g, b premultiplied; alpha
};

// One channel of the result from the same channel of A (fg) and B (bg) and their alphas.
using Formula = std::function<double(double fg, double bg, double a, double b)>;

struct MergeCase {
  std::string name;  // Nuke's name of the operation, as typed
  Formula formula;
  bool straightA = false;  // the formula reads A's colour unpremultiplied (matte)
};

using pelund::test::PrintTo;

const MergeCase CASES[] = {
    {"over", [](double fg, double bg, double a, double) { return fg + bg * (1 - a); }},
    {"under", [](double fg, double bg, double, double b) { return fg * (1 - b) + bg; }},
    {"stencil", [](double, double bg, double a, double) { return bg * (1 - a); }},
    {"plus", [](double fg, double bg, double, double) { return fg + bg; }},
    {"max", [](double fg, double bg, double, double) { return std::max(fg, bg); }},
    {"min", [](double fg, double bg, double, double) { return std::min(fg, bg); }},
    {"mask", [](double, double bg, double a, double) { return bg * a; }},
    {"in", [](double fg, double, double, double b) { return fg * b; }},
    {"out", [](double fg, double, double, double b) { return fg * (1 - b); }},
    {"atop", [](double fg, double bg, double a, double b) { return fg * b + bg * (1 - a); }},
    {"matte", [](double fg, double bg, double a, double) { return fg * a + bg * (1 - a); }, true},
    {"minus", [](double fg, double bg, double, double) { return fg - bg; }},
    {"from", [](double fg, double bg, double, double) { return bg - fg; }},
    // The Porter-Duff operators under their ImageMagick and W3C names, on the same terms.
    {"src", [](double fg, double, double, double) { return fg; }},
    {"src-over", [](double fg, double bg, double a, double) { return fg + bg * (1 - a); }},
    {"source-over", [](double fg, double bg, double a, double) { return fg + bg * (1 - a); }},
    {"normal", [](double fg, double bg, double a, double) { return fg + bg * (1 - a); }},
    {"dst-over", [](double fg, double bg, double, double b) { return fg * (1 - b) + bg; }},
    {"destination-over", [](double fg, double bg, double, double b) { return fg * (1 - b) + bg; }},
    {"dst-in", [](double, double bg, double a, double) { return bg * a; }},
    {"destination-in", [](double, double bg, double a, double) { return bg * a; }},
    {"dst-out", [](double, double bg, double a, double) { return bg * (1 - a); }},
    {"destination-out", [](double, double bg, double a, double) { return bg * (1 - a); }},
};

Premultiplied At(const simhost::Image& image, int x, int y, bool straight) {
  const int u = x - image.originX(), v = y - image.originY();
  if (u < 0 || v < 0 || u >= image.width() || v >= image.height()) return {{0, 0, 0, 0}};
  const simhost::Rgba p = image.get(u, v);
  const double k = straight ? 1.0 : p.a;
  return {{p.r * k, p.g * k, p.b * k, p.a}};
}

// The largest difference of any channel, premultiplied, over the output, which covers the
// extent the plug-in negotiates: the effect input's. A is the input when the original lies
// behind it, the original when on top; either way it is the smaller layer and overhangs B, so
// that pixels of either alone count.
double LargestDifference(const MergeCase& c, int item, double mix, int placement) {
  const simhost::Image a = HostLayer(PatternPicture(7, 5, 1), Depth::F32, 3, -2);
  const simhost::Image b = HostLayer(PatternPicture(8, 6, 2), Depth::F32, 0, 0);
  const bool behind = placement == 2;
  DirectFrame frame{.input = behind ? a : b,
                    .original = behind ? b : a,
                    .modeItem = item,
                    .placementItem = placement,
                    .rgbOnly = false};
  frame.opacity = static_cast<PF_Fixed>(std::lround(mix * 100 * 65536));
  const simhost::Image out = DirectRender(frame);
  double largest = 0;
  for (int y = out.originY(); y < out.originY() + out.height(); ++y)
    for (int x = out.originX(); x < out.originX() + out.width(); ++x) {
      const Premultiplied fg = At(a, x, y, c.straightA), bg = At(b, x, y, false), got = At(out, x, y, false);
      for (std::size_t ch = 0; ch < 4; ++ch) {
        const double merged = c.formula(fg.c.at(ch), bg.c.at(ch), fg.c[3], bg.c[3]);
        const double want = bg.c.at(ch) + mix * (merged - bg.c.at(ch));
        largest = std::max(largest, std::abs(want - got.c.at(ch)));
      }
    }
  return largest;
}

const InexactName* Refusal(const std::string& name) {
  const auto inexact = InexactNames();
  const auto found = std::find_if(inexact.begin(), inexact.end(), [&](const InexactName& n) { return n.name == name; });
  return found == inexact.end() ? nullptr : &*found;
}

class MergeOperation : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeOperation, AnAcceptedNameMatchesItsDefinitionAndARefusedOneDiffersFromItsNearest) {
  const MergeCase& c = GetParam();
  const PopupMenu menu(MODE_MENU, ModeAliases(), InexactNames());
  const InexactName* refused = Refusal(c.name);
  int item = 0;
  if (refused != nullptr) {
    EXPECT_THROW(menu.resolve(c.name, "--mode"), BadInput);
    item = menu.resolve(refused->nearest[0], "--mode");
  } else {
    item = menu.resolve(c.name, "--mode");
  }
  double largest = 0;  // of both placements and two mixes
  for (const int placement : {1, 2})
    for (const double mix : {1.0, 0.5}) largest = std::max(largest, LargestDifference(c, item, mix, placement));
  if (refused != nullptr)
    EXPECT_GT(largest, 0.01) << "item " << item << " does the same: take the name";
  else
    EXPECT_LT(largest, 1e-5) << "item " << item;
}

// Test names take no '-'.
INSTANTIATE_TEST_SUITE_P(Names, MergeOperation, ::testing::ValuesIn(CASES), [](const auto& info) {
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

// Their alpha, min(1, as + ab), is not the host's as + ab - as ab at partial coverage.
TEST(MergeOperation, CssPlusLighterIsRefusedForItsAlpha) {
  const MergeCase plusLighter{"plus-lighter",
                              [](double fg, double bg, double, double) { return std::min(1.0, fg + bg); }};
  const PopupMenu menu(MODE_MENU, ModeAliases(), InexactNames());
  EXPECT_THROW(menu.resolve("plus-lighter", "--mode"), BadInput);
  for (const char* nearest : {"Linear Dodge", "Add"})
    EXPECT_GT(LargestDifference(plusLighter, menu.resolve(nearest, "--mode"), 1.0, 2), 0.01) << nearest;
}

}  // namespace
}  // namespace preview_test
