#include "game_directory.h"

#include <cstring>

namespace {

constexpr const char* kEditorKey = "Software\\Tarvek";
constexpr const char* kBrowserTitle = "Locate Corvale Directory";

}  // namespace

bool storeGameDirectory(const char* valueName, const void* bytes, DWORD byteCount) {
    HKEY key = nullptr;
    DWORD disposition = 0;  // whether the key was new does not matter
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kEditorKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, &disposition) != ERROR_SUCCESS)
        return false;
    const LONG written = RegSetValueExA(key, valueName, 0, REG_BINARY,
                                        static_cast<const BYTE*>(bytes), byteCount);
    RegCloseKey(key);
    return written == ERROR_SUCCESS;
}

bool loadGameDirectory(const char* valueName, void* buffer, DWORD& byteCount) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kEditorKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // The type is not looked at: a string value entered by hand works too.
    DWORD type = REG_NONE;
    const LONG read = RegQueryValueExA(key, valueName, nullptr, &type,
                                       static_cast<BYTE*>(buffer), &byteCount);
    RegCloseKey(key);
    return read == ERROR_SUCCESS;
}

bool browseForGameDirectory(char (&directory)[kPathBufferSize]) {
    BROWSEINFOA browse{};  // no owner, no root, no display name, flags 0, no callback
    browse.lpszTitle = kBrowserTitle;
    auto chosen = SHBrowseForFolderA(&browse);
    if (chosen == nullptr) return false;

    // A virtual folder (the printers, say) has no path and counts as cancelled.
    char path[MAX_PATH] = {};
    char joined[kPathBufferSize] = {};
    const bool found = SHGetPathFromIDListA(chosen, path) != FALSE &&
                       joinPath(joined, sizeof joined, {path, "\\"});
    // The shell allocates the list with its task allocator and leaves it to us.
    CoTaskMemFree(chosen);
    if (!found) return false;
    std::memcpy(directory, joined, sizeof joined);
    return true;
}

bool chooseGameDirectory(char (&directory)[kPathBufferSize]) {
    if (!browseForGameDirectory(directory)) return false;
    // Not remembered: the choice still holds for this run, and the next
    // start asks again.
    storeGameDirectory(kGameDirectoryValueName, directory, sizeof directory);
    return true;
}

bool loadRememberedGameDirectory(char (&directory)[kPathBufferSize]) {
    DWORD byteCount = sizeof directory;
    if (!loadGameDirectory(kGameDirectoryValueName, directory, byteCount)) return false;
    // Only bytes the query wrote count; a value written by hand may lack the NUL.
    if (std::memchr(directory, '\0', byteCount) != nullptr) return true;
    if (byteCount >= sizeof directory) return false;
    directory[byteCount] = '\0';
    return true;
}
