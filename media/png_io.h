#pragma once

#include <string>
#include <vector>

#include "media/picture.h"

namespace zt::media {

// Writes 8-bit RGBA with straight (un-premultiplied) alpha, top row first as
// PNG expects. Colour is un-premultiplied where alpha > 1e-4 and clamped to
// [0, 1]. Returns false (and writes `error` if given) on failure.
bool writePng(const std::string& path, const Picture& image, std::string* error = nullptr);

// The same PNG file's bytes, for a stream rather than a file.
bool encodePng(const Picture& image, std::vector<unsigned char>* bytes, std::string* error = nullptr);

// What writing `image` to a PNG and reading it back gives: 8-bit straight
// colour loses detail where alpha is low, and colour beyond alpha.
Picture pngRoundTrip(const Picture& image);

// Reads any PNG that libpng can turn into RGBA8 (grey, palette, 16-bit,
// with or without alpha or tRNS). The result is premultiplied and bottom-up.
// Returns false with a message for a missing, unreadable or corrupt file;
// `out` is left untouched then.
bool readPng(const std::string& path, Picture* out, std::string* error);

}  // namespace zt::media
