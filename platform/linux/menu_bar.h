// menu_bar.h - the dialog's menu bar and its pop-up menus.
#pragma once

class Fl_Menu_Bar;

namespace tarvek::layer {

// A menu bar whose pop-ups open and answer as Windows' do (see
// menu_bar.cpp); its items are FLTK menu items with their callbacks.
Fl_Menu_Bar* createMenuBar(int x, int y, int w, int h);

}  // namespace tarvek::layer
