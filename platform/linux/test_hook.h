// test_hook.h - lets tests answer the layer's message boxes and folder
// browser without a display, and records what they showed.
//
// Not part of the Win32 subset: tests include this header, and the layer
// uses the two answer functions at its end. While the hook is installed,
// MessageBoxA and SHBrowseForFolderA open no window; they record their
// arguments and answer at once: a message box with the next scripted answer,
// or else with its default button (IDOK; for a Yes/No box IDYES, or IDNO
// with MB_DEFBUTTON2, as Enter would), the browser with the next scripted
// answer, or a cancel when none is left. Without the hook they show real
// FLTK windows.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "windows_api.h"

namespace tarvek::layer {

// One MessageBoxA call, its texts as shown, in the program's Windows-1252
// (a null caption shows as "Error", as on Windows).
struct ShownMessageBox {
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT type = 0;
};

// One SHBrowseForFolderA call.
struct ShownFolderBrowser {
    HWND owner = nullptr;
    std::string title;  // lpszTitle, "" when it was null
    UINT flags = 0;
};

// What the next folder browser call answers.
struct FolderAnswer {
    enum class Kind {
        Cancel,         // the user closed the browser without a choice
        Folder,         // the user chose the folder at `path`
        VirtualFolder,  // the user chose an item outside the file system
    };
    Kind kind = Kind::Cancel;
    std::string path;  // for Folder: a host path, as the real browser gives it

    static FolderAnswer cancel() { return {}; }
    static FolderAnswer folder(std::string path) { return {Kind::Folder, std::move(path)}; }
    static FolderAnswer virtualFolder() { return {Kind::VirtualFolder, {}}; }
};

// What was shown since the hook was installed or last reset, in call order.
struct TestHookRecord {
    std::vector<ShownMessageBox> messageBoxes;
    std::vector<ShownFolderBrowser> folderBrowsers;
};

// Installs the hook with an empty record and no scripted answers.
void installTestHook();
// Removes the hook: the calls show real windows again.
void removeTestHook();
bool testHookInstalled();

// Clears the record and the scripted answers; the hook stays as it is.
void resetTestHook();

// Queues the answer of the next folder browser call not yet answered.
void scriptFolderAnswer(FolderAnswer answer);

// Queues the answer (IDOK, IDYES, IDNO, ...) of the next message box not yet
// answered.
void scriptMessageBoxAnswer(int answer);
// The same, computed when that box shows: what `answer` does first happens
// while the box is up, as when the user switches to another program.
void scriptMessageBoxAnswer(std::function<int()> answer);

// Message box answers queued and not yet used.
std::size_t unusedMessageBoxAnswers();

const TestHookRecord& testHookRecord();

// Item lists returned by SHBrowseForFolderA and not yet released with
// CoTaskMemFree; a test checks that the caller released what it got.
int unreleasedFolderItems();

// Installs the hook for one scope and removes it at the end.
class ScopedTestHook {
public:
    ScopedTestHook() { installTestHook(); }
    ScopedTestHook(const ScopedTestHook&) = delete;
    ScopedTestHook& operator=(const ScopedTestHook&) = delete;
    ~ScopedTestHook() { removeTestHook(); }
};

// For the layer: each records its call and returns the answer when the hook
// is installed, and returns false (and leaves `answer` alone) otherwise.
bool testHookAnswerMessageBox(const ShownMessageBox& shown, int& answer);
bool testHookAnswerFolderBrowser(const ShownFolderBrowser& shown, FolderAnswer& answer);

}  // namespace tarvek::layer
