// A control whose text or state changes, on a shown dialog: the pixels it
// leaves after the repaint that change asks for must be the pixels of the
// same control drawn afresh, at each scale. Needs a display; without one
// these tests are skipped (scripts/test-e2e-services.sh runs them under Xvfb).
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dialog.h"
#include "layer.h"
#include "window_handles.h"

namespace {

bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && display[0];
}

INT_PTR CALLBACK quietProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Lets the window be mapped and every pending repaint reach the screen.
void settle() {
    for (int i = 0; i < 5; ++i) {
        Fl::wait(0.02);
        Fl::flush();
        XSync(fl_display, False);
    }
}

// Only the repaint that is pending now, nothing the event loop adds.
void repaintPending() {
    Fl::flush();
    XSync(fl_display, False);
}

// The pixels (RGB) of the window's part `x, y, w, h`, as on screen.
std::vector<unsigned char> pixels(Fl_Window& window, int x, int y, int w, int h) {
    window.make_current();
    unsigned char* data = fl_read_image(nullptr, x, y, w, h);
    std::vector<unsigned char> out(data, data + static_cast<std::size_t>(w) * h * 3);
    delete[] data;
    return out;
}

std::size_t differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i + 2 < std::min(a.size(), b.size()); i += 3)
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++count;
    return count;
}

void setText(HWND dialog, int id, const char* text) { SetDlgItemTextA(dialog, id, text); }

struct Change {
    const char* name;
    int id;  // the control whose rectangle is compared
    std::function<void(HWND)> before;
    std::function<void(HWND)> after;
};

const Change kChanges[] = {
    {"a long label made short", 1067, [](HWND d) { setText(d, 1067, "WaterResistance Volume Mult"); },
     [](HWND d) { setText(d, 1067, "Suspension Force Level"); }},
    {"a short label made long", 1062, [](HWND d) { setText(d, 1062, "Traction Bias"); },
     [](HWND d) { setText(d, 1062, "Bank Force Mult"); }},
    {"a label disabled", 1062, [](HWND d) { setText(d, 1062, "Rudder Turn"); },
     [](HWND d) { EnableWindow(GetDlgItem(d, 1062), FALSE); }},
    {"a group box caption changed", 1102, [](HWND d) { setText(d, 1102, "Boat Data"); },
     [](HWND d) { setText(d, 1102, "Unused"); }},
    {"a check box text changed", 1047, [](HWND d) { setText(d, 1047, "Anti-lock Brakes"); },
     [](HWND d) { setText(d, 1047, "ABS"); }},
    {"a check box unchecked", 1047, [](HWND d) { SendDlgItemMessageA(d, 1047, BM_SETCHECK, BST_CHECKED, 0); },
     [](HWND d) { SendDlgItemMessageA(d, 1047, BM_SETCHECK, BST_UNCHECKED, 0); }},
    {"an edit's text replaced", 1001, [](HWND d) { setText(d, 1001, "1800.00"); }, [](HWND d) { setText(d, 1001, "7"); }},
    {"an edit disabled", 1001, [](HWND d) { setText(d, 1001, "1800.00"); },
     [](HWND d) { EnableWindow(GetDlgItem(d, 1001), FALSE); }},
    {"a list's selection changed", 1000,
     [](HWND d) {
         for (const char* entry : {"ALDERVAN", "SILTSKIFF"})
             SendDlgItemMessageA(d, 1000, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
         SendDlgItemMessageA(d, 1000, CB_SETCURSEL, 1, 0);
     },
     [](HWND d) { SendDlgItemMessageA(d, 1000, CB_SETCURSEL, 0, 0); }},
};

class RedrawTest : public ::testing::TestWithParam<double> {};

TEST_P(RedrawTest, AChangedControlLeavesNothingOfItsOldLook) {
    if (!haveDisplay()) GTEST_SKIP() << "needs an X display (xvfb-run)";
    ASSERT_TRUE(tarvek::layer::openDisplay());
    tarvek::layer::setScreenScale(GetParam());
    for (const Change& change : kChanges) {
        const HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, quietProc, 0);
        ASSERT_NE(dialog, nullptr);
        tarvek::layer::Dialog& shown = tarvek::layer::findWindow(dialog)->dialog();
        Fl_Window& window = shown.window();
        window.position(0, 0);
        shown.show();
        change.before(dialog);
        settle();
        change.after(dialog);
        repaintPending();

        // The control's rectangle and a pixel around it, within the screen.
        const Fl_Widget& control = tarvek::layer::findWindow(GetDlgItem(dialog, change.id))->widget();
        const int x = std::max(control.x() - 1, 0), y = std::max(control.y() - 1, 0);
        const int w = std::min(control.x() + control.w() + 1, std::min(window.w(), Fl::w())) - x;
        const int h = std::min(control.y() + control.h() + 1, std::min(window.h(), Fl::h())) - y;
        const std::vector<unsigned char> left = pixels(window, x, y, w, h);
        window.redraw();
        settle();
        const std::vector<unsigned char> fresh = pixels(window, x, y, w, h);
        EXPECT_EQ(differingPixels(left, fresh), 0u)
            << change.name << " at scale " << GetParam() << ": pixels of the old look left behind";
        DestroyWindow(dialog);
    }
    tarvek::layer::setScreenScale(1.0);
}

