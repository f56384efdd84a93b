// dialog_manager.cpp - the Win32 window functions of the layer: dialogs
// (modal and modeless), messages, texts, enabling and focus.
#include "dialog.h"
#include "embedded_resources.h"
#include "layer.h"
#include "message_loop.h"
#include "window_styles.h"

#include <FL/Fl_Window.H>

#include <cstdio>
#include <memory>
#include <vector>

using tarvek::layer::Control;
using tarvek::layer::Dialog;
using tarvek::layer::Window;
using tarvek::layer::findWindow;

namespace {

// Modeless dialogs live here from CreateDialogParamA to DestroyWindow. A
// dialog destroyed from inside its own procedure waits among the retired
// until the procedure has returned.
struct ModelessDialogs {
    std::vector<std::unique_ptr<Dialog>> open;
    std::vector<std::unique_ptr<Dialog>> retired;
};

ModelessDialogs& modeless() {
    static ModelessDialogs instance;
    return instance;
}

void deleteRetiredDialogs() {
    auto& retired = modeless().retired;
    std::erase_if(retired, [](const auto& d) { return !d->busy(); });
}

Dialog* findDialog(HWND window) {
    Window* found = findWindow(window);
    return found && &found->dialog() == found ? &found->dialog() : nullptr;
}

// The dialog of a template of the embedded resources, built and not yet
// initialised; null, with the reason on stderr, when it cannot be built.
std::unique_ptr<Dialog> buildDialog(LPCSTR templateName, DLGPROC procedure) {
    using namespace tarvek::layer;
    const ResourceScript* resources = editorResources();
    if (!resources) return nullptr;
    const ResourceId id = ResourceId::fromTemplateName(templateName);
    const DialogTemplate* source = resources->findDialog(id);
    std::string problem;
    const MenuTemplate* menu = source && source->menu ? resources->findMenu(*source->menu) : nullptr;
    if (!source)
        problem = "no dialog template " + (id.name.empty() ? std::to_string(id.number) : id.name);
    else if (source->menu && !menu)
        problem = "the dialog's menu is not among the resources";
    std::unique_ptr<Dialog> dialog = problem.empty() ? Dialog::create(*source, menu, procedure, problem) : nullptr;
    if (!dialog) std::fprintf(stderr, "tarvek: cannot create the dialog: %s\n", problem.c_str());
    return dialog;
}

}  // namespace

namespace tarvek::layer {

Fl_Window* flWindowOf(HWND window) {
    Window* found = findWindow(window);
    return found ? &found->dialog().window() : nullptr;
}

}  // namespace tarvek::layer

// The dialog runs until EndDialog; a dialog ended while WM_INITDIALOG is
// handled is never shown. Windows' failure value -1 when the template
// cannot be built or no display can be opened.
INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND, DLGPROC dialogProc, LPARAM initParam) {
    std::unique_ptr<Dialog> dialog = buildDialog(templateName, dialogProc);
    if (!dialog) return -1;
    dialog->initialize(initParam);
    if (!dialog->ended()) {
        if (!tarvek::layer::openDisplay()) return -1;
        dialog->show();
        if (!tarvek::layer::runModalLoop([&] { return dialog->ended(); })) return -1;
    }
    return dialog->result();
}

HWND CreateDialogParamA(HINSTANCE, LPCSTR templateName, HWND, DLGPROC dialogProc, LPARAM initParam) {
    deleteRetiredDialogs();
    std::unique_ptr<Dialog> dialog = buildDialog(templateName, dialogProc);
    if (!dialog) return nullptr;
    Dialog& created = *dialog;
    modeless().open.push_back(std::move(dialog));
    created.initialize(initParam);
    if ((created.style() & tarvek::layer::WS_VISIBLE) && tarvek::layer::openDisplay()) created.show();
    return created.handle();
}

BOOL DestroyWindow(HWND window) {
    deleteRetiredDialogs();
    auto& open = modeless().open;
    const auto found = std::find_if(open.begin(), open.end(), [window](const auto& d) { return d->handle() == window; });
    if (window == nullptr || found == open.end()) return FALSE;
    std::unique_ptr<Dialog> dialog = std::move(*found);
    open.erase(found);
    if (dialog->busy()) {
        dialog->retire();
        modeless().retired.push_back(std::move(dialog));
    }
    return TRUE;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    Dialog* found = findDialog(dialog);
    if (!found) return FALSE;
    found->end(result);
    return TRUE;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return tarvek::layer::postMessage(window, message, wParam, lParam) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* target = findWindow(window);
    return target ? target->handleMessage(message, wParam, lParam) : 0;
}

HWND GetDlgItem(HWND dialog, int id) {
    Dialog* found = findDialog(dialog);
    Control* control = found ? found->control(id) : nullptr;
    return control ? control->handle() : nullptr;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(GetDlgItem(dialog, id), message, wParam, lParam);
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    if (!findWindow(window)) return FALSE;
    SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    return TRUE;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) { return SetWindowTextA(GetDlgItem(dialog, id), text); }

int GetWindowTextA(HWND window, LPSTR buffer, int size) {
    if (size <= 0) return 0;
    return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

// Returns whether the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable) {
    Window* target = findWindow(window);
    if (!target) return FALSE;
    Fl_Widget& widget = target->widget();
    const BOOL wasDisabled = widget.active() ? FALSE : TRUE;
    if (enable)
        widget.activate();
    else
        widget.deactivate();
    widget.redraw();
    return wasDisabled;
}

// A dialog only: it is shown on the screen, or left as it is without a
// display. Returns whether it was visible before.
BOOL ShowWindow(HWND window, int command) {
    Dialog* found = findDialog(window);
    if (!found) return FALSE;
    const BOOL wasVisible = found->shown() ? TRUE : FALSE;
    if (command == SW_SHOW && !found->shown() && tarvek::layer::openDisplay()) found->show();
    return wasVisible;
}

BOOL IsWindowVisible(HWND window) {
    Dialog* found = findDialog(window);
    return found && found->shown() ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
    Window* target = findWindow(window);
    return target && target->widget().active() ? TRUE : FALSE;
}

// Returns the window that had the focus before, or null when `window` is
// not a control that can take the focus now.
HWND SetFocus(HWND window) {
    const HWND previous = tarvek::layer::focusedWindow();
    if (window == nullptr) {
        tarvek::layer::noteFocus(nullptr);
        return previous;
    }
    Window* target = findWindow(window);
    auto* control = dynamic_cast<Control*>(target);
    if (!control || !control->dialog().focus(*control)) return nullptr;
    return previous;
}

HWND GetFocus() { return tarvek::layer::focusedWindow(); }
