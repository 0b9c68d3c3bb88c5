/*
 * Checks the BMP decoder against the suite's good, questionable and bad folders. Good files must
 * decode and match one of the reference PNGs listed for them. Questionable and bad files must give
 * the status recorded for them in the kQuestionable and kBad tables, and each decoded image must
 * have a buffer of width x height x 4 bytes. MatchesAnyReference looks up a file's references once
 * per process, loads each PNG and hands it to MatchesReference, returning the first match. Every
 * prefix of a good file must either be refused or decode to a buffer of consistent size.
 */
#include "platform/gdi/bmp_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/bmp/bmp_suite.h"

namespace {

// Views the vector as a span, so the tests can pass whole files or prefixes straight to DecodeBmp
// and get its status back unchanged.
BmpStatus Decode(const std::vector<uint8_t>& bytes, BmpImage* image) {
    return DecodeBmp(std::span<const uint8_t>(bytes.data(), bytes.size()), image);
}

// Pixels equal to a reference: B, G, R, A against R, G, B, A. A pixel transparent in both is
// equal whatever its colour.
// Each channel may differ by up to `tolerance`.
::testing::AssertionResult MatchesReference(const BmpImage& image, const bmpsuite::Rgba& ref,
                                            int tolerance) {
    // Dimensions are compared before any pixel, so the loop, which reads ref.pixels at the offsets
    // it takes from image.pixels, only runs when both describe the same grid.
    if (image.width != ref.width || image.height != ref.height) {
        return ::testing::AssertionFailure() << "size " << image.width << "x" << image.height
                                             << ", reference " << ref.width << "x" << ref.height;
    }
    // Steps four bytes at a time: the decoder stores B, G, R, A and the reference stores R, G, B,
    // A, so blue and red swap places in the comparison below.
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        const uint8_t* p = &image.pixels[i];
        const uint8_t* r = &ref.pixels[i];
        if (p[3] == 0 && r[3] == 0) continue;
        // True when two channel values differ by more than the tolerance; with a tolerance of 1,
        // 200 against 201 passes and 200 against 202 fails.
        auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
        if (off(p[0], r[2]) || off(p[1], r[1]) || off(p[2], r[0]) || off(p[3], r[3])) {
            // Turns the byte offset into coordinates for the message: with width 127, byte 1020 is
            // pixel 255, reported as (1, 2).
            const size_t pixel = i / 4;
            return ::testing::AssertionFailure()
                   << "pixel (" << pixel % image.width << ", " << pixel / image.width << ") BGRA "
                   << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " " << int(p[3])
                   << ", reference RGBA " << int(r[0]) << " " << int(r[1]) << " " << int(r[2])
                   << " " << int(r[3]);
        }
    }
    return ::testing::AssertionSuccess();
}

// A decoded file must match one of the references the suite lists for it.
::testing::AssertionResult MatchesAnyReference(const std::string& file, const BmpImage& image,
                                               int tolerance = 0) {
    // Static, so the mapping file is parsed once and shared by every test and every call.
    static const auto refs = bmpsuite::References();
    const auto it = refs.find(file);
    if (it == refs.end()) return ::testing::AssertionFailure() << "no reference listed";
    std::string why;
    for (const std::string& name : it->second) {
        // Each listed PNG is read again on every call; a file with several references can be
        // checked against all of them.
        const bmpsuite::Rgba ref = bmpsuite::ReadPng(bmpsuite::Dir() / "ref" / name);
        // An empty result means ReadPng could not read the PNG; it is noted and the next reference
        // is tried rather than counted as a mismatch.
        if (ref.pixels.empty()) {
            why += name + ": unreadable; ";
            continue;
        }
        auto match = MatchesReference(image, ref, tolerance);
        if (match) return match;
        why += name + ": " + match.message() + "; ";
    }
    // Reached only when no reference matched; the message names every reference tried with its own
    // reason.
    return ::testing::AssertionFailure() << why;
}

TEST(BmpSuite, EveryGoodFileDecodesToItsReference) {
    const auto files = bmpsuite::Files("g");
    // An exact count makes a partial set of good files fail here, instead of the loop passing over
    // fewer files.
    ASSERT_EQ(files.size(), 27u) << "bmpsuite not found at " << bmpsuite::Dir();
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        BmpImage image;
        // ASSERT ends the test at the first good file that does not decode, so later files are not
        // reached.
        ASSERT_EQ(Decode(bmpsuite::ReadFile(bmpsuite::Dir() / "g" / name), &image), BmpStatus::kOk);
        EXPECT_TRUE(MatchesAnyReference("g/" + name, image));
    }
}

