// message_loop.cpp - the posted-message queue and the modal loop.
#include "message_loop.h"

#include "layer.h"
#include "window_handles.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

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
    if (owner)
        box.set_modal();
    else
        box.clear_modal_states();
    box.show();
    markDialogOf(box, owner);
    const bool done = runModalLoop([&] { return finished() || !box.shown(); });
    box.hide();
    return done;
}

}  // namespace tarvek::layer
