// program_icon.h - the program's icon as the layer holds it: the PNGs of
// resources/icons/ compiled in (embedded_icons.cpp, made by the build). An
// HICON of the layer is the Fl_RGB_Image that LoadImageA made.
#pragma once

#include <cstddef>
#include <span>

namespace tarvek::layer {

struct EmbeddedIcon {
    int size;  // width and height in pixels
    const unsigned char* png;
    std::size_t bytes;
};

// The sizes of the program's icon (resource IDI_TARVEK), smallest first.
std::span<const EmbeddedIcon> programIcons();

}  // namespace tarvek::layer
