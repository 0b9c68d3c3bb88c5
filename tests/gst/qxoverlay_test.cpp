// qxoverlay in GstHarness: its frames against qxrun's on the same input with the same calls, its
// properties, caps, renegotiation, the command signal, pass-through and its warnings.
#include <gst/base/gstbasetransform.h>
#include <gst/controller/gstdirectcontrolbinding.h>
#include <gst/controller/gstinterpolationcontrolsource.h>
#include <gst/video/gstvideometa.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/bmp/bmp_writer.h"
#include "tests/gst/qxoverlay_harness.h"
#include "tests/qxrun/child_process.h"

namespace qxgst_test {
namespace {

using qxrun::testing::RunProcess;
using qxrun::testing::TempDir;

// Eight frames of 160 x 96 for each layer case; the width is even, as YUY2 needs.
constexpr int kWidth = 160, kHeight = 96, kFrames = 8;

// The same calls made on the element and, as a script, by qxrun. "$DIR" in any text stands for
// the test's folder (where the bitmaps are).
struct LayerCase {
    // Also gives the test's name, with everything but letters and digits dropped.
    const char* name;
    // Properties set before frame N (frame, name, value).
    std::vector<std::tuple<int, const char*, const char*>> properties;
    // Control lines sent with the command signal before frame N.
    std::vector<std::pair<int, const char*>> commands;
    // qxrun's script for the same calls.
    const char* script;
    // -1: no "--seed" is given to qxrun; a case that sets the "seed" property puts the same number
    // here.
    int64_t seed = -1;
};

// Replaces every "$DIR" with `dir`, searching again from the place just replaced; "$DIR/logo.bmp"
// becomes the folder's path followed by "/logo.bmp".
std::string Expand(std::string text, const std::string& dir) {
    for (size_t at = text.find("$DIR"); at != std::string::npos; at = text.find("$DIR", at)) {
        text.replace(at, 4, dir);
    }
    return text;
}

// Binary mode, so the bytes are written as they are, with no newline translation.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Reads the whole file into one string; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A logo with a magenta (transparent) frame and two colours inside.
void WriteLogos(const std::string& dir) {
    // The logo is 40 x 24: a magenta border three pixels wide, and inside it one colour left of x
    // = 20 and another from there on.
    ASSERT_TRUE(bmpwriter::Write24(dir + "/logo.bmp", 40, 24, [](int32_t x, int32_t y) {
        if (x < 3 || y < 3 || x >= 37 || y >= 21) return 0xFF00FFu;
        return x < 20 ? 0x2060C0u : 0xF0E040u;
    }));
    // The badge is 30 x 30: magenta where (x + y) is a multiple of 7, one red everywhere else.
    ASSERT_TRUE(bmpwriter::Write24(dir + "/badge.bmp", 30, 30, [](int32_t x, int32_t y) {
        return (x + y) % 7 == 0 ? 0xFF00FFu : 0xC02020u;
    }));
}

// Each row of `properties` or `commands` belongs to a frame number, and each script line prefixed
// "@N" to frame N, unprefixed ones to frame 0; e.g. caption-x 60 before frame 3 matches "@3
// SetCaptionPosition 60 90". Property colours carry a 0xFF top byte that the script's "#RRGGBB"
// drops. The script repeats RenderText or RenderImage after a change, which the properties do
// without.
const LayerCase kLayerCases[] = {
    {"caption",
     {{0, "caption-text", "Hello\nQX"},
      {0, "caption-font", "\"DejaVu Sans\" 20 bold charset=0"},
      {0, "caption-color", "0xFFFFFFFF"},
      {0, "caption-outline-color", "0xFF000000"},
      {0, "caption-x", "10"},
      {0, "caption-y", "90"},
      {3, "caption-x", "60"},
      {5, "caption-background-color", "0xFF204080"},
      {5, "caption-alignment", "left"}},
     {},
     "SetText 2 \"Hello\\nQX\"\n"
     "SetTextFont 2 \"DejaVu Sans\" 20 bold charset=0\n"
     "SetTextForeColor 2 white\n"
     "SetTextOutlineColor 2 #000000\n"
     "SetCaptionPosition 10 90\n"
     "RenderText 2 true\n"
     "@3 SetCaptionPosition 60 90\n"
     "@5 SetTextBackColor 2 #204080\n"
     "@5 SetTextAlign 2 0\n"
     "@5 RenderText 2 true\n"},
    {"ticker",
     {{0, "ticker-text", "Breaking: the element works"},
      {0, "ticker-font", "\"DejaVu Sans\" 14 charset=0"},
      {0, "ticker-color", "0xFFFFFF00"},
      {0, "ticker-background-color", "0xFF202020"},
      {0, "ticker-speed", "95"},
      {0, "ticker-repeat", "true"},
      {4, "ticker-speed", "30"}},
     {},
     "SetText 0 \"Breaking: the element works\"\n"
     "SetTextFont 0 \"DejaVu Sans\" 14 charset=0\n"
     "SetTextForeColor 0 #FFFF00\n"
     "SetTextBackColor 0 #202020\n"
     "SetTickerSpeed 0 95\n"
     "SetTickerRepeat 0 0\n"
     "RenderText 0 true\n"
     "@4 SetTickerSpeed 0 30\n"
     "@4 RenderText 0 true\n"},
    {"vertical ticker",
     {{0, "ticker-text", "Up\nand up"},
      {0, "ticker-direction", "vertical"},
      {0, "ticker-speed", "60"},
      {0, "ticker-outline-color", "0"}},
     {},
     "SetText 1 \"Up\\nand up\"\n"
     "SetTextOutlineColor 1 none\n"
     "SetTickerSpeed 1 60\n"
     "RenderText 1 true\n"},
    {"image slot 0",
     {{0, "image0-location", "$DIR/logo.bmp"},
      {0, "image0-x", "100"},
      {0, "image0-y", "100"},
      {2, "image0-opacity", "128"},
      {4, "image0-x", "30"}},
     {},
     "LoadImageFile 0 \"$DIR/logo.bmp\"\n"
     "SetImagePosition 0 100 100\n"
     "RenderImage 0 true\n"
     "@2 SetImageOpacity 0 128\n"
     "@2 RenderImage 0 true\n"
     "@4 SetImagePosition 0 30 100\n"
     "@4 RenderImage 0 true\n"},
    {"image slot 1",
     {{0, "image1-location", "$DIR/badge.bmp"},
      {0, "image1-scale", "50"},
      {0, "image1-y", "50"},
      {3, "image1-location", "$DIR/logo.bmp"}},
     {},
     "LoadImageFile 1 \"$DIR/badge.bmp\"\n"
     "SetImageScale 1 50\n"
     "SetImagePosition 1 0 50\n"
     "RenderImage 1 true\n"
     "@3 LoadImageFile 1 \"$DIR/logo.bmp\"\n"
     "@3 RenderImage 1 true\n"},
    {"drawing",
     {{0, "pen-color", "0xFFFF0000"},
      {0, "pen-kind", "round"},
      {0, "pen-size", "4"},
      {0, "drawing-shown", "true"},
      {3, "pen-opacity", "100"},
      {3, "pen-kind", "square-cursor"}},
     {{0, "PenDown 10 10"},
      {1, "PenMove 50 60"},
      {2, "EraserDown 30 35"},
      {3, "PenDown 80 20"},
      {4, "PenMove 90 90"},
      {5, "SetEraserCursor 50 50"}},
     "SetPen #FF0000 0\n"
     "SetPenSize 4\n"
     "ShowDrawing on\n"
     "PenDown 10 10\n"
     "@1 PenMove 50 60\n"
     "@2 EraserDown 30 35\n"
     "@3 SetPen #FF0000 4\n"
     "@3 SetPenOpacity 100\n"
     "@3 PenDown 80 20\n"
     "@4 PenMove 90 90\n"
     "@5 SetEraserCursor 50 50\n"},
    {"spray, seeded",
     {{0, "seed", "2026"},
      {0, "pen-kind", "spray"},
      {0, "pen-color", "0xFF00FF00"},
      {0, "pen-size", "9"},
      {0, "drawing-shown", "true"}},
     {{0, "PenDown 20 20"}, {1, "PenMove 40 50"}, {2, "PenMove 70 30"}, {4, "PenDown 60 80"}},
     "SetPen #00FF00 3\n"
     "SetPenSize 9\n"
     "ShowDrawing on\n"
     "PenDown 20 20\n"
     "@1 PenMove 40 50\n"
     "@2 PenMove 70 30\n"
     "@4 PenDown 60 80\n",
     2026},
    {"every layer through the command signal",
     {},
     {{0, "SetText 2 \"All five\""},
      {0, "RenderText 2 true"},
      {0, "LoadImageFile 0 \"$DIR/logo.bmp\""},
      {0, "RenderImage 0 true"},
      {1, "SetText 0 \"Scrolling along\""},
      {1, "SetTickerSpeed 0 70"},
      {1, "RenderText 0 true"},
      {2, "ShowDrawing on"},
      {2, "SetPenSize 3"},
      {2, "PenDown 5 50"},
      {3, "PenMove 95 40"},
      {3, "LoadImageFile 1 \"$DIR/badge.bmp\""},
      {3, "SetImageOpacity 1 90"},
      {3, "RenderImage 1 true"},
      {6, "RenderText 2 false"}},
     "SetText 2 \"All five\"\n"
     "RenderText 2 true\n"
     "LoadImageFile 0 \"$DIR/logo.bmp\"\n"
     "RenderImage 0 true\n"
     "@1 SetText 0 \"Scrolling along\"\n"
     "@1 SetTickerSpeed 0 70\n"
     "@1 RenderText 0 true\n"
     "@2 ShowDrawing on\n"
     "@2 SetPenSize 3\n"
     "@2 PenDown 5 50\n"
     "@3 PenMove 95 40\n"
     "@3 LoadImageFile 1 \"$DIR/badge.bmp\"\n"
     "@3 SetImageOpacity 1 90\n"
     "@3 RenderImage 1 true\n"
     "@6 RenderText 2 false\n"},
};

// GoogleTest prints a parameter with this when a test fails; only the case's name is printed.
void PrintTo(const LayerCase& c, std::ostream* out) {
    *out << c.name;
}

class LayerFrames : public ::testing::TestWithParam<LayerCase> {};

// qxrun runs the case's script over the input frames, then the element gets the same calls over
// the same frames, and every output frame must match qxrun's byte for byte.
TEST_P(LayerFrames, AreByteIdenticalToQxrunWithTheSameCalls) {
    const LayerCase& c = GetParam();
    TempDir dir;
    WriteLogos(dir.Path().string());
    const std::vector<Frame> input = RandomFrames(kFrames, kWidth, kHeight);

    // All input frames, one after another, make the raw file qxrun reads.
    std::string inputBytes;
    for (const Frame& f : input) inputBytes.append(f.begin(), f.end());
    WriteFile(dir.File("in.yuv"), inputBytes);
    // The script's "$DIR" is replaced before qxrun reads it, as the properties' and commands'
    // values are below.
    WriteFile(dir.File("calls.qx"), Expand(c.script, dir.Path().string()));
    std::vector<std::string> args = {QXRUN_PATH,
                                     "-i",
                                     dir.File("in.yuv"),
                                     "--size",
                                     std::to_string(kWidth) + "x" + std::to_string(kHeight),
                                     "--fps",
                                     "25",
                                     "--script",
                                     dir.File("calls.qx"),
                                     "-o",
                                     dir.File("out.yuv"),
                                     "-q"};
    // The seed is passed only when the case sets one, so the spray's random dots are the same on
    // both sides.
    if (c.seed >= 0) args.insert(args.end(), {"--seed", std::to_string(c.seed)});
    const auto run = RunProcess(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // qxrun's standard output must stay empty; any text there is taken as a rejected call.
    ASSERT_EQ(run.out, "") << "a script call was rejected";
    const std::string expected = ReadFile(dir.File("out.yuv"));
    const size_t frameBytes = input[0].size();
    // qxrun must have written exactly kFrames frames of the input's size.
    ASSERT_EQ(expected.size(), frameBytes * kFrames);

    // Drawn in place, and from frames held upstream into output buffers of the element's own.
    for (const auto handover :
         {OverlayHarness::Handover::kWritable, OverlayHarness::Handover::kHeld}) {
        SCOPED_TRACE(handover == OverlayHarness::Handover::kHeld ? "frames held upstream"
                                                                 : "writable frames");
        // A new element for each handover, so nothing from the first pass carries into the second.
        OverlayHarness h;
        h.SetCaps(kWidth, kHeight);
        bool anyDrawn = false;
        for (int n = 0; n < kFrames; ++n) {
            // Before frame n: its properties first, then its commands, each in the table's order.
            for (const auto& [frame, name, value] : c.properties) {
                if (frame == n) h.Set(name, Expand(value, dir.Path().string()).c_str());
            }
            for (const auto& [frame, line] : c.commands) {
                if (frame != n) continue;
                // An empty reply means the command was accepted.
                EXPECT_EQ(h.Command(Expand(line, dir.Path().string())), "") << line;
            }
            const Frame out = h.Push(input[size_t(n)], handover);
            const std::string want = expected.substr(size_t(n) * frameBytes, frameBytes);
            ASSERT_EQ(out.size(), want.size());
            // ASSERT stops at the first frame that differs, naming it.
            ASSERT_EQ(std::memcmp(out.data(), want.data(), want.size()), 0)
                << "frame " << n << " differs from qxrun's";
            // At least one frame must change; otherwise a case that draws nothing would match
            // qxrun drawing nothing too.
            anyDrawn = anyDrawn || out != input[size_t(n)];
        }
        EXPECT_TRUE(anyDrawn) << "the case draws nothing, so it shows nothing";
    }
}

// The test's suffix is the case name with only letters and digits kept, e.g. "image slot 0"
// becomes "imageslot0", since GoogleTest takes only such characters in names.
INSTANTIATE_TEST_SUITE_P(EveryLayer, LayerFrames, ::testing::ValuesIn(kLayerCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p) {
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             }
                             return name;
                         });

// Counts the warnings GLib logs while it lives (a refused property value is one).
class WarningCounter {
  public:
    // Every domain: GObject's own range checks log as "GLib-GObject".
    WarningCounter() { m_previous = g_log_set_default_handler(&WarningCounter::Count, this); }
    // Puts back the handler that was in place before.
    ~WarningCounter() { g_log_set_default_handler(m_previous, nullptr); }
    int Count() const { return m_count; }
    const std::string& Last() const { return m_last; }

