// combo_box.h - the drop-down list (a COMBOBOX of style CBS_DROPDOWNLIST),
// sorted (CBS_SORT) or in the order its entries are added.
#pragma once

#include "controls.h"

#include <memory>

namespace tarvek::layer {

// The drop-down list a template asks for, with its widget added to the
// current FLTK group at `rect` (the height with the list open).
std::unique_ptr<Control> createComboBox(Dialog& owner, const ControlTemplate& source, const PixelRect& rect);

}  // namespace tarvek::layer
