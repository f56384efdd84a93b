// message_loop.cpp - the posted-message queue and the modal loop.
#include "message_loop.h"

#include "layer.h"
#include "window_handles.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <utility>

namespace tarvek::layer {
namespace {

struct PostedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The thread's message queue: there is one thread.
std::deque<PostedMessage>& queue() {
    static std::deque<PostedMessage> instance;
    return instance;
}

// Places `box` in the middle of the rectangle x, y, w, h.
void centre(Fl_Window& box, int x, int y, int w, int h) {
    box.position(x + (w - box.w()) / 2, y + (h - box.h()) / 2);
}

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

// Liberation Sans has the metrics of the sans serif face Windows dialogs use,
// so the template's texts fit their rectangles as they do there; without it
// fontconfig picks the nearest sans face.
void useDialogFontFace() { Fl::set_font(kDialogFont, " Liberation Sans"); }

}  // namespace

bool postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!findWindow(window)) return false;
    queue().push_back({window, message, wParam, lParam});
    return true;
}

// Delivers the oldest queued message; false when the queue is empty.
bool deliverOnePostedMessage() {
    if (queue().empty()) return false;
    const PostedMessage m = queue().front();
    queue().pop_front();
    if (Window* target = findWindow(m.window)) target->handleMessage(m.message, m.wParam, m.lParam);
    return true;
}

std::size_t deliverPostedMessages() {
    std::deque<PostedMessage> due;
    due.swap(queue());
    std::size_t delivered = 0;
    for (const PostedMessage& m : due) {
        if (Window* target = findWindow(m.window)) {
            target->handleMessage(m.message, m.wParam, m.lParam);
            ++delivered;
        }
    }
    return delivered;
}

void discardPostedMessages() { queue().clear(); }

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

bool runModalLoop(const std::function<bool()>& finished) {
    // One posted message at a time, as a message loop takes them: what ends
    // the wait stops the loop before the next one is delivered.
    for (;;) {
        while (!finished() && deliverOnePostedMessage()) {
        }
        if (finished()) return true;
        if (!Fl::first_window()) return false;
        Fl::wait();
    }
}

bool runModalWindow(Fl_Window& box, HWND owner, const std::function<bool()>& finished) {
    if (!openDisplay()) return false;
    placeOver(box, owner);
    box.set_modal();
    box.show();
    const bool done = runModalLoop([&] { return finished() || !box.shown(); });
    box.hide();
    return done;
}

}  // namespace tarvek::layer
