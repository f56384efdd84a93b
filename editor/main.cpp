// The editor's entry point: one modal dialog, the program's only loop.
#include "editor_dialog.h"
#include "resource.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*showCommand*/) {
#ifdef _WIN32
    // The controls of version 6 that the manifest asks for (the Linux layer
    // draws its own).
    const INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
#endif
    // -1: the window could not be made or shown (on Linux: no display, said
    // on standard error); the program then fails instead of reporting success.
    const INT_PTR result = DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_EDITOR), nullptr, editorDialogProc, 0);
    return result == -1 ? 1 : 0;
}
