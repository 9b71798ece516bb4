// The frame zt moves between files, ffmpeg and the plugin: the bytes of the
// RGBA8 texture a VJ application hands a plugin, premultiplied and with rows
// bottom-up as GL stores them. Frames stay 8-bit end to end so a render
// sees what a host's 8-bit layers see; pictures made or read as floats
// (footage, PNG, resampling) are media::Picture. Files and ffmpeg speak
// straight alpha with the top row first; the conversions live here.
#pragma once

#include <cstdint>
#include <vector>

#include "media/picture.h"

namespace zt::cli {

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4

    Frame() = default;
    Frame(int width, int height);
    size_t byteCount() const { return static_cast<size_t>(width) * static_cast<size_t>(height) * 4; }
};

Frame frameFromPicture(const media::Picture& picture);
media::Picture pictureFromFrame(const Frame& frame);

// Straight alpha, top row first, `width * height * 4` bytes.
Frame frameFromStraight(const uint8_t* rows, int width, int height);
// Back to straight alpha, top row first. Without `keepAlpha` the picture is
// laid over black and made opaque, for containers that carry no alpha.
void straightFromFrame(const Frame& frame, bool keepAlpha, std::vector<uint8_t>& rows);

// `left` and `right` next to each other; both must have the same height.
Frame sideBySide(const Frame& left, const Frame& right);

// Area-weighted resample (see media::resizeBox).
Frame resized(const Frame& frame, int width, int height);

}  // namespace zt::cli
