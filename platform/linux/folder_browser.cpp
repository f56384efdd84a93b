// folder_browser.cpp - the shell folder browser: SHBrowseForFolderA,
// SHGetPathFromIDListA and CoTaskMemFree for the item list it returns.
//
// The browser is our own FLTK window (folder_chooser.h) rather than the
// native chooser, which would hand the choice to a desktop portal or GTK
// when one is present: it looks and behaves the same everywhere, under Xvfb
// too. Its caption is the system's "Browse For Folder"; the lpszTitle of the
// call is the text above the folder list.
//
// The returned item list is our own struct holding the chosen host path. A
// choice that is no existing folder stands for an item outside the file
// system, for which SHGetPathFromIDListA fails as for a virtual folder.
#include "windows_api.h"

#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "folder_chooser.h"
#include "layer.h"
#include "test_hook.h"
#include "text_encoding.h"

// What SHBrowseForFolderA hands out.
struct ITEMIDLIST {
    bool inFileSystem = false;
    std::string path;  // the host path of a file-system folder
};

namespace {

using tarvek::layer::FolderAnswer;

// Item lists handed out and not yet released.
std::map<const ITEMIDLIST*, std::unique_ptr<ITEMIDLIST>>& liveItems() {
    static std::map<const ITEMIDLIST*, std::unique_ptr<ITEMIDLIST>> items;
    return items;
}

ITEMIDLIST* newItem(bool inFileSystem, std::string path) {
    auto item = std::make_unique<ITEMIDLIST>(ITEMIDLIST{inFileSystem, std::move(path)});
    ITEMIDLIST* handle = item.get();
    liveItems().emplace(handle, std::move(item));
    return handle;
}

const ITEMIDLIST* findItem(PCIDLIST_ABSOLUTE list) {
    auto found = liveItems().find(list);
    return found == liveItems().end() ? nullptr : found->second.get();
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The chooser's choice (absolute and normal); a virtual item when it is no
// folder any more (removed since it was chosen).
FolderAnswer answerForChoice(const std::string& chosen) {
    return isFolder(chosen) ? FolderAnswer::folder(chosen) : FolderAnswer::virtualFolder();
}

// Where the chooser opens: the user's home folder, as nothing is preselected.
const char* startFolder() {
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? home : "/";
}

// Shows the chooser and waits for the user's answer; without a display
// nothing can be chosen, which counts as a cancel.
FolderAnswer runFolderChooser(HWND owner, const char* prompt) {
    using tarvek::layer::FolderChooserWindow;
    if (!tarvek::layer::openDisplay()) return FolderAnswer::cancel();
    FolderChooserWindow window(tarvek::layer::utf8FromCp1252(prompt ? prompt : ""), startFolder());
    const bool answered = tarvek::layer::runModalWindow(
        window, owner, [&] { return window.outcome() != FolderChooserWindow::Outcome::Pending; });
    if (!answered || window.outcome() != FolderChooserWindow::Outcome::Chosen)
        return FolderAnswer::cancel();
    return answerForChoice(window.choice());
}

// The display name of a folder for pszDisplayName: its last part.
void copyDisplayName(const std::string& path, LPSTR displayName) {
    std::string name = std::filesystem::path(path).filename().string();
    if (name.empty()) name = path;
    std::size_t length = std::min<std::size_t>(name.size(), MAX_PATH - 1);
    std::memcpy(displayName, name.data(), length);
    displayName[length] = '\0';
}

}  // namespace

namespace tarvek::layer {

int unreleasedFolderItems() { return static_cast<int>(liveItems().size()); }

}  // namespace tarvek::layer

PIDLIST_ABSOLUTE SHBrowseForFolderA(LPBROWSEINFOA info) {
    if (!info) return nullptr;
    const tarvek::layer::ShownFolderBrowser shown{info->hwndOwner,
                                                  info->lpszTitle ? info->lpszTitle : "",
                                                  info->ulFlags};
    FolderAnswer answer;
    if (!tarvek::layer::testHookAnswerFolderBrowser(shown, answer))
        answer = runFolderChooser(info->hwndOwner, info->lpszTitle);

    switch (answer.kind) {
        case FolderAnswer::Kind::Cancel:
            return nullptr;
        case FolderAnswer::Kind::VirtualFolder:
            if (info->pszDisplayName) info->pszDisplayName[0] = '\0';
            return newItem(false, {});
        case FolderAnswer::Kind::Folder:
            if (info->pszDisplayName) copyDisplayName(answer.path, info->pszDisplayName);
            return newItem(true, answer.path);
    }
    return nullptr;
}

BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE list, LPSTR path) {
    if (!path) return FALSE;
    path[0] = '\0';
    const ITEMIDLIST* item = findItem(list);
    // The caller's buffer holds MAX_PATH bytes; a longer path is refused
    // rather than cut.
    if (!item || !item->inFileSystem || item->path.size() >= MAX_PATH) return FALSE;
    std::memcpy(path, item->path.c_str(), item->path.size() + 1);
    return TRUE;
}

void CoTaskMemFree(LPVOID memory) {
    if (!memory) return;
    // Only item lists come from the task allocator in this layer.
    [[maybe_unused]] auto released = liveItems().erase(static_cast<const ITEMIDLIST*>(memory));
    assert(released == 1 && "CoTaskMemFree: not an item list from SHBrowseForFolderA, or freed twice");
}