// What the decoder does with a file of the suite, and why. A file that loads matches one of the
// references the suite lists for it, each channel within `tolerance`; kNotCompared where the
// reference shows something the decoder deliberately does not do.
constexpr int kNotCompared = -1;
// One expected result per suite file: its name within the folder, the status DecodeBmp must
// return, a reason shown in the failure trace, and a per-channel tolerance that is 0 (exact)
// unless given.
struct Outcome {
    const char* file;
    BmpStatus status;
    const char* why;
    int tolerance = 0;
};
// The test compares this table's length with the number of files in q, so every file added to that
// folder needs a row here.
const Outcome kQuestionable[] = {
    {"pal1huffmsb.bmp", BmpStatus::kUnsupported, "OS/2 Huffman 1D compression"},
    {"pal1p1.bmp", BmpStatus::kOk, "1-entry palette; index 1 is opaque black"},
    {"pal2.bmp", BmpStatus::kOk, "2 bits per pixel, grey palette"},
    {"pal2color.bmp", BmpStatus::kOk, "2 bits per pixel, colour palette"},
    {"pal4rlecut.bmp", BmpStatus::kOk, "RLE4 ends early; the rest is transparent black"},
    {"pal4rletrns.bmp", BmpStatus::kOk, "RLE4 deltas skip pixels: transparent black"},
    {"pal8offs.bmp", BmpStatus::kOk, "gap between palette and pixels; the offset is followed"},
    {"pal8os2-hs.bmp", BmpStatus::kOk, "core header, odd fields ignored"},
    {"pal8os2-sz.bmp", BmpStatus::kOk, "core header, odd file size ignored"},
    {"pal8os2sp.bmp", BmpStatus::kOk, "core header, palette of 252 ends at the pixel offset"},
    {"pal8os2v2-16.bmp", BmpStatus::kOk, "OS/2 2.x 16-byte header"},
    {"pal8os2v2-40sz.bmp", BmpStatus::kOk, "OS/2 2.x file with a 40-byte header"},
    {"pal8os2v2-sz.bmp", BmpStatus::kOk, "OS/2 2.x 64-byte header"},
    {"pal8os2v2.bmp", BmpStatus::kOk, "OS/2 2.x 64-byte header"},
    {"pal8oversizepal.bmp", BmpStatus::kOk, "300 palette entries; the first 256 are used"},
    {"pal8rlecut.bmp", BmpStatus::kOk, "RLE8 ends early; the rest is transparent black"},
    {"pal8rletrns.bmp", BmpStatus::kOk, "RLE8 deltas skip pixels: transparent black"},
    {"rgb16-231.bmp", BmpStatus::kOk, "2-3-1 bit fields"},
    {"rgb16-3103.bmp", BmpStatus::kOk, "3-10-3 bit fields"},
    {"rgb16faketrns.bmp", BmpStatus::kOk, "the unused 16th bit is ignored"},
    {"rgb24jpeg.bmp", BmpStatus::kUnsupported, "JPEG inside a BMP"},
    {"rgb24largepal.bmp", BmpStatus::kOk, "a palette in a 24-bit file is ignored"},
    {"rgb24lprof.bmp", BmpStatus::kOk, "linked colour profile ignored"},
    {"rgb24png.bmp", BmpStatus::kUnsupported, "PNG inside a BMP"},
    {"rgb24prof.bmp", BmpStatus::kOk, "embedded colour profile ignored"},
    {"rgb24prof2.bmp", BmpStatus::kOk, "colour profile not applied: R and G as stored",
     kNotCompared},
    {"rgb24rle24.bmp", BmpStatus::kUnsupported, "OS/2 RLE24"},
    {"rgb32-111110.bmp", BmpStatus::kOk,
     "11-11-10 bit fields narrowed with rounding; the reference truncated", 1},
    {"rgb32-7187.bmp", BmpStatus::kOk, "7-18-7 bit fields"},
    {"rgb32-xbgr.bmp", BmpStatus::kOk, "fields in unusual places"},
    {"rgb32fakealpha.bmp", BmpStatus::kOk, "the fourth byte of BI_RGB is not alpha"},
    {"rgb32h52.bmp", BmpStatus::kOk, "52-byte header with RGB masks"},
    {"rgba16-1924.bmp", BmpStatus::kOk, "1-9-2-4 bit fields with alpha"},
    {"rgba16-4444.bmp", BmpStatus::kOk, "4-4-4-4 with alpha"},
    {"rgba16-5551.bmp", BmpStatus::kOk, "5-5-5-1 with alpha"},
    {"rgba32-1.bmp", BmpStatus::kOk, "8-8-8-8 with alpha"},
    {"rgba32-1010102.bmp", BmpStatus::kOk, "10-10-10-2 with alpha"},
    {"rgba32-2.bmp", BmpStatus::kOk, "8-8-8-8 with alpha, other order"},
    {"rgba32-61754.bmp", BmpStatus::kOk, "6-17-5-4 with alpha"},
    {"rgba32-81284.bmp", BmpStatus::kOk, "8-12-8-4 with alpha"},
    {"rgba32abf.bmp", BmpStatus::kOk, "alpha bit fields after a 40-byte header"},
    {"rgba32h56.bmp", BmpStatus::kOk, "56-byte header with RGBA masks"},
    {"rgba64.bmp", BmpStatus::kUnsupported, "64 bits per pixel"},
};

