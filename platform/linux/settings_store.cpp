// settings_store.cpp - the per-user settings store that stands in for the
// registry (RegCreateKeyExA, RegSetValueExA, RegOpenKeyExA, RegQueryValueExA,
// RegCloseKey).
//
// Layout under ${XDG_CONFIG_HOME:-$HOME/.config}/tarvek/registry/:
//   HKEY_CURRENT_USER/                 the hive
//   HKEY_CURRENT_USER/Software/Tarvek/ the key "Software\Tarvek"
//   .../Tarvek/CorvaleDir              a value: exactly its data bytes
//   .../Tarvek/CorvaleDir.type         its type as text ("REG_BINARY\n")
// A value without a .type file reads as REG_BINARY, so a value written by
// hand is just its bytes. Every write goes through the atomic file
// (atomic_file.h), so a reader sees the old value or the new one, never a
// mixture.
//
// Limits of this stand-in, all refused with ERROR_INVALID_PARAMETER: the
// unnamed (default) value, value names ending in ".type", and names that
// could leave the key's folder (".", "..", '/', empty parts of a key path).
// A subkey and a value of the same name cannot both exist in one key (one
// folder entry each); the second is refused with ERROR_ACCESS_DENIED.
//
// [SECTION] Handles
// [SECTION] Names and folders
// [SECTION] Files
// [SECTION] Value types
// [SECTION] The registry calls
#include "windows_api.h"

#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

// An open key: the folder that holds its values and subkeys, and the rights
// it was opened with.
struct HKEY__ {
    fs::path folder;
    REGSAM access = 0;
};

namespace {

// Access rights checked by this store.
constexpr REGSAM kQueryValueRight = 0x0001;
constexpr REGSAM kSetValueRight = 0x0002;
constexpr REGSAM kFullAccess = KEY_ALL_ACCESS;

constexpr std::string_view kTypeSuffix = ".type";
constexpr mode_t kFolderMode = 0700;  // settings are the user's own

// ---------------------------------------------------------------------------
// [SECTION] Handles
// ---------------------------------------------------------------------------

// Every key handed out and not yet closed, so a stale or foreign handle is
// refused instead of being followed.
std::map<HKEY, std::unique_ptr<HKEY__>>& openKeys() {
    static std::map<HKEY, std::unique_ptr<HKEY__>> keys;
    return keys;
}

HKEY newKeyHandle(fs::path folder, REGSAM access) {
    auto key = std::make_unique<HKEY__>(HKEY__{std::move(folder), access});
    HKEY handle = key.get();
    openKeys().emplace(handle, std::move(key));
    return handle;
}

// The folder of the store's root: ${XDG_CONFIG_HOME:-$HOME/.config}/tarvek/
// registry. A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask.
std::optional<fs::path> storeRoot() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return fs::path(config) / "tarvek" / "registry";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return fs::path(home) / ".config" / "tarvek" / "registry";
    return std::nullopt;
}

// The key behind a handle: a predefined hive or a key opened here.
const HKEY__* findKey(HKEY key, HKEY__& hive) {
    if (key == HKEY_CURRENT_USER) {
        auto root = storeRoot();
        if (!root) return nullptr;
        hive = HKEY__{*root / "HKEY_CURRENT_USER", kFullAccess};
        return &hive;
    }
    auto found = openKeys().find(key);
    return found == openKeys().end() ? nullptr : found->second.get();
}

// ---------------------------------------------------------------------------
// [SECTION] Names and folders
// ---------------------------------------------------------------------------

// A single key or value name that names an entry inside its folder and
// nothing else.
bool isSafeName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos;
}

bool isSafeValueName(std::string_view name) {
    return isSafeName(name) && !name.ends_with(kTypeSuffix);
}

// The parts of a key path such as "Software\Tarvek"; an empty path is the
// key itself. nullopt for a path with an unsafe or empty part.
std::optional<std::vector<std::string>> splitKeyPath(std::string_view path) {
    std::vector<std::string> parts;
    if (path.empty()) return parts;
    for (;;) {
        auto end = path.find('\\');
        auto part = path.substr(0, end);
        if (!isSafeName(part)) return std::nullopt;
        parts.emplace_back(part);
        if (end == std::string_view::npos) return parts;
        path.remove_prefix(end + 1);
    }
}

LONG errorFromErrno(int error) {
    return error == ENOENT || error == ENOTDIR ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
}

