/*
 * Writes and reads PNG files in a temporary directory and checks pixels, orientation, alpha
 * handling and error reports. Round trips use writePng and readPng together, while rawRgba and
 * writeRaw call libpng directly, so that a mistake made the same way in both directions cannot
 * cancel out. Pictures hold premultiplied floats with the bottom row first; the files hold
 * straight 8-bit values with the top row first.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/footage.h"
#include "media/picture.h"
#include "media/png_io.h"

using namespace zt::media;
namespace fs = std::filesystem;

namespace {

class PngIo : public ::testing::Test {
protected:
    // The test's name and the process id go into the directory name, so tests running in parallel
    // processes do not overwrite or delete each other's files.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / ("ztmedia_png_" + std::string(info->name()) + "_" +
                                            std::to_string(static_cast<long>(::getpid())));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

// Distinct colours and alphas everywhere, so a flip or channel swap shows.
Picture gradientWithPartialAlpha(int w, int h) {
    // Both sizes must be at least 2, because the ramps divide by w - 1 and h - 1. Alpha runs from
    // 0 in the first column to 1 in the last, so fully transparent pixels are covered too.
    Picture img(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float a = static_cast<float>(x) / (w - 1);
            const float straight[3] = {static_cast<float>(y) / (h - 1), 1.0f - a * 0.5f, (x * 7 + y * 3) % 11 / 10.0f};
            float* p = img.texel(x, y);
            for (int c = 0; c < 3; ++c) p[c] = straight[c] * a;
            p[3] = a;
        }
    }
    return img;
}

// Returns the file's pixels as straight RGBA bytes, top row first, or nothing on failure. The
// format is set between the two libpng calls: the first fills in the size from the header, and
// PNG_IMAGE_SIZE needs both size and format.
std::vector<std::uint8_t> rawRgba(const std::string& file, png_uint_32* w, png_uint_32* h) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    std::vector<std::uint8_t> bytes;
    if (!png_image_begin_read_from_file(&png, file.c_str())) return bytes;
    png.format = PNG_FORMAT_RGBA;
    bytes.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) bytes.clear();
    *w = png.width;
    *h = png.height;
    png_image_free(&png);
    return bytes;
}

// The bytes must be tightly packed in the given format, as a row stride of 0 tells libpng to work
// out the row length itself.
bool writeRaw(const std::string& file, png_uint_32 format, int w, int h, const std::vector<std::uint8_t>& bytes) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(w);
    png.height = static_cast<png_uint_32>(h);
    png.format = format;
    const bool ok = png_image_write_to_file(&png, file.c_str(), 0, bytes.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

// A file that cannot be opened gives an empty result, so the caller checks the size before cutting
// the bytes up.
std::vector<char> slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void spit(const std::string& file, const std::vector<char>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST_F(PngIo, RoundTripKeepsPixelsWithinEightBitSteps) {
    struct Case {
        const char* name;
        Picture image;
    };
    const Case cases[] = {
        {"gradient", gradientWithPartialAlpha(37, 23)},
        {"footage_clear", footageFrame(64, 48, 0.9, Background::Transparent)},
        {"footage_textured", footageFrame(80, 45, 2.4, Background::Textured)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(std::string(c.name) + ".png");
        std::string error;
        ASSERT_TRUE(writePng(file, c.image, &error)) << error;
        Picture back;
        ASSERT_TRUE(readPng(file, &back, &error)) << error;
        ASSERT_EQ(back.width, c.image.width);
        ASSERT_EQ(back.height, c.image.height);
        // Alpha is off by half a step at most; premultiplied colour also
        // carries the alpha error of its straight value.
        double worstAlpha = 0, worstColour = 0;
        for (std::size_t i = 0; i < back.rgba.size(); i += 4) {
            worstAlpha = std::max(worstAlpha, static_cast<double>(std::fabs(back.rgba[i + 3] - c.image.rgba[i + 3])));
            for (int k = 0; k < 3; ++k) {
                worstColour = std::max(worstColour, static_cast<double>(std::fabs(back.rgba[i + k] - c.image.rgba[i + k])));
            }
        }
        EXPECT_LE(worstAlpha, 0.5 / 255 + 1e-6);
        // Straight colour and alpha can each be off by 0.5 / 255, and near full values the two
        // errors add up in their product.
        EXPECT_LE(worstColour, 1.0 / 255 + 1e-6);
    }
}

TEST_F(PngIo, FileIsTopDownWithStraightAlpha) {
    Picture img(2, 2);
    const float topLeft[4] = {0.25f, 0.0f, 0.125f, 0.5f};   // premultiplied
    const float bottomRight[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    // Row 1 is the upper row of a two-row picture, so this texel has to come first in the file.
    std::copy(topLeft, topLeft + 4, img.texel(0, 1));
    std::copy(bottomRight, bottomRight + 4, img.texel(1, 0));
    const std::string file = path("orientation.png");
    ASSERT_TRUE(writePng(file, img));

    png_uint_32 w = 0, h = 0;
    const std::vector<std::uint8_t> raw = rawRgba(file, &w, &h);
    ASSERT_EQ(raw.size(), 16u);
    const std::vector<std::uint8_t> firstPixel(raw.begin(), raw.begin() + 4);
    const std::vector<std::uint8_t> lastPixel(raw.begin() + 12, raw.end());
    // Dividing by alpha 0.5 gives straight 0.5, 0 and 0.25. Times 255 these are 127.5, 0 and
    // 63.75, stored as 128, 0 and 64.
    EXPECT_EQ(firstPixel, (std::vector<std::uint8_t>{128, 0, 64, 128}));
    EXPECT_EQ(lastPixel, (std::vector<std::uint8_t>{0, 255, 0, 255}));
    // Fully transparent pixels store zeros rather than garbage colour.
    EXPECT_EQ(std::vector<std::uint8_t>(raw.begin() + 4, raw.begin() + 8), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST_F(PngIo, ReadsOtherColourTypesAsPremultipliedRgba) {
    // Grey 51 is 51 / 255 = 0.2 in all three colours, with alpha filled in as 1. White with alpha
    // 51 becomes 0.2 throughout after premultiplying. In the BGRA bytes the third is red, so 255
    // with alpha 102 reads back as 0.4 in red and alpha.
    struct Case {
        const char* name;
        png_uint_32 format;
        std::vector<std::uint8_t> bytes;  // one pixel
        float expected[4];
    };
    const Case cases[] = {
        {"grey", PNG_FORMAT_GRAY, {51}, {0.2f, 0.2f, 0.2f, 1.0f}},
        {"grey_alpha", PNG_FORMAT_GA, {255, 51}, {0.2f, 0.2f, 0.2f, 0.2f}},
        {"rgb", PNG_FORMAT_RGB, {255, 102, 0}, {1.0f, 0.4f, 0.0f, 1.0f}},
        {"bgra", PNG_FORMAT_BGRA, {0, 0, 255, 102}, {0.4f, 0.0f, 0.0f, 0.4f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(std::string(c.name) + ".png");
        ASSERT_TRUE(writeRaw(file, c.format, 1, 1, c.bytes));
        Picture img;
        std::string error;
        ASSERT_TRUE(readPng(file, &img, &error)) << error;
        ASSERT_EQ(img.width, 1);
        ASSERT_EQ(img.height, 1);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(img.texel(0, 0)[k], c.expected[k], 1e-6) << "channel " << k;
    }
}

TEST_F(PngIo, BadFilesFailWithAMessageAndLeaveTheImageAlone) {
    const std::string good = path("good.png");
    ASSERT_TRUE(writePng(good, footageFrame(64, 48, 1.0, Background::Textured)));
    const std::vector<char> bytes = slurp(good);
    // Keeps the midpoint used below well past the 33 bytes of signature and header chunk, with
    // room for the 16 inverted bytes.
    ASSERT_GT(bytes.size(), 200u);

    std::vector<char> flipped = bytes;
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i) flipped[i] = static_cast<char>(~flipped[i]);
    const std::vector<char> truncated(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    // Eight bytes are just the PNG signature, so the file is recognised as PNG but has no chunk to
    // read.
    const std::vector<char> headerOnly(bytes.begin(), bytes.begin() + 8);
    const std::string text = "this is not a picture\n";

    struct Case {
        const char* name;
        bool create;
        std::vector<char> content;
    };
    const Case cases[] = {
        {"missing.png", false, {}},
        {"empty.png", true, {}},
        {"text.png", true, std::vector<char>(text.begin(), text.end())},
        {"header_only.png", true, headerOnly},
        {"truncated.png", true, truncated},
        {"corrupt_data.png", true, flipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.create) spit(path(c.name), c.content);
        // Size and content differ from a fresh picture, so both a reset and a partly decoded
        // result would be noticed.
        Picture img(3, 2);
        img.rgba[0] = 0.5f;
        const std::vector<float> before = img.rgba;
        std::string error;
        EXPECT_FALSE(readPng(path(c.name), &img, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(img.width, 3);
        EXPECT_EQ(img.rgba, before);
    }
    // A directory is not a file either.
    Picture img;
    std::string error;
    // On Linux a directory can be opened for reading and fails only at the first read, so this is
    // a different path from the missing file.
    EXPECT_FALSE(readPng(dir_.string(), &img, &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(PngIo, WriteFailuresAreReported) {
    std::string error;
    EXPECT_FALSE(writePng(path("no_such_dir/out.png"), gradientWithPartialAlpha(4, 4), &error));
    EXPECT_FALSE(error.empty());
    // Cleared so that the message from the previous failure cannot satisfy the next check.
    error.clear();
    EXPECT_FALSE(writePng(path("empty.png"), Picture{}, &error));
    EXPECT_FALSE(error.empty());
    Picture malformed(4, 4);
    // A 4 by 4 picture needs 64 floats. With 3 left, a writer going by width and height alone
    // would read past the end.
    malformed.rgba.resize(3);
    EXPECT_FALSE(writePng(path("malformed.png"), malformed, &error));
}
