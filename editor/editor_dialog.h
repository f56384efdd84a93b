// editor_dialog.h - the editor window's dialog procedure.
#pragma once

#include "windows_api.h"

// The procedure of the EditorDialog (template IDD_EDITOR). Start-up and the
// filling of the controls run on WM_INITDIALOG; afterwards it carries out
// the choice of a vehicle, the IS_BOAT click, Save, Exit, Set Corvale
// Directory and the closing of the window. Returns 0 for every message.
INT_PTR CALLBACK editorDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Fills the lists, binds the extra panel, shows the alphabetically first
// vehicle and gives the vehicle list the keyboard focus.
void setUpControls();
