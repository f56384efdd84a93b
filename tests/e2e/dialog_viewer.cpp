// dialog_viewer.cpp - opens dialog template IDD_EDITOR through the layer
// with a dialog procedure that only reports, to look at the window and to
// drive it from scripts/test-e2e-layer.sh. It is not the editor: no control
// is filled and no command does anything.
//
// Command line: "--disable ID" (repeatable) disables a control at start;
// "--fill N" fills the vehicle list with N made-up identifiers (and the
// drive type list with its three entries), selects the first and gives the
// list the focus.
// Prints on stdout, one line each: "command <id> <code>" for every
// WM_COMMAND, for a list's command followed by "selection <id> <index>
// <text>" (index -1: none); on WM_CLOSE "close", then "text <id> <text>" for the edits and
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

// "--fill N": identifiers that start with letters, digits and an
// underscore, added in an order that is not the sorted one.
void fillNamed(HWND dialog, const char* commandLine) {
    const char* at = std::strstr(commandLine, "--fill ");
    if (!at) return;
    const int count = std::atoi(at + 7);
    for (int i = 0; i < count; ++i) {
        const int n = static_cast<int>((static_cast<long long>(i) * 7919) % count);
        char name[16];
        std::snprintf(name, sizeof name, "%c%c%05d", "ABCDEFGHIJKLMNOPQRSTUVWXYZ_9"[n % 28], 'A' + n / 28 % 26, n);
        SendDlgItemMessageA(dialog, IDC_VEHICLE_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    for (const char* entry : {"FWD", "RWD", "4WD"})
        SendDlgItemMessageA(dialog, IDC_DRIVE_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    SendDlgItemMessageA(dialog, IDC_VEHICLE_LIST, CB_SETCURSEL, 0, 0);
    SetFocus(GetDlgItem(dialog, IDC_VEHICLE_LIST));
}

void reportSelection(HWND dialog, int id) {
    const LRESULT index = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    char text[64] = "";
    if (index != CB_ERR) SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    std::printf("selection %d %ld %s\n", id, static_cast<long>(index == CB_ERR ? -1 : index), text);
}

const char* commandLine = "";

INT_PTR CALLBACK viewerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        disableNamed(dialog, commandLine);
        fillNamed(dialog, commandLine);
        return TRUE;  // the first tab stop gets the focus
    case WM_COMMAND:
        std::printf("command %d %d\n", LOWORD(wParam), HIWORD(wParam));
        if (LOWORD(wParam) == IDC_VEHICLE_LIST || LOWORD(wParam) == IDC_DRIVE_TYPE) reportSelection(dialog, LOWORD(wParam));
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