INSTANTIATE_TEST_SUITE_P(Scales, RedrawTest, ::testing::Values(1.0, 2.0));

// The columns of the control's part `rows` (from its top) that hold text:
// first and last dark column of [from, to), or -1, -1.
std::pair<int, int> textColumns(Fl_Window& window, const Fl_Widget& control, int rowFrom, int rowTo, int from, int to) {
    const std::vector<unsigned char> image = pixels(window, control.x(), control.y(), control.w(), control.h());
    std::pair<int, int> found{-1, -1};
    for (int x = from; x < to; ++x)
        for (int y = rowFrom; y < rowTo; ++y)
            if (image[(static_cast<std::size_t>(y) * control.w() + x) * 3] < 100) {
                if (found.first < 0) found.first = x;
                found.second = x;
                break;
            }
    return found;
}

// Where text sits inside a control at scale 1, against the Windows build
// under Wine with the same template, within a pixel: an edit's text 6
// pixels in, a check box's 17, a group box's caption 8, and a caption too
// long for its box stops short of the frame's right side.
TEST(TextPosition, TextSitsWhereTheWindowsControlsHaveIt) {
    if (!haveDisplay()) GTEST_SKIP() << "needs an X display (xvfb-run)";
    ASSERT_TRUE(tarvek::layer::openDisplay());
    tarvek::layer::setScreenScale(1.0);
    const HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, quietProc, 0);
    ASSERT_NE(dialog, nullptr);
    tarvek::layer::Dialog& shown = tarvek::layer::findWindow(dialog)->dialog();
    Fl_Window& window = shown.window();
    window.position(0, 0);
    shown.show();
    SetDlgItemTextA(dialog, 1001, "2600");
    SetDlgItemTextA(dialog, 1102, "Suspension Anti-dive Multiplier, Suspension Anti-dive Multiplier");
    settle();
    // A group box's caption is looked for above its frame's top line.
    const struct {
        int id;
        int rowFrom, rowTo;
        int skipLeft;  // the frame or the box before the text
        int firstColumn;
    } cases[] = {{1001, 3, 16, 3, 6}, {1047, 2, 14, 14, 17}, {1102, 1, 6, 0, 8}};
    for (const auto& c : cases) {
        const Fl_Widget& control = tarvek::layer::findWindow(GetDlgItem(dialog, c.id))->widget();
        EXPECT_NEAR(textColumns(window, control, c.rowFrom, c.rowTo, c.skipLeft, control.w()).first, c.firstColumn, 1)
            << "control " << c.id;
    }
    const Fl_Widget& panel = tarvek::layer::findWindow(GetDlgItem(dialog, 1102))->widget();
    EXPECT_LE(textColumns(window, panel, 1, 6, 0, panel.w()).second, panel.w() - 6) << "the caption runs into the frame";
    DestroyWindow(dialog);
}

}  // namespace
