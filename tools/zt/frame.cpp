/*
 * Converts frames between the premultiplied, bottom-up bytes used internally, the float pictures
 * of the media library, and the straight, top-down rows that ffmpeg exchanges. The float
 * conversions change only the number format, while the straight ones also flip the rows and
 * convert the alpha. Joining and resizing build on the same layout of four bytes a pixel with no
 * padding between rows.
 */
#include "tools/zt/frame.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zt::cli {
namespace {

uint8_t toByte(float v) {
    if (!(v > 0.0f)) return 0;  // NaN too
    if (v >= 1.0f) return 255;
    // Rounds to the nearest step: 0.5 becomes 127.5 and then 128.
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}

// Rounded c * a / 255.
uint8_t premultiply(unsigned c, unsigned a) { return static_cast<uint8_t>((c * a + 127) / 255); }

uint8_t unpremultiply(unsigned c, unsigned a) {
    if (a == 0) return 0;
    // Adding half of `a` rounds the division: 64 at alpha 128 gives 16384 / 128 = 128. A colour
    // above its alpha would overflow the byte, so 200 at alpha 100 is held to 255.
    return static_cast<uint8_t>(std::min(255u, (c * 255 + a / 2) / a));
}

}  // namespace

Frame::Frame(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0) {}

Frame frameFromPicture(const media::Picture& picture) {
    Frame frame(picture.width, picture.height);
    std::transform(picture.rgba.begin(), picture.rgba.end(), frame.rgba.begin(), toByte);
    return frame;
}

media::Picture pictureFromFrame(const Frame& frame) {
    media::Picture picture(frame.width, frame.height);
    std::transform(frame.rgba.begin(), frame.rgba.end(), picture.rgba.begin(),
                   [](uint8_t v) { return static_cast<float>(v) / 255.0f; });
    return picture;
}

Frame frameFromStraight(const uint8_t* rows, int width, int height) {
    Frame frame(width, height);
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        // Row 0 of the frame is the bottom one, so at height 216 it is read from source row 215.
        const uint8_t* src = rows + static_cast<size_t>(height - 1 - y) * stride;
        uint8_t* dst = frame.rgba.data() + static_cast<size_t>(y) * stride;
        for (size_t i = 0; i < stride; i += 4) {
            const unsigned a = src[i + 3];
            // For example, 200 at alpha 128 is stored as (25600 + 127) / 255 = 100.
            for (size_t c = 0; c < 3; ++c) dst[i + c] = premultiply(src[i + c], a);
            dst[i + 3] = static_cast<uint8_t>(a);
        }
    }
    return frame;
}

void straightFromFrame(const Frame& frame, bool keepAlpha, std::vector<uint8_t>& rows) {
    rows.resize(frame.byteCount());
    const size_t stride = static_cast<size_t>(frame.width) * 4;
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* src = frame.rgba.data() + static_cast<size_t>(frame.height - 1 - y) * stride;
        uint8_t* dst = rows.data() + static_cast<size_t>(y) * stride;
        for (size_t i = 0; i < stride; i += 4) {
            const unsigned a = src[i + 3];
            // A premultiplied colour already equals the picture laid over black, so without alpha
            // it is copied unchanged.
            for (size_t c = 0; c < 3; ++c) dst[i + c] = keepAlpha ? unpremultiply(src[i + c], a) : src[i + c];
            dst[i + 3] = keepAlpha ? static_cast<uint8_t>(a) : 255;
        }
    }
}

Frame sideBySide(const Frame& left, const Frame& right) {
    // Rows are joined one by one, so the widths may differ but the heights may not.
    if (left.height != right.height) throw std::invalid_argument("side by side pictures differ in height");
    Frame both(left.width + right.width, left.height);
    const size_t leftStride = static_cast<size_t>(left.width) * 4;
    const size_t rightStride = static_cast<size_t>(right.width) * 4;
    for (int y = 0; y < left.height; ++y) {
        uint8_t* dst = both.rgba.data() + static_cast<size_t>(y) * (leftStride + rightStride);
        std::copy_n(left.rgba.data() + static_cast<size_t>(y) * leftStride, leftStride, dst);
        std::copy_n(right.rgba.data() + static_cast<size_t>(y) * rightStride, rightStride, dst + leftStride);
    }
    return both;
}

Frame resized(const Frame& frame, int width, int height) {
    // A frame already at the right size skips the trip through floats and the resampling.
    if (frame.width == width && frame.height == height) return frame;
    return frameFromPicture(media::resizeBox(pictureFromFrame(frame), width, height));
}

}  // namespace zt::cli
