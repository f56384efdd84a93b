// window_styles.h - the window, dialog and control style bits the layer
// knows, with their documented values: one table, from which come both the
// constants the controls read and the names a resource script may use.
#pragma once

#include "windows_api.h"

#include <string_view>

namespace tarvek::layer {

// X(name, value) for every style name the layer knows.
#define TARVEK_WINDOW_STYLES(X)                                                                  \
    X(WS_POPUP, 0x80000000) X(WS_CHILD, 0x40000000) X(WS_VISIBLE, 0x10000000)                   \
    X(WS_DISABLED, 0x08000000) X(WS_CAPTION, 0x00C00000) X(WS_BORDER, 0x00800000)               \
    X(WS_VSCROLL, 0x00200000) X(WS_HSCROLL, 0x00100000) X(WS_SYSMENU, 0x00080000)               \
    X(WS_THICKFRAME, 0x00040000) X(WS_GROUP, 0x00020000) X(WS_TABSTOP, 0x00010000)              \
    X(WS_MINIMIZEBOX, 0x00020000) X(WS_MAXIMIZEBOX, 0x00010000)                                 \
    X(WS_EX_RIGHT, 0x00001000)                                                                  \
    X(DS_SETFONT, 0x40) X(DS_MODALFRAME, 0x80)                                                  \
    X(ES_AUTOHSCROLL, 0x80)                                                                     \
    X(CBS_SIMPLE, 0x1) X(CBS_DROPDOWN, 0x2) X(CBS_DROPDOWNLIST, 0x3) X(CBS_TYPE_MASK, 0x3)      \
    X(CBS_SORT, 0x100)                                                                          \
    X(BS_CHECKBOX, 0x2) X(BS_AUTOCHECKBOX, 0x3) X(BS_GROUPBOX, 0x7) X(BS_TYPE_MASK, 0xF)        \
    X(SS_LEFT, 0x0) X(SS_CENTER, 0x1) X(SS_RIGHT, 0x2) X(SS_LEFTNOWORDWRAP, 0xC)                \
    X(SS_TYPE_MASK, 0x1F) X(SS_NOPREFIX, 0x80)

#define TARVEK_STYLE_CONSTANT(name, value) inline constexpr DWORD name = value;
TARVEK_WINDOW_STYLES(TARVEK_STYLE_CONSTANT)
#undef TARVEK_STYLE_CONSTANT

struct StyleName {
    std::string_view name;
    DWORD value;
};

#define TARVEK_STYLE_NAME(name, value) {#name, value},
inline constexpr StyleName kStyleNames[] = {TARVEK_WINDOW_STYLES(TARVEK_STYLE_NAME)};
#undef TARVEK_STYLE_NAME

}  // namespace tarvek::layer
