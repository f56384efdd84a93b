// The per-user settings store behind the registry calls: layout on disk,
// documented results, and names that must not leave the store.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "windows_api.h"

namespace {

namespace fs = std::filesystem;

// Each part between backslashes becomes one folder below HKEY_CURRENT_USER in the store, so this
// constant and keyFolder() have to name the same place.
constexpr const char* kEditorKey = "Software\\Tarvek";

// Every test gets its own empty configuration folder.
class SettingsStore : public ::testing::Test {
protected:
    // Must stay declared before `xdg`, whose initializer reads config.path(). Destruction runs the
    // other way round: the variable is restored first, then the folder is removed.
    ScratchFolder config;
    ScopedEnvironment xdg{"XDG_CONFIG_HOME", config.path().string()};

    fs::path storeFolder() const { return config.path() / "tarvek" / "registry"; }
    // Spelled out part by part rather than derived from kEditorKey, so the tests check the layout
    // on disk independently of the key path. Change both together.
    fs::path keyFolder() const { return storeFolder() / "HKEY_CURRENT_USER" / "Software" / "Tarvek"; }

    // Returns an open key that the caller closes. The check is an EXPECT because gtest's ASSERT
    // macros return without a value and would not compile in a function that returns one.
    HKEY createKey(const char* path = kEditorKey, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, disposition),
                  ERROR_SUCCESS);
        return key;
    }

    // Stores exactly bytes.size() bytes and adds no terminator, so a REG_SZ value needs its zero
    // in `bytes`. A failed ASSERT leaves only this helper; the calling test carries on.
    void setValue(const char* name, DWORD type, const std::string& bytes) {
        HKEY key = createKey();
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }

    // The outcome of one query. `type` starts at 0xDEAD, so a test can tell a type the call
    // reported from one it never touched.
    struct Query {
        LONG status = -1;
        DWORD type = 0xDEAD;
        DWORD size = 0;
        std::string bytes;
    };

    // Opens the editor's key for reading and queries `name` into a buffer of
    // `capacity` bytes (no buffer at all when `withBuffer` is false).
    Query query(const char* name, DWORD capacity, bool withBuffer = true) {
        Query result;
        HKEY key = nullptr;
        result.status = RegOpenKeyExA(HKEY_CURRENT_USER, kEditorKey, 0, KEY_READ, &key);
        if (result.status != ERROR_SUCCESS) return result;
        // Filled with 0xAA so that bytes counted in the size but never written show up as a
        // mismatch instead of passing for zeros.
        std::vector<BYTE> buffer(capacity, 0xAA);
        // The size goes in as the buffer's capacity and comes back as the value's length, so it
        // has to be set right before the call.
        result.size = capacity;
        result.status = RegQueryValueExA(key, name, nullptr, &result.type,
                                         withBuffer ? buffer.data() : nullptr, &result.size);
        // On ERROR_MORE_DATA the size is the length needed, not the length delivered: a 10-byte
        // value asked for with capacity 4 reports 10, and copying that many would read past the
        // buffer.
        if (result.status == ERROR_SUCCESS && withBuffer)
            result.bytes.assign(reinterpret_cast<const char*>(buffer.data()), result.size);
        RegCloseKey(key);
        return result;
    }
};

// Pads with zeros to a fixed 512 bytes: the 25 characters of "/home/user/games/corvale/" are
// followed by 487 zeros. A directory longer than 512 would be cut.
std::string directoryValue(const std::string& directory) {
    std::string bytes = directory;
    bytes.resize(512, '\0');
    return bytes;
}

