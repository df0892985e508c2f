// A drawn image as an image's process hands it to the application: 8-bit RGB or RGBA, not premultiplied, rows
// `stride` bytes apart, kept alive by its owner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quiverleaf {

struct DecodedPicture {
    int width = 0;
    int height = 0;
    int channels = 0;
    int bitsPerSample = 8;
    std::size_t stride = 0;
    const std::uint8_t* pixels = nullptr;
    std::shared_ptr<const void> owner;
};

}  // namespace quiverleaf
