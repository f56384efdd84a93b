#include "editor_dialog.h"

#include "file_warnings.h"
#include "game_directory.h"
#include "handling_save.h"
#include "record_view.h"
#include "resource.h"
#include "startup.h"

namespace {

// The edit and label of each extra panel slot, slot 1 first.
struct SlotControls {
    int edit;
    int label;
};
constexpr SlotControls kPanelSlots[kExtraValueCount] = {
    {IDC_EXTRA_EDIT_1, IDC_EXTRA_LABEL_1},   {IDC_EXTRA_EDIT_2, IDC_EXTRA_LABEL_2},
    {IDC_EXTRA_EDIT_3, IDC_EXTRA_LABEL_3},   {IDC_EXTRA_EDIT_4, IDC_EXTRA_LABEL_4},
    {IDC_EXTRA_EDIT_5, IDC_EXTRA_LABEL_5},   {IDC_EXTRA_EDIT_6, IDC_EXTRA_LABEL_6},
    {IDC_EXTRA_EDIT_7, IDC_EXTRA_LABEL_7},   {IDC_EXTRA_EDIT_8, IDC_EXTRA_LABEL_8},
    {IDC_EXTRA_EDIT_9, IDC_EXTRA_LABEL_9},   {IDC_EXTRA_EDIT_10, IDC_EXTRA_LABEL_10},
    {IDC_EXTRA_EDIT_11, IDC_EXTRA_LABEL_11}, {IDC_EXTRA_EDIT_12, IDC_EXTRA_LABEL_12},
    {IDC_EXTRA_EDIT_13, IDC_EXTRA_LABEL_13}, {IDC_EXTRA_EDIT_14, IDC_EXTRA_LABEL_14},
    {IDC_EXTRA_EDIT_15, IDC_EXTRA_LABEL_15}, {IDC_EXTRA_EDIT_16, IDC_EXTRA_LABEL_16},
    {IDC_EXTRA_EDIT_17, IDC_EXTRA_LABEL_17}, {IDC_EXTRA_EDIT_18, IDC_EXTRA_LABEL_18},
};

HWND dialog() { return editorView().dialog; }

LRESULT sendTo(int control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendDlgItemMessageA(dialog(), control, message, wParam, lParam);
}

void addEntry(int list, const char* text) {
    sendTo(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// The record of the vehicle list's selected entry: the first in file order
// with its identifier, or nullptr with no selection.
HandlingRecord* selectedVehicle() {
    const LRESULT index = sendTo(IDC_VEHICLE_LIST, CB_GETCURSEL);
    if (index == CB_ERR) return nullptr;
    // The list holds identifiers of at most 14 characters; the buffer is
    // sized from the entry's own length all the same.
    const LRESULT length = sendTo(IDC_VEHICLE_LIST, CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
    if (length < 0 || length >= kIdentifierSize) return nullptr;
    char identifier[kIdentifierSize] = {};
    sendTo(IDC_VEHICLE_LIST, CB_GETLBTEXT, static_cast<WPARAM>(index),
           reinterpret_cast<LPARAM>(identifier));
    return findRecord(session().handlingSet, identifier);
}

void chooseVehicle() {
    commitRecord();
    if (HandlingRecord* record = selectedVehicle()) {
        editorView().CurrentRecord = record;
        showRecord();
    }
}

void toggleBoat() {
    commitRecord();
    showRecord();
}

void save() {
    commitRecord();
    // No: nothing written, the edits and the form stay as they are.
    if (!confirmTypedValues(dialog()) || !confirmSave(dialog())) return;
    FileStamp written;
    if (writeHandlingFile(session().handlingSet, session().HandlingPath, dialog(), written)) {
        noteSaved(written);
        // Texts saved as read now show what the file holds.
        if (!editorView().typedNotReadWhole.empty()) showRecord();
        editorView().typedNotReadWhole.clear();
    }
}

void setDirectory() {
    char directory[kPathBufferSize] = {};
    if (!chooseGameDirectory(directory)) return;
    if (!holdsDataFolder(directory)) {
        MessageBoxA(dialog(), noDataFolderText(directory).c_str(), "Warning", MB_OK | MB_ICONWARNING);
        return;
    }
    MessageBoxA(dialog(), "Restart Tarvek for new setting to take effect", "Info", MB_OK);
}

// The program's icon on the window's caption (small) and in the task bar and
// Alt+Tab (big), each at the size the display asks for.
void showProgramIcon(HWND window) {
    const HINSTANCE program = GetModuleHandleA(nullptr);
    const struct {
        WPARAM which;
        int width, height;
    } icons[] = {{ICON_SMALL, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)},
                 {ICON_BIG, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)}};
    for (const auto& icon : icons) {
        const HANDLE image = LoadImageA(program, MAKEINTRESOURCEA(IDI_TARVEK), IMAGE_ICON, icon.width,
                                        icon.height, LR_DEFAULTCOLOR | LR_SHARED);
        if (image) SendMessageA(window, WM_SETICON, icon.which, reinterpret_cast<LPARAM>(image));
    }
}

void onInitDialog(HWND window) {
    editorView() = EditorView{};
    editorView().dialog = window;
    showProgramIcon(window);
    if (!prepareHandlingFiles(window)) return;
    setUpControls();
    // Said once the window is on screen: the modal loop delivers it after
    // the dialog manager has shown the window.
    if (!startupWarningText(session()).empty()) PostMessageA(window, kShowStartupWarning, 0, 0);
}

void onCommand(WORD id, WORD notification) {
    switch (id) {
    case IDC_VEHICLE_LIST:
        if (notification == CBN_SELCHANGE) chooseVehicle();
        break;
    case IDC_FLAG_IS_BOAT: toggleBoat(); break;
    case IDM_SAVE: save(); break;
    case IDM_EXIT: PostMessageA(dialog(), WM_CLOSE, 0, 0); break;
    case IDM_SET_DIRECTORY: setDirectory(); break;
    default: break;  // IDOK, IDCANCEL, the edits, the other boxes and lists
    }
}

}  // namespace

void setUpControls() {
    for (int slot = 1; slot <= kExtraValueCount; ++slot)
        bindExtraSlot(slot, kPanelSlots[slot - 1].edit, kPanelSlots[slot - 1].label);

    sendTo(IDC_VEHICLE_LIST, CB_RESETCONTENT);
    for (const HandlingRecord& record : session().handlingSet.records)
        addEntry(IDC_VEHICLE_LIST, record.identifier);
    fillValueLists();

    sendTo(IDC_VEHICLE_LIST, CB_SETCURSEL, 0);
    editorView().CurrentRecord = selectedVehicle();
    showRecord();
    SetFocus(GetDlgItem(dialog(), IDC_VEHICLE_LIST));
}

INT_PTR CALLBACK editorDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
    case WM_INITDIALOG: onInitDialog(window); break;
    case WM_COMMAND: onCommand(LOWORD(wParam), HIWORD(wParam)); break;
    case WM_CLOSE: EndDialog(window, 0); break;
    case kShowStartupWarning: showStartupWarning(window); break;
    default: break;
    }
    return FALSE;
}
