// The built-in demo (qxrun --demo [DIR]): a moving test pattern with every overlay layer driven
// by a script, written to DIR (./qxrun-demo/) as a Y4M clip and PNG snapshots. The script and
// the two bitmaps it loads are written there too, so the run can be repeated and varied by hand.
#pragma once

#include <string>

#include "tools/qxrun/console.h"
#include "tools/qxrun/interrupt.h"

namespace qxrun {

// The demo's control script; `dir` is the folder its bitmaps are in.
std::string DemoScript(const std::string& dir);

// Writes a 24-bit BMP: a magenta (transparent to the filter) field with a filled ring of
// `color` (0xRRGGBB) and a white centre. "" or the error.
std::string WriteDemoBitmap(const std::string& path, int width, int height, uint32_t color);

// Runs the demo into `dir` (made if needed) and prints what it wrote; returns the exit code.
int RunDemo(Console& console, const std::string& modulePath, const std::string& dir,
            const Interrupt& interrupt);

}  // namespace qxrun
