// The tool's picture: 8-bit RGBA as a host hands it to a plugin, i.e.
// premultiplied and with rows bottom-up as GL stores them. Files and ffmpeg
// speak straight alpha with the top row first; the conversions live here.
#pragma once

#include <cstdint>
#include <vector>

#include "ztmedia/image.h"

namespace ztcli {

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4

    Frame() = default;
    Frame(int width, int height);
    size_t byteCount() const { return static_cast<size_t>(width) * static_cast<size_t>(height) * 4; }
};

Frame frameFromImage(const ztmedia::Image& image);
ztmedia::Image imageFromFrame(const Frame& frame);

// Straight alpha, top row first, `width * height * 4` bytes.
Frame frameFromStraight(const uint8_t* rows, int width, int height);
// Back to straight alpha, top row first. Without `keepAlpha` the picture is
// laid over black and made opaque, for containers that carry no alpha.
void straightFromFrame(const Frame& frame, bool keepAlpha, std::vector<uint8_t>& rows);

// `left` and `right` next to each other; both must have the same height.
Frame sideBySide(const Frame& left, const Frame& right);

// Area-weighted resample (see ztmedia::resizeBox).
Frame resized(const Frame& frame, int width, int height);

}  // namespace ztcli