  private:
    // Ignores every level but warnings; counts each warning and keeps its message for the failure
    // text.
    static void Count(const gchar*, GLogLevelFlags level, const gchar* message, gpointer self) {
        if ((level & G_LOG_LEVEL_WARNING) == 0) return;
        auto* counter = static_cast<WarningCounter*>(self);
        ++counter->m_count;
        counter->m_last = message;
    }
    GLogFunc m_previous = nullptr;
    int m_count = 0;
    std::string m_last;
};

// Reads a property into a value of its own type, then gives strings as they are and serialises the
// rest, e.g. a colour set to 0xFF102030 reads as "4279246896". An unknown name fails the
// expectation and gives "".
std::string PropertyText(GstElement* element, const char* name) {
    GParamSpec* param = g_object_class_find_property(G_OBJECT_GET_CLASS(element), name);
    EXPECT_NE(param, nullptr) << name;
    // Without a property there is no type to initialise the value with.
    if (param == nullptr) return "";
    GValue value = G_VALUE_INIT;
    g_value_init(&value, param->value_type);
    g_object_get_property(G_OBJECT(element), name, &value);
    gchar* text =
        G_VALUE_HOLDS_STRING(&value) ? g_value_dup_string(&value) : gst_value_serialize(&value);
    std::string result = text != nullptr ? text : "";
    g_free(text);
    g_value_unset(&value);
    return result;
}

// Each property is set from its text form and must read back as GStreamer serialises it, e.g.
// "bold" reads back as "weight=700" and a font gains "charset=0 quality=0"; no value may be
// refused.
TEST(QxOverlayProperties, ReadBackWhatWasSet) {
    OverlayHarness h;
    // name, value set, value read (as GStreamer serialises it)
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"caption-text", "two\nlines", "two\nlines"},
        {"caption-font", "\"DejaVu Sans\" -18 bold italic charset=0",
         "\"DejaVu Sans\" -18 weight=700 italic charset=0 quality=0"},
        {"caption-color", "0xFF102030", "4279246896"},
        {"caption-background-color", "0", "0"},
        {"caption-outline-color", "0xFFFFFFFF", "4294967295"},
        {"caption-alignment", "right", "right"},
        {"caption-x", "33", "33"},
        {"caption-y", "66", "66"},
        {"ticker-text", "news", "news"},
        {"ticker-font", "\"DejaVu Serif\" 30", "\"DejaVu Serif\" 30 charset=0 quality=0"},
        {"ticker-color", "0xFFABCDEF", "4289449455"},
        {"ticker-background-color", "0xFF000001", "4278190081"},
        {"ticker-outline-color", "0", "0"},
        {"ticker-alignment", "left", "left"},
        {"ticker-speed", "120", "120"},
        {"ticker-pause", "5", "5"},
        {"ticker-repeat", "true", "true"},
        {"ticker-direction", "vertical", "vertical"},
        {"image0-location", "/tmp/logo.bmp", "/tmp/logo.bmp"},
        {"image0-x", "12", "12"},
        {"image0-y", "34", "34"},
        {"image0-scale", "56", "56"},
        {"image0-opacity", "0", "0"},
        {"image1-location", "", ""},
        {"image1-x", "100", "100"},
        {"image1-y", "0", "0"},
        {"image1-scale", "1", "1"},
        {"image1-opacity", "200", "200"},
        {"pen-color", "0xFF00FF00", "4278255360"},
        {"pen-kind", "spray", "spray"},
        {"pen-size", "17", "17"},
        {"pen-opacity", "64", "64"},
        {"drawing-shown", "true", "true"},
        {"seed", "4294967295", "4294967295"},
    };
    // Created after the harness, so only the sets below are counted.
    WarningCounter warnings;
    for (const auto& [name, value, read] : cases) {
        h.Set(name, value);
        EXPECT_EQ(PropertyText(h.Element(), name), read) << name;
    }
    EXPECT_EQ(warnings.Count(), 0) << warnings.Last();
}

