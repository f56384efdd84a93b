// plain_text.h - a text shown exactly as written.
#pragma once

#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include <string>

namespace tarvek::layer {

// A label of UTF-8 text, wrapped to the widget's width and drawn without
// FLTK's '@' symbols, so a text holding '@' shows as written. The text is
// the widget's label(), copied.
class PlainText : public Fl_Widget {
public:
    PlainText(int x, int y, int w, int h, const std::string& utf8) : Fl_Widget(x, y, w, h) {
        copy_label(utf8.c_str());
    }

    // The size the text needs in the widget's font, wrapped at `maxWidth`.
    void measure(int maxWidth, int& w, int& h) const {
        fl_font(labelfont(), labelsize());
        w = h = 0;
        fl_measure(label(), w, h, 0);
        if (w <= maxWidth) return;
        w = maxWidth;
        h = 0;
        fl_measure(label(), w, h, 0);
    }

protected:
    void draw() override {
        fl_font(labelfont(), labelsize());
        fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
        fl_draw(label(), x(), y(), w(), h(),
                FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP, nullptr, 0);
    }
};

}  // namespace tarvek::layer
