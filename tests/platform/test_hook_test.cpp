// The test hook: message boxes and the folder browser answered without a
// display, what they showed recorded, and the browser's item lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_hook.h"
#include "windows_api.h"

namespace {

using namespace tarvek::layer;

HWND fakeWindow(UINT_PTR value) { return reinterpret_cast<HWND>(value); }

PIDLIST_ABSOLUTE browse(const char* title, HWND owner = nullptr, UINT flags = 0,
                        LPSTR displayName = nullptr) {
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.lpszTitle = title;
    info.ulFlags = flags;
    info.pszDisplayName = displayName;
    return SHBrowseForFolderA(&info);
}

TEST(TestHook, RecordsMessageBoxesInOrderAndAnswersOk) {
    ScopedTestHook hook;
    EXPECT_EQ(MessageBoxA(fakeWindow(0x10), "Can't run without Corvale directory", "Error",
                          MB_OK | MB_ICONINFORMATION),
              IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "Saved handling.cfg", "Info", MB_OK), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "caf\xE9", nullptr, MB_OK), IDOK);

    const auto& shown = testHookRecord().messageBoxes;
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].owner, fakeWindow(0x10));
    EXPECT_EQ(shown[0].text, "Can't run without Corvale directory");
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[0].type, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(shown[1].caption, "Info");
    EXPECT_EQ(shown[1].type, MB_OK);
    // Texts are kept in the program's own code page; a missing title is "Error".
    EXPECT_EQ(shown[2].text, "caf\xE9");
    EXPECT_EQ(shown[2].caption, "Error");
    EXPECT_TRUE(testHookRecord().folderBrowsers.empty());
}

TEST(TestHook, BrowserWithoutScriptIsCancelledAndRecorded) {
    ScopedTestHook hook;
    EXPECT_EQ(browse("Locate Corvale Directory", fakeWindow(0x20), 0x41), nullptr);
    EXPECT_EQ(browse(nullptr), nullptr);
    const auto& shown = testHookRecord().folderBrowsers;
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Locate Corvale Directory");
    EXPECT_EQ(shown[0].owner, fakeWindow(0x20));
    EXPECT_EQ(shown[0].flags, 0x41u);
    EXPECT_EQ(shown[1].title, "");
}

TEST(TestHook, ScriptedAnswersAreGivenInOrder) {
    ScopedTestHook hook;
    scriptFolderAnswer(FolderAnswer::folder("/games/corvale"));
    scriptFolderAnswer(FolderAnswer::cancel());
    scriptFolderAnswer(FolderAnswer::virtualFolder());

    char path[MAX_PATH];
    char displayName[MAX_PATH] = "untouched";
    PIDLIST_ABSOLUTE first = browse("one", nullptr, 0, displayName);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(SHGetPathFromIDListA(first, path), TRUE);
    EXPECT_STREQ(path, "/games/corvale");
    EXPECT_STREQ(displayName, "corvale");

    EXPECT_EQ(browse("two"), nullptr);

    PIDLIST_ABSOLUTE virtualItem = browse("three");
    ASSERT_NE(virtualItem, nullptr);
    EXPECT_EQ(SHGetPathFromIDListA(virtualItem, path), FALSE);
    EXPECT_STREQ(path, "");

    EXPECT_EQ(browse("four, nothing left in the script"), nullptr);
    EXPECT_EQ(testHookRecord().folderBrowsers.size(), 4u);

    EXPECT_EQ(unreleasedFolderItems(), 2);
    CoTaskMemFree(first);
    CoTaskMemFree(virtualItem);
    CoTaskMemFree(nullptr);
    EXPECT_EQ(unreleasedFolderItems(), 0);
}

TEST(TestHook, PathTooLongForTheCallersBufferIsRefused) {
    ScopedTestHook hook;
    const std::string longest(MAX_PATH - 1, 'a');
    scriptFolderAnswer(FolderAnswer::folder("/" + longest.substr(1)));
    scriptFolderAnswer(FolderAnswer::folder("/" + longest));

    char path[MAX_PATH];
    PIDLIST_ABSOLUTE fits = browse("fits");
    EXPECT_EQ(SHGetPathFromIDListA(fits, path), TRUE);
    EXPECT_EQ(std::strlen(path), static_cast<std::size_t>(MAX_PATH - 1));
    PIDLIST_ABSOLUTE tooLong = browse("too long");
    EXPECT_EQ(SHGetPathFromIDListA(tooLong, path), FALSE);
    EXPECT_STREQ(path, "");
    CoTaskMemFree(fits);
    CoTaskMemFree(tooLong);
}

TEST(TestHook, ReleasedItemListGivesNoPath) {
    ScopedTestHook hook;
    scriptFolderAnswer(FolderAnswer::folder("/games"));
    PIDLIST_ABSOLUTE item = browse("x");
    CoTaskMemFree(item);
    char path[MAX_PATH] = "left";
    EXPECT_EQ(SHGetPathFromIDListA(item, path), FALSE);
    EXPECT_EQ(SHGetPathFromIDListA(nullptr, path), FALSE);
}

TEST(TestHook, ResetAndRemoveClearTheRecordAndScript) {
    installTestHook();
    scriptFolderAnswer(FolderAnswer::folder("/games"));
    MessageBoxA(nullptr, "a", "b", MB_OK);
    resetTestHook();
    EXPECT_TRUE(testHookInstalled());
    EXPECT_TRUE(testHookRecord().messageBoxes.empty());
    EXPECT_EQ(browse("after reset"), nullptr);  // the scripted folder is gone

    removeTestHook();
    EXPECT_FALSE(testHookInstalled());
    EXPECT_TRUE(testHookRecord().folderBrowsers.empty());
}

}  // namespace