// The values the element starts with, before anything is set.
TEST(QxOverlayProperties, DefaultsAreTheFiltersOwn) {
    OverlayHarness h;
    EXPECT_EQ(PropertyText(h.Element(), "caption-x"), "100");
    EXPECT_EQ(PropertyText(h.Element(), "ticker-speed"), "25");
    EXPECT_EQ(PropertyText(h.Element(), "ticker-repeat"), "false");
    EXPECT_EQ(PropertyText(h.Element(), "image0-opacity"), "255");
    // 0xFFFF00FF is 4278190080 + 16711680 + 255 = 4294902015.
    EXPECT_EQ(PropertyText(h.Element(), "pen-color"), "4294902015");  // 0xFFFF00FF, magenta
    EXPECT_EQ(PropertyText(h.Element(), "caption-font"), "\"Gulim\" 14 charset=129 quality=0");
    // The default is -1, while ReadBackWhatWasSet sets 4294967295 and the next test is refused
    // 4294967296, so the seed's range runs from -1 to 2^32 - 1.
    EXPECT_EQ(PropertyText(h.Element(), "seed"), "-1");
}

// The first three sets give known values; each bad value after them must log exactly one warning
// and leave the value as it was, e.g. caption-color stays 0xFF112233, read as 4279312947.
TEST(QxOverlayProperties, BadValuesAreRefusedWithAWarningAndChangeNothing) {
    OverlayHarness h;
    h.Set("caption-color", "0xFF112233");
    h.Set("caption-font", "\"DejaVu Sans\" 20");
    h.Set("caption-x", "40");
    // name, bad value, the value kept
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"caption-color", "0x80FFFFFF", "4279312947"},    // half transparent
        {"caption-color", "0", "4279312947"},             // a text colour cannot be none
        {"caption-background-color", "0xFF000000", "0"},  // black is the filter's "unset"
        {"caption-font", "\"DejaVu Sans\" tall", "\"DejaVu Sans\" 20 charset=0 quality=0"},
        {"caption-font", "", "\"DejaVu Sans\" 20 charset=0 quality=0"},
        {"caption-x", "101", "40"},  // out of range: refused by GObject
        {"pen-size", "-1", "1"},
        {"seed", "4294967296", "-1"},
    };
    for (const auto& [name, bad, kept] : cases) {
        // A new counter for each case, so every bad value is counted alone.
        WarningCounter warnings;
        h.Set(name, bad);
        // "pen-size" was never set, so the value kept is its default, 1.
        EXPECT_EQ(warnings.Count(), 1) << name << " = " << bad;
        EXPECT_EQ(PropertyText(h.Element(), name), kept) << name << " = " << bad;
    }
}

