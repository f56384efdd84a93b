// window_handles.h - the windows of the layer and their handles.
//
// A window of the layer (a dialog or one of its controls) is reached from
// its HWND through one table. A handle is a number that is never used
// twice, so a handle kept after its window was destroyed finds nothing
// instead of another window.
#pragma once

#include "windows_api.h"

class Fl_Widget;

namespace tarvek::layer {

class Dialog;

// What every window of the layer answers to.
class Window {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND handle() const { return handle_; }

    // The window procedure: the message as SendMessageA delivers it.
    virtual LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The dialog the window is, or belongs to.
    virtual Dialog& dialog() = 0;
    // The FLTK widget that draws the window.
    virtual Fl_Widget& widget() = 0;

    // Takes the handle out of the table ahead of destruction, for a window
    // that is destroyed while one of its own calls is still running.
    void retireHandle();

private:
    HWND handle_;
};

// The window with this handle, or null for a null, unknown or destroyed one.
Window* findWindow(HWND handle);

}  // namespace tarvek::layer