TEST_F(SettingsStore, StoresEachValueAsItsBytesWithATypeFileBeside) {
    DWORD disposition = 0;
    HKEY key = createKey(kEditorKey, &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    const std::string bytes = directoryValue("/home/user/games/corvale/");
    ASSERT_EQ(RegSetValueExA(key, "CorvaleDir", 0, REG_BINARY,
                             reinterpret_cast<const BYTE*>(bytes.data()), 512),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    EXPECT_EQ(readBytes(keyFolder() / "CorvaleDir"), bytes);
    EXPECT_EQ(readBytes(keyFolder() / "CorvaleDir.type"), "REG_BINARY\n");
    // Written through a temporary file, and nothing of it is left.
    EXPECT_EQ(treeOf(keyFolder()), (std::set<std::string>{"CorvaleDir", "CorvaleDir.type"}));

    Query read = query("CorvaleDir", 512);
    EXPECT_EQ(read.status, ERROR_SUCCESS);
    EXPECT_EQ(read.type, REG_BINARY);
    EXPECT_EQ(read.size, 512u);
    EXPECT_EQ(read.bytes, bytes);
}

// The first handle is closed before the second call, so the key is found again without any handle
// to it being open.
TEST_F(SettingsStore, CreatingAnExistingKeyOpensIt) {
    RegCloseKey(createKey());
    DWORD disposition = 0;
    HKEY key = createKey(kEditorKey, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);
}

TEST_F(SettingsStore, RewritingAValueReplacesItWhole) {
    setValue("CorvaleDir", REG_BINARY, std::string(512, 'x'));
    // Nine characters and the literal's terminating zero make 10 bytes; without the explicit
    // length the string would end before the zero. Being shorter than the 512 bytes it replaces,
    // it would expose any old tail left in the file.
    setValue("CorvaleDir", REG_SZ, std::string("C:\\Games\\", 10));
    Query read = query("CorvaleDir", 512);
    EXPECT_EQ(read.status, ERROR_SUCCESS);
    EXPECT_EQ(read.type, REG_SZ);
    EXPECT_EQ(read.bytes, std::string("C:\\Games\\", 10));
    EXPECT_EQ(treeOf(keyFolder()), (std::set<std::string>{"CorvaleDir", "CorvaleDir.type"}));
}

// One row is a pair of files placed in the key's folder, the query made on them and what it must
// report. The contents are C strings, so no row can hold a zero byte.
struct QueryCase {
    const char* name;
    const char* valueFile;   // written by hand into the key's folder; null: none
    const char* typeFile;    // its .type file; null: none
    DWORD capacity;
    bool withBuffer;
    LONG status;
    // When the value is missing this is the capacity passed in, 512, since the call leaves the
    // size alone; `type` likewise stays 0xDEAD.
    DWORD size;              // size reported back
    DWORD type;              // type reported back
};

const QueryCase kQueryCases[] = {
    {"value fits the buffer exactly", "0123456789", "REG_BINARY\n", 10, true, ERROR_SUCCESS, 10,
     REG_BINARY},
    {"value shorter than the buffer", "0123456789", "REG_BINARY\n", 512, true, ERROR_SUCCESS, 10,
     REG_BINARY},
    {"value longer than the buffer gives the needed size", "0123456789", "REG_BINARY\n", 4, true,
     ERROR_MORE_DATA, 10, REG_BINARY},
    {"no buffer asks only for the size", "0123456789", "REG_SZ\n", 0, false, ERROR_SUCCESS, 10,
     REG_SZ},
    {"value written by hand without a type file is binary", "/games/corvale/", nullptr, 512, true,
     ERROR_SUCCESS, 15, REG_BINARY},
    {"type file without a line end", "abc", "REG_SZ", 512, true, ERROR_SUCCESS, 3, REG_SZ},
    {"type given as a number", "abc", "7\n", 512, true, ERROR_SUCCESS, 3, 7},
    {"type file naming no type", "abc", "REG_NONSENSE\n", 512, true, ERROR_SUCCESS, 3, REG_NONE},
    {"empty value", "", "REG_BINARY\n", 512, true, ERROR_SUCCESS, 0, REG_BINARY},
    {"missing value", nullptr, nullptr, 512, true, ERROR_FILE_NOT_FOUND, 512, 0xDEAD},
    {"type file alone is no value", nullptr, "REG_SZ\n", 512, true, ERROR_FILE_NOT_FOUND, 512,
     0xDEAD},
};

TEST_F(SettingsStore, QueryGivesTheDocumentedResults) {
    for (const QueryCase& c : kQueryCases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each row, or the file of "empty value" would still be there for "missing
        // value". Making the folder by hand is also enough for the key to exist, as query() only
        // opens it.
        fs::remove_all(keyFolder());
        fs::create_directories(keyFolder());
        // A null pointer writes no file while "" writes an empty one, which is the difference
        // between a missing value and one of length 0.
        if (c.valueFile) writeBytes(keyFolder() / "Value", c.valueFile);
        if (c.typeFile) writeBytes(keyFolder() / "Value.type", c.typeFile);

        Query read = query("Value", c.capacity, c.withBuffer);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.size, c.size);
        EXPECT_EQ(read.type, c.type);
        // Every row expecting ERROR_SUCCESS has a value file, so the comparison never gets a null
        // pointer.
        if (c.status == ERROR_SUCCESS && c.withBuffer) {
            EXPECT_EQ(read.bytes, c.valueFile);
        }
    }
}

TEST_F(SettingsStore, MissingKeyIsNotFoundAndCreatesNothing) {
    // Starts as a non-null handle, so the null check below proves that the failed open cleared it.
    HKEY key = reinterpret_cast<HKEY>(static_cast<UINT_PTR>(0x1234));
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kEditorKey, 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_TRUE(treeOf(config.path()).empty());
}

TEST_F(SettingsStore, ValueOf512BinaryBytesRoundTrips) {
    std::string bytes(512, '\0');
    // Since 7 is odd, i * 7 + 3 runs through all 256 byte values in every 256 steps. That includes
    // 10 (i = 1) and 0 (i = 219), so handling the value as text or stopping at a zero would be
    // noticed.
    for (int i = 0; i < 512; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    setValue("CorvaleDir", REG_BINARY, bytes);
    Query read = query("CorvaleDir", 512);
    EXPECT_EQ(read.status, ERROR_SUCCESS);
    EXPECT_EQ(read.bytes, bytes);
    // One byte too few must fail outright rather than give a shortened value.
    EXPECT_EQ(query("CorvaleDir", 511).status, ERROR_MORE_DATA);
}

TEST_F(SettingsStore, NestedKeysAreFoldersCreatedAsNeeded) {
    HKEY key = createKey("Software\\Tarvek\\Deeper\\Still");
    RegCloseKey(key);
    EXPECT_TRUE(fs::is_directory(keyFolder() / "Deeper" / "Still"));

    // "Deeper" was made only on the way to "Still", yet it opens as a key of its own, here by a
    // path relative to an open key instead of the root.
    HKEY parent = createKey();
    HKEY child = nullptr;
    EXPECT_EQ(RegOpenKeyExA(parent, "Deeper", 0, KEY_READ, &child), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(parent), ERROR_SUCCESS);
}

struct NameCase {
    const char* name;
    const char* keyPath;
    const char* valueName;
};

// Names that would reach outside the key's folder, or that this store does
// not keep apart from its own files.
const NameCase kRefusedNames[] = {
    {"key path of ..", "..", "Value"},
    {"key path climbing out", "Software\\..\\..\\..\\..\\escape", "Value"},
    {"key path with a slash", "Software/Tarvek", "Value"},
    {"key path absolute", "\\Software", "Value"},
    {"key path with an empty part", "Software\\\\Tarvek", "Value"},
    {"key path ending in a separator", "Software\\Tarvek\\", "Value"},
    {"key path of .", "Software\\.", "Value"},
    {"value named ..", kEditorKey, ".."},
    {"value named .", kEditorKey, "."},
    {"value with a slash", kEditorKey, "../../escape"},
    {"value naming a type file", kEditorKey, "CorvaleDir.type"},
    {"unnamed value", kEditorKey, ""},
};

TEST_F(SettingsStore, RefusesNamesThatLeaveTheStore) {
    for (const NameCase& c : kRefusedNames) {
        SCOPED_TRACE(c.name);
        // Only the store goes; the configuration folder itself must remain because treeOf() throws
        // on a missing folder.
        fs::remove_all(config.path() / "tarvek");
        HKEY key = nullptr;
        LONG created = RegCreateKeyExA(HKEY_CURRENT_USER, c.keyPath, 0, nullptr, 0,
                                       KEY_ALL_ACCESS, nullptr, &key, nullptr);
        // Rows with a bad value name get here, as their key path is fine. A bad key path wrongly
        // accepted would land here too and fail, because "Value" is a name the store takes.
        if (created == ERROR_SUCCESS) {
            const BYTE data[] = {'x'};
            EXPECT_EQ(RegSetValueExA(key, c.valueName, 0, REG_BINARY, data, 1),
                      ERROR_INVALID_PARAMETER);
            DWORD size = 1;
            BYTE buffer[1];
            EXPECT_EQ(RegQueryValueExA(key, c.valueName, nullptr, nullptr, buffer, &size),
                      ERROR_INVALID_PARAMETER);
            RegCloseKey(key);
        } else {
            EXPECT_EQ(created, ERROR_INVALID_PARAMETER);
            EXPECT_EQ(key, nullptr);
            EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, c.keyPath, 0, KEY_READ, &key),
                      ERROR_INVALID_PARAMETER);
        }
        // No file was written, and a refused key path made no folder either.
        for (const std::string& name : treeOf(config.path()))
            EXPECT_FALSE(fs::is_regular_file(config.path() / name)) << name;
        // Rows with a bad value name have rightly created the key's folders, so an empty tree can
        // be asked only of refused key paths.
        if (created != ERROR_SUCCESS) {
            EXPECT_TRUE(treeOf(config.path()).empty());
        }
    }
}