// Every property the element's own type declares must be changeable while playing, and exactly
// those whose names end in "-x", "-y" or "opacity" must be controllable.
TEST(QxOverlayProperties, EveryOneIsChangeableWhilePlayingAndPositionsAndOpacitiesAreControllable) {
    OverlayHarness h;
    guint count = 0;
    GParamSpec** params = g_object_class_list_properties(G_OBJECT_GET_CLASS(h.Element()), &count);
    int ours = 0;
    for (guint i = 0; i < count; ++i) {
        GParamSpec* param = params[i];
        // Skips the properties inherited from the base classes.
        if (param->owner_type != g_type_from_name("GstQxOverlay")) continue;
        ++ours;
        EXPECT_TRUE(param->flags & GST_PARAM_MUTABLE_PLAYING) << param->name;
        const std::string name = param->name;
        // E.g. caption-x, image1-y and pen-opacity must be controllable; caption-text and pen-size
        // must not.
        const bool placeOrOpacity =
            name.ends_with("-x") || name.ends_with("-y") || name.ends_with("opacity");
        EXPECT_EQ((param->flags & GST_PARAM_CONTROLLABLE) != 0, placeOrOpacity) << name;
    }
    g_free(params);
    // At least the 34 properties set in ReadBackWhatWasSet.
    EXPECT_GE(ours, 34);
}

