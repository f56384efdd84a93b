// screen.cpp - the display, its scale and the placement of windows.
#include "screen.h"

#include "layer.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace tarvek::layer {
namespace {

constexpr double kMinScale = 0.5, kMaxScale = 8;

std::optional<double> validScale(double scale) {
    if (std::isfinite(scale) && scale >= kMinScale && scale <= kMaxScale) return scale;
    return std::nullopt;
}

std::optional<double> scaleFromEnvironment() {
    const char* text = std::getenv("TARVEK_SCALE");
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (*end == '\0') {
        if (auto scale = validScale(value)) return scale;
    }
    std::fprintf(stderr,
                 "tarvek: TARVEK_SCALE=%s is not a scale factor from 0.5 to 8 (such as 1.5 or 2);"
                 " using the screen's.\n",
                 text);
    return std::nullopt;
}

// Xft.dpi among the resources of `display` (what `xrdb -query` lists).
std::optional<double> xftDpi(Display* display) {
    const char* resources = XResourceManagerString(display);
    for (const char* at = resources; at && *at;) {
        const char* next = std::strchr(at, '\n');
        if (std::strncmp(at, "Xft.dpi:", 8) == 0) {
            char* end = nullptr;
            const double dpi = std::strtod(at + 8, &end);
            if (end != at + 8 && dpi > 0) return dpi;
        }
        at = next ? next + 1 : nullptr;
    }
    return std::nullopt;
}

// Reads the resources from FLTK's connection when it is open, else from a
// connection of its own, so building a dialog does not open FLTK's display.
std::optional<double> scaleFromResources() {
    if (fl_display) {
        const auto dpi = xftDpi(fl_display);
        return dpi ? validScale(*dpi / 96) : std::nullopt;
    }
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return std::nullopt;
    Display* display = XOpenDisplay(name);
    if (!display) return std::nullopt;
    const auto dpi = xftDpi(display);
    XCloseDisplay(display);
    return dpi ? validScale(*dpi / 96) : std::nullopt;
}

std::optional<double>& chosenScale() {
    static std::optional<double> scale;
    return scale;
}

// Liberation Sans has the metrics of the sans serif face Windows dialogs use,
// so the template's texts fit their rectangles as they do there; without it
// fontconfig picks the nearest sans face.
void useDialogFontFace() { Fl::set_font(kDialogFont, " Liberation Sans"); }

void centre(Fl_Window& box, int x, int y, int w, int h) {
    box.position(x + (w - box.w()) / 2, y + (h - box.h()) / 2);
}

}  // namespace

bool openDisplay() {
    static const bool opened = [] {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            std::fprintf(stderr,
                         "tarvek: no X display to open a window on (DISPLAY is not set).\n"
                         "Run it in a graphical session, or under xvfb-run.\n");
            return false;
        }
        fl_open_display();  // reports and exits itself when the display is unreachable
        useDialogFontFace();
        return true;
    }();
    return opened;
}

double screenScale() {
    std::optional<double>& scale = chosenScale();
    if (!scale) scale = scaleFromEnvironment();
    if (!scale) scale = scaleFromResources();
    if (!scale) scale = 1.0;
    return *scale;
}

void setScreenScale(double scale) { chosenScale() = scale; }

int scaled(int pixels) { return static_cast<int>(std::lround(pixels * screenScale())); }

Fl_Fontsize dialogFontSize() { return scaled(11); }

void placeOver(Fl_Window& box, HWND owner) {
    Fl_Window* over = flWindowOf(owner);
    if (over && over->shown()) {
        centre(box, over->x(), over->y(), over->w(), over->h());
        return;
    }
    int x = 0, y = 0, w = 0, h = 0;
    Fl::screen_work_area(x, y, w, h);
    centre(box, x, y, w, h);
}

namespace {

Atom atom(const char* name) { return XInternAtom(fl_display, name, False); }

// Adds two states to a mapped window: a client asks the manager for them
// with a message to the root window, as the window manager hints ask.
void addStates(Fl_Window& window, Atom first, Atom second) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = fl_xid(&window);
    event.xclient.message_type = atom("_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // add
    event.xclient.data.l[1] = static_cast<long>(first);
    event.xclient.data.l[2] = static_cast<long>(second);
    event.xclient.data.l[3] = 1;  // from a normal application
    XSendEvent(fl_display, DefaultRootWindow(fl_display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

}  // namespace

void markDialogOf(Fl_Window& box, HWND owner) {
    Fl_Window* over = flWindowOf(owner);
    if (!box.shown() || !over) return;
    Fl_Window* top = over->top_window();
    if (!top || !top->shown()) return;
    XSetTransientForHint(fl_display, fl_xid(&box), fl_xid(top));
    const Atom dialog = atom("_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(fl_display, fl_xid(&box), atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialog), 1);
    addStates(box, atom("_NET_WM_STATE_SKIP_TASKBAR"), atom("_NET_WM_STATE_SKIP_PAGER"));
    XFlush(fl_display);
}

}  // namespace tarvek::layer
