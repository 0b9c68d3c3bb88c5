/*
 * Builds and runs the built-in demo. RunDemo writes the script and two generated bitmaps into the
 * folder, fills Options for a pattern input with Y4M output and PNG snapshots, and hands them to
 * RunHost. After a successful run it lists the files written and prints a command line that
 * repeats the run. A file that cannot be written ends it with kExitOutput before RunHost is
 * called.
 */
#include "tools/qxrun/demo.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tools/qxrun/exit_codes.h"
#include "tools/qxrun/host_session.h"
#include "tools/qxrun/png_snapshots.h"

namespace qxrun {
namespace {

// kEvery is the snapshot interval; with 100 frames the listing below names snapshots for frames 0,
// 25, 50 and 75.
constexpr int kWidth = 640, kHeight = 360, kFrames = 100, kEvery = 25;
constexpr uint32_t kSeed = 2026;

// Appends the low `bytes` bytes of value, least significant first, as BMP headers need; 54 with 4
// bytes gives 36 00 00 00.
void PutLe(std::vector<uint8_t>* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back(uint8_t(value >> (8 * i)));
}

// Closing before the check lets a failed flush on close count as a write failure.
std::string WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    return out ? "" : path + ": cannot write";
}

// This executable's path, so the printed command line works as it stands.
std::string SelfPath() {
    std::error_code ec;
    // Reads the Linux /proc link; on any error the bare name "qxrun" is printed instead.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? "qxrun" : self.string();
}

}  // namespace

// The bitmap paths are spliced between the raw-string pieces, so `dir` lands inside the double
// quotes of each LoadImageFile line.
std::string DemoScript(const std::string& dir) {
    return R"(# The qxrun demo: every overlay layer over a moving test pattern, 100 frames. From frame 50
# on all five layers show at once: the caption, the moving ticker, two logos (one at half
# opacity) and the drawing layer with a stroke of each pen kind and a gap the eraser cut.
# One IOverlayControl call a line; @N makes the call before frame N. Getters print their results,
# and any call that returns non-zero is reported with its line.

# The caption (text index 2): two lines, white with a black outline, top left.
@0  SetText 2 "qxrun demo\nTORVEN QX Filter"
@0  SetTextFont 2 "DejaVu Sans" 28 bold charset=0 quality=antialiased
@0  SetTextForeColor 2 white
@0  SetTextOutlineColor 2 black
@0  SetTextAlign 2 0
@0  SetCaptionPosition 4 6
@0  RenderText 2 true

# The ticker (index 0 scrolls right to left): yellow on a dark box, 4 pixels a frame.
@0  SetText 0 "Caption, ticker, two image slots and a drawing layer, all driven from one script"
@0  SetTextFont 0 "DejaVu Sans" 22 bold charset=0 quality=antialiased
@0  SetTextForeColor 0 yellow
@0  SetTextBackColor 0 #202040
@0  SetTickerSpeed 0 40
@0  SetTickerRepeat 0 0
@0  RenderText 0 true

# Image slot 0, beneath the texts: bottom right, opaque.
@0  LoadImageFile 0 ")" +
           dir + R"(/logo.bmp"
@0  SetImagePosition 0 96 70
@0  RenderImage 0 true

# The drawing layer: one stroke with each pen kind, growing over the frames.
# Kind 0, the round pen: a red zigzag.
@10 ShowDrawing on
@10 SetPen red 0
@10 SetPenSize 4
@10 PenDown 6 60
@12 PenMove 14 48
@14 PenMove 22 60
@16 PenMove 30 48
# Kinds 1 and 2, square pens: a green and a cyan line.
@20 SetPen #20E020 1
@20 SetPenSize 3
@20 PenDown 36 50
@22 PenMove 52 62
@25 SetPen cyan 2
@25 PenDown 36 62
@27 PenMove 52 50
# Kind 3, the spray: dabs of single dots (every move is a new dab), which build up where they
# overlap.
@30 SetPen orange 3
@30 SetPenSize 14
@30 PenDown 60 52
@31 PenMove 63 56
@32 PenMove 66 51
@33 PenMove 69 56
@34 PenMove 72 51
@35 PenMove 64 53
@36 PenMove 70 54
# Kind 4, the square pen that also marks the eraser's place: a white underline.
@38 SetPen white 4
@38 SetPenSize 2
@38 PenDown 6 68
@40 PenMove 30 68
# The eraser cuts a gap through the red zigzag; the white square at its cursor shows its size.
@45 SetPenSize 5
@45 EraserDown 18 44
@47 EraserMove 18 64
@48 SetEraserCursor 18 72

# Image slot 1, above everything, from frame 50: half size and half opacity, top right.
@50 LoadImageFile 1 ")" +
           dir + R"(/badge.bmp"
@50 SetImageScale 1 50
@50 SetImageOpacity 1 128
@50 SetImagePosition 1 100 0
@50 RenderImage 1 true

# The caption moves to the centre; a shown caption follows without rendering again.
@60 SetCaptionPosition 50 40

# What is shown at the end, and a few settings read back.
@99 IsTextShown 2
@99 IsTextShown 0
@99 IsImageShown 0
@99 IsImageShown 1
@99 IsDrawingShown
@99 GetCaptionPosition
@99 GetTextForeColor 0
@99 GetImageOpacity 1
@99 GetPenMode
)";
}