// Each format but YUY2 must stop the first buffer as not negotiated; the buffer's four bytes a
// pixel are enough for any of them.
TEST(QxOverlayCaps, OnlyYuy2IsAccepted) {
    for (const char* format : {"I420", "UYVY", "RGBx", "NV12"}) {
        OverlayHarness h;
        h.SetCaps(64, 48, format);
        EXPECT_EQ(h.PushOnly(Frame(64 * 48 * 4)), GST_FLOW_NOT_NEGOTIATED) << format;
    }
    OverlayHarness h;
    h.SetCaps(64, 48, "YUY2");
    // YUY2 takes two bytes a pixel, and it flows.
    EXPECT_EQ(h.PushOnly(Frame(64 * 48 * 2)), GST_FLOW_OK);
}

// YUY2 packs two pixels into four bytes, so a width of 63 cannot be a whole number of pairs; the
// frame is sized for 64 columns.
TEST(QxOverlayCaps, AnOddWidthIsRefused) {
    OverlayHarness h;
    h.SetCaps(63, 48);
    EXPECT_EQ(h.PushOnly(Frame(size_t(64) * 48 * 2)), GST_FLOW_NOT_NEGOTIATED);
}

// One element runs at 160 x 96 and is then renegotiated to 320 x 192; a second, set up the same
// way, starts at 320 x 192. Both must give the same frame, and the settings must still read back.
TEST(QxOverlayCaps, ARenegotiatedSizeKeepsEverySetting) {
    TempDir dir;
    WriteLogos(dir.Path().string());
    const auto configure = [&](OverlayHarness& h) {
        h.Set("caption-text", "Still here");
        h.Set("caption-x", "20");
        h.Set("image1-location", (dir.Path().string() + "/logo.bmp").c_str());
        h.Set("image1-x", "100");
        h.Set("pen-size", "6");
        h.Set("drawing-shown", "true");
    };
    const Frame big = RandomFrames(1, 320, 192, 7)[0];

    OverlayHarness renegotiated;
    configure(renegotiated);
    renegotiated.SetCaps(160, 96);
    // Only makes the element run at the first size; its output is not looked at.
    renegotiated.Push(RandomFrames(1, 160, 96)[0]);
    renegotiated.SetCaps(320, 192);
    const Frame after = renegotiated.Push(big);

    OverlayHarness fresh;
    configure(fresh);
    fresh.SetCaps(320, 192);
    const Frame direct = fresh.Push(big);

    // The caption and image must still be drawn after the size changed.
    EXPECT_NE(after, big) << "the layers were lost";
    EXPECT_EQ(after, direct);
    EXPECT_EQ(PropertyText(renegotiated.Element(), "caption-x"), "20");
}

