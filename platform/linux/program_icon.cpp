// program_icon.cpp - the program's module handle, its icon (LoadImageA) and
// the icon sizes of the screen (GetSystemMetrics). WM_SETICON on a dialog
// gives the icon to its window (dialog.cpp).
#include "program_icon.h"

#include "resource.h"
#include "screen.h"
#include "windows_api.h"

#include <FL/Fl_PNG_Image.H>

#include <map>
#include <memory>
#include <utility>

// The program's module, for the instance handle WinMain receives.
struct HINSTANCE__ {};

using tarvek::layer::EmbeddedIcon;
using tarvek::layer::programIcons;

namespace {

// The picture for a `size` pixels icon: that size when the program has it,
// else the next larger one scaled down (the largest scaled up when the
// request is larger still). Made once per size, kept for the program's life.
Fl_RGB_Image* iconImage(int size) {
    static std::map<int, std::unique_ptr<Fl_RGB_Image>> made;
    if (auto found = made.find(size); found != made.end()) return found->second.get();
    const auto icons = programIcons();
    if (icons.empty()) return nullptr;
    const EmbeddedIcon* source = &icons.back();
    for (const EmbeddedIcon& icon : icons) {
        if (icon.size >= size) {
            source = &icon;
            break;
        }
    }
    auto png = std::make_unique<Fl_PNG_Image>("tarvek icon", source->png, static_cast<int>(source->bytes));
    if (png->fail() || png->d() < 3) return nullptr;
    std::unique_ptr<Fl_RGB_Image> image;
    if (png->w() == size && png->h() == size) {
        image = std::move(png);
    } else {
        image.reset(static_cast<Fl_RGB_Image*>(png->copy(size, size)));
    }
    return made.emplace(size, std::move(image)).first->second.get();
}

}  // namespace

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    static HINSTANCE__ program;
    return moduleName ? nullptr : &program;  // only the program's own module
}

// Only the program's icon (IDI_TARVEK) is known; any other name, type or a
// size of 0 or less gives null. The handle stays valid, whatever the flags,
// as a shared icon's does on Windows.
HANDLE LoadImageA(HINSTANCE /*instance*/, LPCSTR name, UINT type, int width, int height, UINT /*flags*/) {
    if (type != IMAGE_ICON || name != MAKEINTRESOURCEA(IDI_TARVEK)) return nullptr;
    if (width <= 0 || height <= 0 || width != height) return nullptr;
    return iconImage(width);
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXICON:
    case SM_CYICON: return tarvek::layer::scaled(32);
    case SM_CXSMICON:
    case SM_CYSMICON: return tarvek::layer::scaled(16);
    default: return 0;
    }
}
