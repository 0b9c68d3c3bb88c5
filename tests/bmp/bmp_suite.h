// Access to the BMP test suite (good, questionable and bad files with reference renderings) and to
// its reference PNGs, for the decoder and loader tests.
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace bmpsuite {

inline std::filesystem::path Dir() {
    return QX_BMPSUITE_DIR;
}

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The .bmp files of one folder (g, q or b), by file name.
inline std::vector<std::string> Files(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir() / folder)) {
        if (entry.path().extension() == ".bmp") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// ref/MAPPING.tsv: "g/pal8.bmp" -> the reference files any one of which is a correct rendering.
inline std::map<std::string, std::vector<std::string>> References() {
    std::map<std::string, std::vector<std::string>> refs;
    std::ifstream in(Dir() / "ref" / "MAPPING.tsv");
    std::string line;
    std::getline(in, line);  // column titles
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::istringstream words(line.substr(tab + 1));
        std::string word;
        while (words >> word) {
            if (word != "-") refs[line.substr(0, tab)].push_back(word);
        }
    }
    return refs;
}

// A reference PNG as straight RGBA, 8 bits per channel (16-bit files scaled with rounding, no
// gamma conversion); empty if it cannot be read.
struct Rgba {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};
inline Rgba ReadPng(const std::filesystem::path& path) {
    Rgba out;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return out;
    // Declared before setjmp, so that an error's longjmp skips no destructor.
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        const int width = int(png_get_image_width(png, info));
        const int height = int(png_get_image_height(png, info));
        pixels.resize(size_t(width) * height * 4);
        rows.resize(height);
        for (int y = 0; y < height; ++y) rows[y] = pixels.data() + size_t(y) * width * 4;
        png_read_image(png, rows.data());
        out.width = width;
        out.height = height;
        out.pixels = std::move(pixels);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    return out;
}

}  // namespace bmpsuite
