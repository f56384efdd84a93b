// The editor's entry point: one modal dialog, the program's only loop.
#include "editor_dialog.h"
#include "resource.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*showCommand*/) {
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_EDITOR), nullptr, editorDialogProc, 0);
    return 0;
}
