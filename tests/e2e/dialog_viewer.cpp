// dialog_viewer.cpp - opens dialog template IDD_EDITOR through the layer
// with a dialog procedure that only reports, to look at the window and to
// drive it from scripts/test-e2e-layer.sh. It is not the editor: no control
// is filled and no command does anything.
//
// Command line: "--disable ID" (repeatable) disables a control at start.
// Prints on stdout, one line each: "command <id> <code>" for every
// WM_COMMAND; on WM_CLOSE "close", then "text <id> <text>" for the edits and
// "check <id> <0|1>" for the check boxes the script looks at, then ends the
// dialog; finally "result <n>".
#include "windows_api.h"

#include "resource.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void report(HWND dialog) {
    for (int id : {IDC_MASS, IDC_PERCENT_SUBMERGED, IDC_SEAT_OFFSET_DISTANCE, IDC_DIMENSION_X, IDC_EXTRA_EDIT_1}) {
        char text[64] = "";
        GetWindowTextA(GetDlgItem(dialog, id), text, sizeof text);
        std::printf("text %d %s\n", id, text);
    }
    for (int id : {IDC_ABS, IDC_FLAG_SIT_IN_BOAT})
        std::printf("check %d %d\n", id, static_cast<int>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0)));
}

// Disables every control named by "--disable ID" in the command line.
void disableNamed(HWND dialog, const char* commandLine) {
    for (const char* at = std::strstr(commandLine, "--disable "); at; at = std::strstr(at + 1, "--disable "))
        EnableWindow(GetDlgItem(dialog, std::atoi(at + 10)), FALSE);
}

const char* commandLine = "";

INT_PTR CALLBACK viewerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        disableNamed(dialog, commandLine);
        return TRUE;  // the first tab stop gets the focus
    case WM_COMMAND:
        std::printf("command %d %d\n", LOWORD(wParam), HIWORD(wParam));
        break;
    case WM_CLOSE:
        std::printf("close\n");
        report(dialog);
        EndDialog(dialog, 0);
        break;
    default:
        break;
    }
    std::fflush(stdout);
    return FALSE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR line, int) {
    commandLine = line;
    const INT_PTR result = DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_EDITOR), nullptr, viewerProc, 0);
    std::printf("result %ld\n", static_cast<long>(result));
    return result == -1 ? 1 : 0;
}