std::string WriteDemoBitmap(const std::string& path, int width, int height, uint32_t color) {
    // Each BMP row is padded to a multiple of 4 bytes: width 96 gives 288 bytes with no padding,
    // width 10 would give 30 rounded up to 32.
    const int stride = (width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> file;
    file.push_back('B');
    file.push_back('M');
    // File size is 54 header bytes (14 file header plus 40 info header) plus the rows; 96x96 gives
    // 54 + 288 * 96 = 27702.
    PutLe(&file, uint32_t(54 + stride * height), 4);
    PutLe(&file, 0, 4);
    // Pixel data starts right after the two headers, with no palette.
    PutLe(&file, 54, 4);
    PutLe(&file, 40, 4);  // BITMAPINFOHEADER
    PutLe(&file, uint32_t(width), 4);
    PutLe(&file, uint32_t(height), 4);  // bottom-up
    PutLe(&file, 1, 2);
    PutLe(&file, 24, 2);
    // Compression, image size, both resolutions and both palette counts are left zero, which an
    // uncompressed 24-bit BMP allows.
    for (int i = 0; i < 6; ++i) PutLe(&file, 0, 4);
    // Measuring from pixel centres keeps the ring symmetric: for 96 pixels cx is 47.5, the outer
    // radius 48 reaches the edges and the white core has radius 26.4.
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    const double outer = std::min(width, height) / 2.0, inner = outer * 0.55;
    // Rows are emitted bottom row first, but the picture is symmetric, so the order does not show.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = x - cx, dy = y - cy, d2 = dx * dx + dy * dy;
            uint32_t rgb = 0xFF00FF;  // the filter's transparent key
            if (d2 <= inner * inner) {
                rgb = 0xFFFFFF;
            } else if (d2 <= outer * outer) {
                rgb = color;
            }
            // Pixels are stored blue, green, red, so the 0xRRGGBB value is written from its low
            // byte up.
            file.push_back(uint8_t(rgb));
            file.push_back(uint8_t(rgb >> 8));
            file.push_back(uint8_t(rgb >> 16));
        }
        // Zero bytes fill each row out to the stride.
        file.resize(file.size() + size_t(stride - width * 3), 0);
    }
    return WriteText(path, std::string(file.begin(), file.end()));
}

int RunDemo(Console& console, const std::string& modulePath, const std::string& dir,
            const Interrupt& interrupt) {
    std::error_code ec;
    // A folder that already exists is no error; only a set error code stops the demo.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        console.Message(dir + ": cannot create the demo folder: " + ec.message());
        return kExitOutput;
    }
    const std::string script = dir + "/demo.qx";
    // The list is built before the loop, so all three files are written before any result is
    // checked; the first error in list order is the one reported.
    for (const std::string& bad :
         {WriteText(script, DemoScript(dir)), WriteDemoBitmap(dir + "/logo.bmp", 96, 96, 0x1E64C8),
          WriteDemoBitmap(dir + "/badge.bmp", 128, 128, 0xE03020)}) {
        if (!bad.empty()) {
            console.Message(bad);
            return kExitOutput;
        }
    }

    Options o;
    o.inputKind = InputKind::kPattern;
    o.pattern = "bars";
    o.width = kWidth;
    o.height = kHeight;
    o.frames = kFrames;
    o.outputKind = OutputKind::kY4m;
    o.output = dir + "/demo.y4m";
    o.pngDir = dir;
    o.every = kEvery;
    o.script = script;
    o.module = modulePath;
    o.overwrite = Overwrite::kYes;  // the demo's own folder, written again on every run
    o.seed = kSeed;                 // the same spray dots on every run
    console.Report("qxrun demo: " + std::to_string(kFrames) + " frames of the \"" + o.pattern +
                   "\" pattern at " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                   ", script " + script);
    const RunResult r = RunHost(o, console, interrupt);
    // On failure the summary is skipped; RunHost has already printed the cause through the
    // console.
    if (r.exitCode != kExitOk) return r.exitCode;

    console.Report("");
    console.Report("qxrun demo wrote:");
    console.Report("  " + o.output + "  (" + std::to_string(r.frames) +
                   " frames, Y4M 4:2:2; play it with: ffplay " + o.output + ")");
    // Names are derived from indices 0, 25, 50 and so on below the frames actually written, so a
    // shorter run lists fewer.
    for (int64_t i = 0; i < r.frames; i += kEvery)
        console.Report("  " + dir + "/" + PngSnapshots::FileName(i));
    console.Report("  " + script + ", " + dir + "/logo.bmp, " + dir +
                   "/badge.bmp  (the script and the bitmaps it loads)");
    console.Report("Script calls: " + std::to_string(r.callsMade) + " made, " +
                   std::to_string(r.callsRejected) +
                   " returned non-zero (a layer whose render call returns non-zero is not drawn).");
    console.Report("Run it again with your own changes:");
    // Size, frame count and interval are literals here, so changing kWidth, kHeight, kFrames or
    // kEvery needs this line changed to match.
    console.Report("  " + SelfPath() + " --pattern bars --size 640x360 --frames 100 --script " +
                   script + " --seed " + std::to_string(kSeed) + " --output " + o.output +
                   " -y --png " + dir + " --every 25");
    return kExitOk;
}

}  // namespace qxrun
