// window_handles.cpp - the handle table.
#include "window_handles.h"

#include <cstdint>
#include <unordered_map>

namespace tarvek::layer {
namespace {

// Every live window by handle. Handles count up from a value no pointer of
// the program takes, so they never pass for a real address.
struct HandleTable {
    std::unordered_map<std::uintptr_t, Window*> windows;
    std::uintptr_t next = 0x10000;
};

HandleTable& table() {
    static HandleTable instance;
    return instance;
}

}  // namespace

Window::Window() {
    HandleTable& t = table();
    const std::uintptr_t number = t.next;
    t.next += 4;
    t.windows[number] = this;
    handle_ = reinterpret_cast<HWND>(number);
}

Window::~Window() { retireHandle(); }

void Window::retireHandle() { table().windows.erase(reinterpret_cast<std::uintptr_t>(handle_)); }

Window* findWindow(HWND handle) {
    const auto& windows = table().windows;
    const auto found = windows.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == windows.end() ? nullptr : found->second;
}

}  // namespace tarvek::layer