// The lines run as a qxrun script first; the command signal's reply to each line must then equal
// what qxrun reported for that line, or "" for a line it reported nothing for.
TEST(QxOverlayCommand, RepliesEqualWhatTheScriptReports) {
    const char* lines[] = {
        "SetText 2 \"Caption\"",
        "GetText 2",
        "GetText 2 4",
        "SetTextForeColor 2 #FF8000",
        "GetTextForeColor 2",
        "SetTextBackColor 0 0",
        "SetCaptionPosition 150 -3",
        "GetCaptionPosition",
        "SetImageScale 2 50",
        "GetImageScale 1",
        "SetPen red 7",
        "GetPenMode",
        "GetTextFont 0",
        "IsDrawingShown",
    };
    TempDir dir;
    std::string script;
    for (const char* line : lines) script += std::string(line) + "\n";
    WriteFile(dir.File("calls.qx"), script);
    // One 64 x 48 frame, every byte 0x80.
    WriteFile(dir.File("in.yuv"), std::string(64 * 48 * 2, '\x80'));
    // The output frames are not needed, so they go to /dev/null.
    const auto run = RunProcess({QXRUN_PATH, "-i", dir.File("in.yuv"), "--size", "64x48",
                                 "--script", dir.File("calls.qx"), "-o", "/dev/null", "-q", "-y"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // "calls.qx:N: frame 0: REPORT" for the lines that report anything.
    std::map<int, std::string> reports;
    std::istringstream out(run.out);
    for (std::string report; std::getline(out, report);) {
        // A report reads "calls.qx:N: frame 0: REPORT": the line number follows the first colon
        // and the report follows "frame 0: ", nine characters.
        const size_t colon = report.find(':'), place = report.find("frame 0: ");
        ASSERT_NE(place, std::string::npos) << report;
        reports[std::stoi(report.substr(colon + 1))] = report.substr(place + 9);
    }
    // At least the eight getter lines report something.
    ASSERT_GE(reports.size(), 8u);

    OverlayHarness h;
    h.SetCaps(64, 48);
    for (int n = 0; n < int(std::size(lines)); ++n) {
        // Script lines count from 1; a line with no report finds no key, and operator[] gives "",
        // the reply of a silent command.
        EXPECT_EQ(h.Command(lines[n]), reports[n + 1]) << lines[n];
    }
}

// A misspelled method, a wrong argument count and an "@FRAME" prefix each give an error reply, and
// GetText shows the text still empty; a comment line gives an empty reply.
TEST(QxOverlayCommand, ABadLineIsAnErrorAndCallsNothing) {
    OverlayHarness h;
    h.SetCaps(64, 48);
    EXPECT_EQ(h.Command("SetTxt 2 \"x\""),
              "error: unknown method \"SetTxt\" (did you mean SetText?)");
    EXPECT_EQ(h.Command("SetText 2"),
              "error: SetText takes 2 arguments, got 1 (usage: SetText index text)");
    EXPECT_EQ(h.Command("GetText 2"), "GetText -> \"\"");
    EXPECT_EQ(h.Command("# a comment"), "");
    EXPECT_EQ(h.Command("@5 SetText 2 \"later\""),
              "error: a command takes no @FRAME: it is made at once");
    EXPECT_EQ(h.Command("GetText 2"), "GetText -> \"\"");
}

// A property and a later command change the same text, and each read gives whichever came last.
TEST(QxOverlayCommand, KeepsItsOrderAfterPropertiesSetBeforeIt) {
    OverlayHarness h;
    h.SetCaps(64, 48);
    h.Set("caption-text", "from the property");
    EXPECT_EQ(h.Command("GetText 2"), "GetText -> \"from the property\"");
    EXPECT_EQ(h.Command("SetText 2 \"from the command\""), "");
    EXPECT_EQ(h.Command("GetText 2"), "GetText -> \"from the command\"");
}

// With no layer shown, the element is in pass-through and hands on the very buffer it got; showing
// a caption turns pass-through off, and emptying the caption text turns it back on.
TEST(QxOverlayPassThrough, FramesPassUntouchedAndUncopiedWhileNoLayerIsShown) {
    OverlayHarness h;
    h.SetCaps(64, 48);
    const Frame frame = RandomFrames(1, 64, 48)[0];
    GstBuffer* in = gst_buffer_new_memdup(frame.data(), frame.size());
    gst_buffer_ref(in);  // kept to compare: the element must not write into it
    ASSERT_EQ(gst_harness_push(h.Harness(), in), GST_FLOW_OK);
    GstBuffer* out = gst_harness_pull(h.Harness());
    // Compares the buffers themselves, not their bytes.
    EXPECT_EQ(out, in) << "pass-through hands the same buffer on";
    EXPECT_TRUE(gst_base_transform_is_passthrough(GST_BASE_TRANSFORM(h.Element())));
    gst_buffer_unref(out);
    gst_buffer_unref(in);

    h.Set("caption-text", "now shown");
    EXPECT_NE(h.Push(frame), frame);
    EXPECT_FALSE(gst_base_transform_is_passthrough(GST_BASE_TRANSFORM(h.Element())));
    // An empty caption text hides the caption, the only layer shown.
    h.Set("caption-text", "");
    EXPECT_EQ(h.Push(frame), frame);
    EXPECT_TRUE(gst_base_transform_is_passthrough(GST_BASE_TRANSFORM(h.Element())));
}

// The harness holds the only reference once pushed, so the buffer is writable and must come back
// with the same memory, drawn in place.
TEST(QxOverlayPassThrough, AWritableFrameIsDrawnInPlace) {
    OverlayHarness h;
    h.SetCaps(64, 48);
    h.Set("caption-text", "in place");
    const Frame frame = RandomFrames(1, 64, 48)[0];
    GstBuffer* in = gst_buffer_new_memdup(frame.data(), frame.size());
    // Peeking takes no reference; the memory is only compared below.
    GstMemory* memory = gst_buffer_peek_memory(in, 0);
    ASSERT_EQ(gst_harness_push(h.Harness(), in), GST_FLOW_OK);
    GstBuffer* out = gst_harness_pull(h.Harness());
    EXPECT_EQ(out, in);
    EXPECT_EQ(gst_buffer_peek_memory(out, 0), memory) << "the frame was copied";
    gst_buffer_unref(out);
}

// The same caption on a packed frame and on its rows padded to 160 bytes with 0x5A: each row's 128
// picture bytes must equal the packed result, and the padding must stay 0x5A.
TEST(QxOverlayPassThrough, RowsWithPaddingGetTheSameLayersAndKeepThePadding) {
    constexpr int kW = 64, kH = 48, kStride = 2 * kW + 32;
    const Frame packed = RandomFrames(1, kW, kH)[0];
    OverlayHarness reference;
    reference.SetCaps(kW, kH);
    reference.Set("caption-text", "padded");
    const Frame want = reference.Push(packed);

    OverlayHarness h;
    h.SetCaps(kW, kH);
    h.Set("caption-text", "padded");
    const Frame padded = PadRows(packed, kW, kH, kStride, 0x5A);
    GstBuffer* in = gst_buffer_new_memdup(padded.data(), padded.size());
    // One plane at offset 0, rows kStride bytes apart, so the element must step rows by kStride
    // rather than by 2 * kW.
    gsize offsets[GST_VIDEO_MAX_PLANES] = {0};
    gint strides[GST_VIDEO_MAX_PLANES] = {kStride};
    gst_buffer_add_video_meta_full(in, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_FORMAT_YUY2, kW, kH, 1,
                                   offsets, strides);
    ASSERT_EQ(gst_harness_push(h.Harness(), in), GST_FLOW_OK);
    GstBuffer* out = gst_harness_pull(h.Harness());
    ASSERT_NE(out, nullptr);
    Frame got(gst_buffer_get_size(out));
    gst_buffer_extract(out, 0, got.data(), got.size());
    gst_buffer_unref(out);
    ASSERT_EQ(got.size(), padded.size());
    for (int y = 0; y < kH; ++y) {
        EXPECT_EQ(std::memcmp(&got[size_t(y) * kStride], &want[size_t(y) * 2 * kW], 2 * kW), 0)
            << "row " << y;
        // Each row's padding runs from byte 2 * kW = 128 to kStride = 160: 32 bytes of 0x5A.
        EXPECT_EQ(Frame(got.begin() + y * kStride + 2 * kW, got.begin() + (y + 1) * kStride),
                  Frame(kStride - 2 * kW, 0x5A))
            << "padding of row " << y;
    }
}

// Frames the element may not write into: one the sender still holds, one whose memory another
// buffer shares, read-only memory, and a held frame whose rows carry padding. Each is left as it
// was; the layers go into an output buffer from the element's pool (not a copy of the input made
// first), byte for byte what drawing in place gives.
TEST(QxOverlayOutputBuffer, AFrameItMayNotWriteStaysUnchangedAndItsLayersGoIntoAPoolBuffer) {
    constexpr int kW = 64, kH = 48, kStride = 2 * kW + 32;
    const Frame frame = RandomFrames(1, kW, kH)[0];
    OverlayHarness reference;
    reference.SetCaps(kW, kH);
    reference.Set("caption-text", "not mine");
    const Frame want = reference.Push(frame);
    ASSERT_NE(want, frame);

    const Frame padded = PadRows(frame, kW, kH, kStride, 0x5A);
    enum class Way { kHeld, kMemoryShared, kReadOnly, kHeldWithPadding };
    const std::pair<Way, const char*> ways[] = {{Way::kHeld, "held by the sender"},
                                                {Way::kMemoryShared, "memory shared"},
                                                {Way::kReadOnly, "read-only memory"},
                                                {Way::kHeldWithPadding, "held, rows padded"}};
    for (const auto& [way, name] : ways) {
        SCOPED_TRACE(name);
        OverlayHarness h;
        h.SetCaps(kW, kH);
        h.Set("caption-text", "not mine");
        // The read-only buffer wraps this vector's own bytes, so any write into it would show
        // here, checked at the end.
        Frame readOnly = frame;  // the read-only memory's bytes
        GstBuffer* in = nullptr;
        GstBuffer* kept = nullptr;  // the test's own reference, to the input or its sharer
        // What `kept` must still hold after the push.
        Frame keptBytes = frame;
        switch (way) {
            case Way::kHeld:
                in = gst_buffer_new_memdup(frame.data(), frame.size());
                kept = gst_buffer_ref(in);
                break;
            case Way::kMemoryShared:
                kept = gst_buffer_new_memdup(frame.data(), frame.size());
                in = gst_buffer_copy(kept);  // a buffer of its own over the same memory
                break;
            case Way::kReadOnly:
                in = gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, readOnly.data(),
                                                 readOnly.size(), 0, readOnly.size(), nullptr,
                                                 nullptr);
                // No reference is kept in this case; the vector `readOnly` is checked instead.
                break;
            case Way::kHeldWithPadding: {
                in = gst_buffer_new_memdup(padded.data(), padded.size());
                gsize offsets[GST_VIDEO_MAX_PLANES] = {0};
                gint strides[GST_VIDEO_MAX_PLANES] = {kStride};
                gst_buffer_add_video_meta_full(in, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_FORMAT_YUY2,
                                               kW, kH, 1, offsets, strides);
                kept = gst_buffer_ref(in);
                keptBytes = padded;
                break;
            }
        }
        // A timestamp to check that the input's metadata reaches the output.
        GST_BUFFER_PTS(in) = 40 * GST_MSECOND;
        GstMemory* inMemory = gst_buffer_peek_memory(in, 0);
        ASSERT_EQ(gst_harness_push(h.Harness(), in), GST_FLOW_OK);
        GstBuffer* out = gst_harness_pull(h.Harness());
        ASSERT_NE(out, nullptr);
        // The output must not use the input's memory.
        EXPECT_NE(gst_buffer_peek_memory(out, 0), inMemory);
        EXPECT_NE(out->pool, nullptr) << "the output is a copy of the input, not a pool buffer";
        EXPECT_EQ(GST_BUFFER_PTS(out), 40 * GST_MSECOND) << "the input's metadata goes with it";
        // The output is packed even when the held input's rows were padded, so it matches the
        // packed reference whole.
        EXPECT_EQ(OverlayHarness::Bytes(out), want);
        gst_buffer_unref(out);
        if (kept != nullptr) {
            // The input, or the buffer sharing its memory, must hold exactly what it held before
            // the push.
            EXPECT_EQ(OverlayHarness::Bytes(kept), keptBytes) << "the input was written";
            gst_buffer_unref(kept);
        }
        EXPECT_EQ(readOnly, frame) << "the read-only memory was written";
    }
}

// The first element warning on the bus: its text and debug text.
std::pair<std::string, std::string> FirstWarning(GstBus* bus) {
    // Pops only warning messages; with none queued the pair is empty. The texts are copied before
    // the message is freed.
    GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_WARNING);
    if (message == nullptr) return {};
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_warning(message, &error, &debug);
    std::pair<std::string, std::string> texts{error->message, debug != nullptr ? debug : ""};
    g_error_free(error);
    g_free(debug);
    gst_message_unref(message);
    return texts;
}