// The right to write comes from the access asked for at opening: the same user wrote this value a
// moment earlier through a KEY_ALL_ACCESS handle.
TEST_F(SettingsStore, KeyOpenedForReadingRefusesWrites) {
    setValue("CorvaleDir", REG_BINARY, "old");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kEditorKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    const BYTE data[] = {'n', 'e', 'w'};
    EXPECT_EQ(RegSetValueExA(key, "CorvaleDir", 0, REG_BINARY, data, 3), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    EXPECT_EQ(query("CorvaleDir", 512).bytes, "old");
}

TEST_F(SettingsStore, ClosedOrUnknownHandlesAreRefused) {
    HKEY key = createKey();
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // `key` still holds the old handle, and nothing is opened in between that could be given the
    // same one.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "CorvaleDir", nullptr, nullptr, nullptr, &size),
              ERROR_INVALID_HANDLE);
    const BYTE data[] = {'x'};
    EXPECT_EQ(RegSetValueExA(key, "CorvaleDir", 0, REG_BINARY, data, 1), ERROR_INVALID_HANDLE);
}

// Subkeys are folders and values are files in the same folder, so one name can be only one of
// them. Creating the second is denied, while looking a name up as the wrong kind reports it as not
// found.
TEST_F(SettingsStore, SubkeyAndValueOfOneNameCannotBothExist) {
    RegCloseKey(createKey("Software\\Tarvek\\Shared"));
    HKEY key = createKey();
    const BYTE data[] = {'x'};
    EXPECT_EQ(RegSetValueExA(key, "Shared", 0, REG_BINARY, data, 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegSetValueExA(key, "Plain", 0, REG_BINARY, data, 1), ERROR_SUCCESS);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExA(key, "Plain", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegOpenKeyExA(key, "Plain", 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Shared", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

// Stands outside the fixture, which would set XDG_CONFIG_HOME. `home` comes first so that it
// outlives the HOME variable pointing at it.
TEST(SettingsStoreLocation, FallsBackToTheHomeConfigFolder) {
    ScratchFolder home;
    ScopedEnvironment noXdg{"XDG_CONFIG_HOME", std::nullopt};
    ScopedEnvironment homeVar{"HOME", home.path().string()};
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kEditorKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const BYTE data[] = {'x', 0};
    EXPECT_EQ(RegSetValueExA(key, "CorvaleDir", 0, REG_BINARY, data, 2), ERROR_SUCCESS);
    RegCloseKey(key);
    // The expected string is "x" with the literal's own terminator, matching the two bytes stored.
    EXPECT_EQ(readBytes(home.path() / ".config/tarvek/registry/HKEY_CURRENT_USER/Software/Tarvek/"
                                      "CorvaleDir"),
              std::string("x", 2));
}

// The XDG base directory rules call for absolute paths, so a relative one has to act as if unset
// and lead to the folder under HOME.
TEST(SettingsStoreLocation, RelativeXdgConfigHomeIsIgnored) {
    ScratchFolder home;
    ScopedEnvironment relative{"XDG_CONFIG_HOME", "relative/config"};
    ScopedEnvironment homeVar{"HOME", home.path().string()};
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kEditorKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(fs::is_directory(home.path() / ".config/tarvek/registry/HKEY_CURRENT_USER"));
    // Looked up from the test's working directory, where a store that followed the relative path
    // would have put its folder.
    EXPECT_FALSE(fs::exists("relative"));
}

}  // namespace
