/*
 * Helpers the test files share: a fresh output folder per test, sorted folder listings, whole-file
 * reads, and images as packed RGB bytes. readImage decodes PPM itself and PNG through libpng's
 * simplified API, converting any PNG to 8-bit RGB. A PPM and a PNG of the same picture therefore
 * compare equal as RgbImage bytes. rgbOf turns rendered 0x00RRGGBB pixels into that same layout,
 * so rendered frames can be checked against decoded files.
 */
#include "tests/test_support.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

std::string freshTestDir() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised names contain slashes. For suite "Sizes/Y4mTest" and test
    // "HeaderFramesAndWhatFfprobeReads/Even" the folder becomes
    // "Sizes_Y4mTest.HeaderFramesAndWhatFfprobeReads_Even", one level deep.
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    const std::filesystem::path dir = std::filesystem::path(SPONGE_TEST_OUTPUT_DIR) / name;
    // Removes what a previous run left, so the folder starts empty.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::vector<std::string> listDir(const std::string& dir) {
    std::vector<std::string> names;
    // directory_iterator throws if the folder does not exist. Sorting makes comparisons
    // independent of the order the file system lists entries in.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

RgbImage rgbOf(const uint32_t* pixels, int width, int height) {
    RgbImage image{width, height, {}};
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    image.rgb.reserve(3 * n);
    for (size_t i = 0; i < n; ++i) {
        // The char casts keep the low byte of each shift: 0x00FF8000 gives red 0xFF, green 0x80,
        // blue 0x00.
        image.rgb += static_cast<char>(pixels[i] >> 16);
        image.rgb += static_cast<char>(pixels[i] >> 8);
        image.rgb += static_cast<char>(pixels[i]);
    }
    return image;
}

bool readImage(const std::string& path, RgbImage* image) {
    const std::string bytes = readFile(path);
    if (bytes.compare(0, 2, "P6") == 0) {
        int w = 0, h = 0, maxval = 0, consumed = 0;
        // The blanks in the format also match newlines, and %n records where the maxval ends. For
        // "P6\n7 5\n255\n", consumed is 10; the one whitespace byte after it is skipped, and the
        // file must be exactly 11 + 7*5*3 = 116 bytes.
        if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &consumed) != 3 || maxval != 255) return false;
        const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
        if (bytes.size() != static_cast<size_t>(consumed) + 1 + size) return false;
        *image = {w, h, bytes.substr(static_cast<size_t>(consumed) + 1)};
        return true;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return false;
    // Set after the header is read, so libpng converts any PNG (grey, palette, alpha) to 8-bit RGB
    // while finishing the read.
    png.format = PNG_FORMAT_RGB;
    // With row stride 0 the rows are packed, width * 3 bytes each, which is the layout RgbImage
    // holds.
    std::string rgb(PNG_IMAGE_SIZE(png), '\0');
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) return false;
    *image = {static_cast<int>(png.width), static_cast<int>(png.height), rgb};
    return true;
}

bool writePng(const std::string& path, const RgbImage& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    // A row stride of 0 reads rows packed from image.rgb. libpng's nonzero result on success
    // becomes true.
    return png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr) != 0;
}
