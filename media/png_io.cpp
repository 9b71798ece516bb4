/*
 * Converts between premultiplied bottom-up float pictures and the straight 8-bit top-down rows of
 * a PNG, and passes those rows to libpng's simplified API. Writing checks the picture, fills
 * libpng's control struct, converts the pixels and then writes to a file or to memory. Reading
 * goes the other way: header first, then a size check, then decoding and conversion. Once libpng
 * has been called on a control struct, the paths out of the function release it with
 * png_image_free.
 */
#include "media/png_io.h"

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace zt::media {
namespace {

void setError(std::string* error, const std::string& message) {
    if (error) *error = message;
}

// Rounds to the nearest byte, halves upwards: 0.5 becomes 127.5 and then 128. Infinities are
// caught by the two range tests, so lround gets a finite value.
std::uint8_t toByte(double v) {
    if (!(v > 0.0)) return 0;  // also maps NaN to 0
    if (v >= 1.0) return 255;
    return static_cast<std::uint8_t>(std::lround(v * 255.0));
}

// PNG rows are stored in the file's order, ours bottom-up.
std::size_t fileRowToPictureRow(int fileRow, int height) { return static_cast<std::size_t>(height - 1 - fileRow); }

// What a PNG file holds: straight 8-bit RGBA, top row first. Colour is
// un-premultiplied where alpha > 1e-4 and clamped to [0, 1].
std::vector<std::uint8_t> straightRows(const Picture& image) {
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> bytes(stride * image.height);
    for (int fileRow = 0; fileRow < image.height; ++fileRow) {
        // Flips vertically: for height 3, file row 0 is read from picture row 2.
        const float* src = image.rgba.data() + fileRowToPictureRow(fileRow, image.height) * stride;
        std::uint8_t* dst = bytes.data() + fileRow * stride;
        for (int x = 0; x < image.width; ++x, src += 4, dst += 4) {
            const double a = src[3];
            // Dividing by a tiny alpha would blow up noise, so such colour is kept as it is; its
            // alpha rounds to byte 0 anyway. Normally, colour 0.25 at alpha 0.5 becomes 0.5 and is
            // stored as 128.
            const double inv = a > 1e-4 ? 1.0 / a : 1.0;
            for (int c = 0; c < 3; ++c) dst[c] = toByte(src[c] * inv);
            dst[3] = toByte(a);
        }
    }
    return bytes;
}

// The inverse of straightRows, as far as 8 bits allow.
Picture premultipliedPicture(const std::vector<std::uint8_t>& bytes, int width, int height) {
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    Picture img(width, height);
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        const std::uint8_t* src = bytes.data() + fileRow * stride;
        float* dst = img.rgba.data() + fileRowToPictureRow(fileRow, height) * stride;
        for (int x = 0; x < width; ++x, src += 4, dst += 4) {
            const float a = src[3] / 255.0f;
            // Alpha byte 0 turns any stored colour into black, and the result can never exceed
            // alpha.
            for (int c = 0; c < 3; ++c) dst[c] = src[c] / 255.0f * a;
            dst[3] = a;
        }
    }
    return img;
}

// libpng's simplified writer set up for `image`; false, with nothing set up,
// for an empty or malformed one.
bool writerFor(const Picture& image, png_image& png) {
    // The fields of Picture are public and can disagree. straightRows walks the buffer through raw
    // pointers sized from width and height, so a mismatch has to be stopped here.
    if (image.empty() || image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) return false;
    // libpng expects the control struct zeroed with its version set before the first call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    return true;
}

}  // namespace

bool writePng(const std::string& path, const Picture& image, std::string* error) {
    // libpng's simplified API does its own setjmp/longjmp and reports errors
    // through `message`, so nothing unwinds through our frames.
    png_image png;
    // On this path png has not been initialised, so it must not be passed to png_image_free.
    if (!writerFor(image, png)) {
        setError(error, "cannot write an empty or malformed image to " + path);
        return false;
    }
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    const std::vector<std::uint8_t> bytes = straightRows(image);
    // The positive stride tells libpng that the first row in memory is the top one, matching the
    // order straightRows produces.
    if (!png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), static_cast<png_int_32>(stride), nullptr)) {
        setError(error, "cannot write " + path + ": " + png.message);
        png_image_free(&png);
        return false;
    }
    png_image_free(&png);
    return true;
}

// Needs a non-null out. A failure while measuring leaves it untouched, but a failure in the second
// call leaves it resized with unusable contents.
bool encodePng(const Picture& image, std::vector<unsigned char>* out, std::string* error) {
    png_image png;
    if (!writerFor(image, png)) {
        setError(error, "cannot encode an empty or malformed image");
        return false;
    }
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    const std::vector<std::uint8_t> bytes = straightRows(image);
    // The first call measures, the second writes.
    png_alloc_size_t size = 0;
    // With a null buffer libpng writes nothing and stores the required byte count in size.
    bool ok = png_image_write_to_memory(&png, nullptr, &size, 0, bytes.data(), static_cast<png_int_32>(stride),
                                        nullptr) != 0;
    if (ok) {
        out->resize(size);
        ok = png_image_write_to_memory(&png, out->data(), &size, 0, bytes.data(), static_cast<png_int_32>(stride),
                                       nullptr) != 0;
        // The second call updates size to the bytes it used, so the vector is trimmed to match.
        out->resize(size);
    }
    if (!ok) setError(error, std::string("cannot encode a PNG: ") + png.message);
    png_image_free(&png);
    return ok;
}

// The picture is assigned only after decoding has succeeded, which is what keeps out unchanged on
// every failure.
bool readPng(const std::string& path, Picture* out, std::string* error) {
    if (!out) {
        setError(error, "no output image given for " + path);
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        setError(error, "cannot read " + path + ": " + png.message);
        png_image_free(&png);
        return false;
    }
    // Keep a corrupt header from asking for an absurd allocation.
    constexpr png_uint_32 kMaxSide = 1u << 15;
    // Sides up to 32768 are accepted. That also keeps the row stride at 131072 bytes or less, well
    // within png_int_32.
    if (png.width == 0 || png.height == 0 || png.width > kMaxSide || png.height > kMaxSide) {
        setError(error, "cannot read " + path + ": unsupported size " + std::to_string(png.width) + "x" +
                            std::to_string(png.height));
        png_image_free(&png);
        return false;
    }
    // This must come between the two read calls: the first fills in the file's own format, and
    // replacing it asks the second to convert to 8-bit RGBA.
    png.format = PNG_FORMAT_RGBA;
    const std::size_t stride = static_cast<std::size_t>(png.width) * 4;
    std::vector<std::uint8_t> bytes(stride * png.height);
    if (!png_image_finish_read(&png, nullptr, bytes.data(), static_cast<png_int_32>(stride), nullptr)) {
        setError(error, "cannot decode " + path + ": " + png.message);
        png_image_free(&png);
        return false;
    }

    *out = premultipliedPicture(bytes, static_cast<int>(png.width), static_cast<int>(png.height));
    png_image_free(&png);
    return true;
}

// Skips libpng, since PNG compression is lossless and the loss lies in the byte conversion. A
// pixel with alpha 0.001, for example, comes back as transparent black.
Picture pngRoundTrip(const Picture& image) {
    if (image.empty()) return image;
    return premultipliedPicture(straightRows(image), image.width, image.height);
}

}  // namespace zt::media