// A missing file, a file that starts with "BM" but is no bitmap, and a folder: each frame passes
// unchanged, one warning names the path in its text and "path: reason" in its debug text, and a
// second frame brings no new warning.
TEST(QxOverlayWarnings, AnUnloadableBitmapIsAnElementWarningAndTheStreamGoesOn) {
    TempDir dir;
    WriteFile(dir.File("broken.bmp"), "BM this is not a bitmap at all, only text");
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {{dir.File("missing.bmp"), "cannot open the file (No such file or directory)"},
                 {dir.File("broken.bmp"), "invalid BMP header"},
                 {dir.Path().string(), "not a regular file"}};
    for (const auto& c : cases) {
        OverlayHarness h;
        h.SetCaps(64, 48);
        h.Set("image0-location", c.path.c_str());
        const Frame frame = RandomFrames(1, 64, 48)[0];
        // The image never loads, so nothing is drawn.
        EXPECT_EQ(h.Push(frame), frame);
        const auto [text, debug] = FirstWarning(h.Bus());
        EXPECT_NE(text.find(c.path), std::string::npos) << text;
        EXPECT_NE(debug.find(c.path + ": " + c.reason), std::string::npos) << debug;
        EXPECT_EQ(h.Push(frame), frame) << "the stream stopped";
        // The failure is reported once, not for every frame.
        EXPECT_EQ(FirstWarning(h.Bus()).first, "") << "reported again";
    }
}