TEST(BmpSuite, EveryQuestionableFileHasItsDocumentedOutcome) {
    const auto files = bmpsuite::Files("q");
    ASSERT_EQ(files.size(), std::size(kQuestionable));
    for (const Outcome& o : kQuestionable) {
        SCOPED_TRACE(std::string(o.file) + ": " + o.why);
        BmpImage image;
        ASSERT_EQ(Decode(bmpsuite::ReadFile(bmpsuite::Dir() / "q" / o.file), &image), o.status);
        if (o.status == BmpStatus::kOk) {
            // The width is widened to size_t before multiplying, so the expected byte count is
            // computed without int overflow.
            EXPECT_EQ(image.pixels.size(), size_t(image.width) * image.height * 4);
            if (o.tolerance != kNotCompared) {
                EXPECT_TRUE(MatchesAnyReference(std::string("q/") + o.file, image, o.tolerance));
            }
        } else {
            // A refused file must leave the image with no pixels.
            EXPECT_TRUE(image.pixels.empty());
        }
    }
}

// Only the status and, for kOk, the buffer size are checked; no bad file is compared with a
// reference.
const Outcome kBad[] = {
    {"badbitcount.bmp", BmpStatus::kUnsupported, "30000 bits per pixel"},
    {"badbitssize.bmp", BmpStatus::kOk, "the image size field is not needed uncompressed"},
    {"baddens1.bmp", BmpStatus::kOk, "pixels per metre are not used"},
    {"baddens2.bmp", BmpStatus::kOk, "pixels per metre are not used"},
    {"badfilesize.bmp", BmpStatus::kOk, "the file size field is not used"},
    {"badheadersize.bmp", BmpStatus::kBadHeader, "no header of 66 bytes"},
    {"badpalettesize.bmp", BmpStatus::kBadPalette, "305 million palette entries"},
    {"badplanes.bmp", BmpStatus::kBadHeader, "30000 planes"},
    {"badrle.bmp", BmpStatus::kOk, "RLE8 overrun: runs cut at the edge"},
    {"badrle4.bmp", BmpStatus::kOk, "RLE4 overrun: runs cut at the edge"},
    {"badrle4bis.bmp", BmpStatus::kOk, "RLE4 overrun: runs cut at the edge"},
    {"badrle4ter.bmp", BmpStatus::kOk, "RLE4 overrun: runs cut at the edge"},
    {"badrlebis.bmp", BmpStatus::kOk, "RLE8 overrun: runs cut at the edge"},
    {"badrleter.bmp", BmpStatus::kOk, "RLE8 overrun: runs cut at the edge"},
    {"badwidth.bmp", BmpStatus::kBadHeader, "negative width"},
    {"pal8badindex.bmp", BmpStatus::kOk, "indices beyond the palette are opaque black"},
    {"reallybig.bmp", BmpStatus::kTooLarge, "3000000 x 2000000 declared"},
    {"rgb16-880.bmp", BmpStatus::kOk, "zero blue mask: blue is 0"},
    {"rletopdown.bmp", BmpStatus::kBadHeader, "top-down RLE"},
    {"shortfile.bmp", BmpStatus::kTruncated, "pixel data cut short"},
};

TEST(BmpSuite, EveryBadFileIsRefusedOrLoadsSafely) {
    const auto files = bmpsuite::Files("b");
    ASSERT_EQ(files.size(), std::size(kBad));
    for (const Outcome& o : kBad) {
        SCOPED_TRACE(std::string(o.file) + ": " + o.why);
        BmpImage image;
        ASSERT_EQ(Decode(bmpsuite::ReadFile(bmpsuite::Dir() / "b" / o.file), &image), o.status);
        if (o.status == BmpStatus::kOk) {
            EXPECT_EQ(image.pixels.size(), size_t(image.width) * image.height * 4);
        }
    }
}

// Every prefix of every good file is refused or decoded, never read past (the sanitizer builds
// catch an over-read).
TEST(BmpSuite, TruncatedGoodFilesAreRefusedOrDecoded) {
    for (const std::string& name : bmpsuite::Files("g")) {
        SCOPED_TRACE(name);
        const auto bytes = bmpsuite::ReadFile(bmpsuite::Dir() / "g" / name);
        // Every length is tried up to 1200 bytes, then every 97th: 0, 1, …, 1199, 1200, 1297, 1394
        // and so on; the full length is never tried here.
        for (size_t length = 0; length < bytes.size(); length += length < 1200 ? 1 : 97) {
            // The prefix is copied into a vector of exactly `length` bytes, so reading past it
            // leaves the allocation instead of landing in the rest of the file.
            std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + length);
            BmpImage image;
            // Any refusal is accepted; only a kOk result is checked, and its buffer must match its
            // declared size.
            if (Decode(prefix, &image) == BmpStatus::kOk) {
                EXPECT_EQ(image.pixels.size(), size_t(image.width) * image.height * 4);
            }
        }
    }
}

}  // namespace