bool isFolder(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates `path` as a folder unless it is one; `created` tells which.
LONG makeFolder(const fs::path& path, bool& created) {
    created = ::mkdir(path.c_str(), kFolderMode) == 0;
    if (created || (errno == EEXIST && isFolder(path))) return ERROR_SUCCESS;
    return errno == EEXIST ? ERROR_ACCESS_DENIED : errorFromErrno(errno);
}

// Creates every missing folder from the filesystem root down to `path`;
// `created` tells whether the last one was new.
LONG makeFolders(const fs::path& path, bool& created) {
    fs::path walked;
    created = false;
    for (const auto& part : path) {
        walked /= part;
        if (walked == walked.root_path()) continue;
        if (LONG result = makeFolder(walked, created); result != ERROR_SUCCESS) return result;
    }
    return ERROR_SUCCESS;
}

// ---------------------------------------------------------------------------
// [SECTION] Files
// ---------------------------------------------------------------------------

// Reads a whole file. An errno value on failure, 0 on success; a folder
// reads as missing (a subkey is not a value).
int readWholeFile(const fs::path& path, std::string& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    bytes.clear();
    std::array<char, 4096> chunk{};
    for (;;) {
        ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            int error = got < 0 ? (errno == EISDIR ? ENOENT : errno) : 0;
            ::close(fd);
            return error;
        }
        bytes.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

fs::path typeFileOf(const fs::path& valueFile) {
    fs::path typeFile = valueFile;
    typeFile += kTypeSuffix;
    return typeFile;
}

// ---------------------------------------------------------------------------
// [SECTION] Value types
// ---------------------------------------------------------------------------

constexpr std::array<std::pair<DWORD, std::string_view>, 5> kTypeNames{{
    {REG_NONE, "REG_NONE"},
    {REG_SZ, "REG_SZ"},
    {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
    {REG_BINARY, "REG_BINARY"},
    {REG_DWORD, "REG_DWORD"},
}};

// The text of a .type file: the type's name, or its number for a type
// without one here, and a line end.
std::string typeText(DWORD type) {
    for (const auto& [number, name] : kTypeNames)
        if (number == type) return std::string(name) + "\n";
    return std::to_string(type) + "\n";
}

// The type a .type file names; REG_NONE for a text that names none.
DWORD typeFromText(std::string_view text) {
    while (!text.empty() && std::strchr(" \t\r\n", text.back())) text.remove_suffix(1);
    for (const auto& [number, name] : kTypeNames)
        if (name == text) return number;
    DWORD number = REG_NONE;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() ? number : REG_NONE;
}

// The type stored beside a value; REG_BINARY when there is no .type file.
DWORD storedType(const fs::path& valueFile) {
    std::string text;
    int error = readWholeFile(typeFileOf(valueFile), text);
    return error == 0 ? typeFromText(text) : REG_BINARY;
}

// Opens or creates the key `subKey` below `parent`.
LONG openKey(HKEY parent, LPCSTR subKey, REGSAM access, bool create, PHKEY result,
             bool* created) {
    if (!result || !subKey) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    HKEY__ hive;
    const HKEY__* base = findKey(parent, hive);
    if (!base) return ERROR_INVALID_HANDLE;
    auto parts = splitKeyPath(subKey);
    if (!parts) return ERROR_INVALID_PARAMETER;
    fs::path folder = base->folder;
    for (const auto& part : *parts) folder /= part;
    bool isNew = false;
    if (create) {
        if (LONG made = makeFolders(folder, isNew); made != ERROR_SUCCESS) return made;
    } else if (!isFolder(folder)) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (created) *created = isNew;
    *result = newKeyHandle(std::move(folder), access);
    return ERROR_SUCCESS;
}

// Writes a value's file and its type file, each atomically. The type goes
// first, so a reader that sees the new bytes sees their type; when the bytes
// can't be written, the old type is put back.
LONG storeValue(const fs::path& valueFile, std::string_view bytes, DWORD type) {
    const fs::path typeFile = typeFileOf(valueFile);
    SaveOptions privateFile;
    privateFile.mode = 0600;
    std::string oldType;
    const bool hadType = readWholeFile(typeFile, oldType) == 0;
    if (!saveFileSafely(typeFile.string(), typeText(type), privateFile).ok()) return ERROR_ACCESS_DENIED;
    if (saveFileSafely(valueFile.string(), bytes, privateFile).ok()) return ERROR_SUCCESS;
    if (hadType) {
        saveFileSafely(typeFile.string(), oldType, privateFile);
    } else {
        ::unlink(typeFile.c_str());
    }
    return ERROR_ACCESS_DENIED;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] The registry calls
// ---------------------------------------------------------------------------

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR /*keyClass*/,
                     DWORD /*options*/, REGSAM access, const SECURITY_ATTRIBUTES* /*security*/,
                     PHKEY result, LPDWORD disposition) {
    if (reserved != 0) return ERROR_INVALID_PARAMETER;
    bool created = false;
    LONG status = openKey(key, subKey, access, true, result, &created);
    if (status == ERROR_SUCCESS && disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return status;
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD /*options*/, REGSAM access, PHKEY result) {
    return openKey(key, subKey ? subKey : "", access, false, result, nullptr);
}

LONG RegCloseKey(HKEY key) {
    if (key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
    return openKeys().erase(key) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size) {
    HKEY__ hive;
    const HKEY__* target = findKey(key, hive);
    if (!target) return ERROR_INVALID_HANDLE;
    if (!(target->access & kSetValueRight)) return ERROR_ACCESS_DENIED;
    if (reserved != 0 || !valueName || !isSafeValueName(valueName) || (!data && size != 0))
        return ERROR_INVALID_PARAMETER;
    if (!isFolder(target->folder)) return ERROR_FILE_NOT_FOUND;  // key deleted meanwhile
    fs::path valueFile = target->folder / valueName;
    if (isFolder(valueFile)) return ERROR_ACCESS_DENIED;  // a subkey has this name

    std::string_view bytes(reinterpret_cast<const char*>(data), data ? size : 0);
    return storeValue(valueFile, bytes, type);
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size) {
    HKEY__ hive;
    const HKEY__* source = findKey(key, hive);
    if (!source) return ERROR_INVALID_HANDLE;
    if (!(source->access & kQueryValueRight)) return ERROR_ACCESS_DENIED;
    if (reserved || (data && !size) || !valueName || !isSafeValueName(valueName))
        return ERROR_INVALID_PARAMETER;

    fs::path valueFile = source->folder / valueName;
    std::string bytes;
    if (int error = readWholeFile(valueFile, bytes); error != 0) return errorFromErrno(error);
    if (type) *type = storedType(valueFile);

    // Without a buffer the caller asks only for the size.
    const auto needed = static_cast<DWORD>(bytes.size());
    const DWORD capacity = size ? *size : 0;
    if (size) *size = needed;
    if (!data) return ERROR_SUCCESS;
    if (capacity < needed) return ERROR_MORE_DATA;
    std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}