// A linear source goes from 0.0 at time 0 to 1.0 at frame 4, and a direct binding maps that onto
// caption-x's range of 0 to 100, so frame n reads n * 25, e.g. frame 2 at 80 ms gives 0.5, so 50.
TEST(QxOverlayController, PositionsFollowTheirControlBindingBeforeEachFrame) {
    OverlayHarness h;
    h.SetCaps(160, 96);
    h.Set("caption-text", "moving");
    GstControlSource* source = gst_interpolation_control_source_new();
    g_object_set(source, "mode", GST_INTERPOLATION_MODE_LINEAR, nullptr);
    GstTimedValueControlSource* timed = GST_TIMED_VALUE_CONTROL_SOURCE(source);
    // caption-x from 0 to 100 over four frames.
    gst_timed_value_control_source_set(timed, 0, 0.0);
    // 4 * GST_SECOND / 25 is 160 ms, the timestamp NewBuffer gives the fifth frame.
    gst_timed_value_control_source_set(timed, 4 * GST_SECOND / 25, 1.0);
    gst_object_add_control_binding(
        GST_OBJECT(h.Element()),
        gst_direct_control_binding_new(GST_OBJECT(h.Element()), "caption-x", source));
    const Frame frame = RandomFrames(1, 160, 96)[0];
    std::vector<Frame> outputs;
    for (int n = 0; n <= 4; ++n) {
        outputs.push_back(h.Push(frame));
        EXPECT_EQ(PropertyText(h.Element(), "caption-x"), std::to_string(n * 25)) << n;
    }
    // The caption moves between frames, so each output differs from the one before.
    for (int n = 1; n <= 4; ++n) EXPECT_NE(outputs[size_t(n)], outputs[size_t(n - 1)]) << n;
    gst_object_unref(source);
}

}  // namespace
}  // namespace qxgst_test
