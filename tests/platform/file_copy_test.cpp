// CopyFileA: fail-if-exists never overwrites, and no failure leaves a file
// behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "scratch_folder.h"
#include "windows_api.h"

namespace {

namespace fs = std::filesystem;

// Bytes a text-mode copy would change: CR LF, a lone CR, NUL, Ctrl+Z.
constexpr char kHandlingRaw[] = "; handling\r\nALPHA 1.0\r\n\r\x00\x1A tail";
// The length is passed because the text holds a NUL: built from the pointer alone, the string
// would end there and lose the Ctrl+Z and the tail. sizeof also counts the literal's own closing
// NUL, hence the minus 1.
const std::string kHandlingBytes(kHandlingRaw, sizeof kHandlingRaw - 1);
const std::string kOldBackup = "backup as it was first made\r\n";

// One row sets up a folder, makes one call and says what must be there afterwards. The two
// contents differ, so reading the target back tells a copy from an untouched backup.
struct CopyCase {
    const char* name;
    bool sourceExists;
    bool targetExists;
    BOOL failIfExists;
    const char* targetFolder;  // below the scratch folder
    BOOL result;
    const char* targetAfter;   // "source", "old", or null for no target
};

const CopyCase kCopyCases[] = {
    {"new target is made byte for byte", true, false, TRUE, "data", TRUE, "source"},
    {"fail-if-exists keeps an existing target", true, true, TRUE, "data", FALSE, "old"},
    {"without fail-if-exists the target is replaced", true, true, FALSE, "data", TRUE, "source"},
    {"missing source makes nothing", false, false, TRUE, "data", FALSE, nullptr},
    {"missing source leaves the target", false, true, FALSE, "data", FALSE, "old"},
    {"missing target folder fails", true, false, TRUE, "missing", FALSE, nullptr},
};

TEST(CopyFile, CopiesOrFailsWithoutLeavingAnythingBehind) {
    for (const CopyCase& c : kCopyCases) {
        SCOPED_TRACE(c.name);
        ScratchFolder game;
        // The folder named "missing" is not made, so the last row's target has no parent folder.
        fs::create_directory(game.path() / "data");
        const fs::path source = game.path() / "data" / "handling.cfg";
        const fs::path target = game.path() / c.targetFolder / "handling.cfg.original";
        if (c.sourceExists) writeBytes(source, kHandlingBytes);
        if (c.targetExists) writeBytes(target, kOldBackup);
        // Taken after the setup and before the call, so a later difference comes from CopyFileA.
        const auto before = treeOf(game.path());

        EXPECT_EQ(CopyFileA(source.c_str(), target.c_str(), c.failIfExists), c.result);

        if (!c.targetAfter) {
            EXPECT_FALSE(fs::exists(target));
        } else {
            EXPECT_EQ(readBytes(target),
                      std::string(c.targetAfter) == "source" ? kHandlingBytes : kOldBackup);
        }
        // Only the target may have appeared; no temporary file is left.
        auto after = treeOf(game.path());
        // The tree holds paths relative to the scratch folder, so the target is put in the same
        // form, such as "data/handling.cfg.original". Erasing an absent name does nothing, so this
        // serves rows with and without a target. A folder "missing" made by the call would stay in
        // the set and fail the comparison.
        after.erase(target.lexically_relative(game.path()).string());
        auto expected = before;
        expected.erase(target.lexically_relative(game.path()).string());
        EXPECT_EQ(after, expected);
    }
}

TEST(CopyFile, TakesPathsWrittenWithBackslashes) {
    ScratchFolder game;
    fs::create_directory(game.path() / "data");
    writeBytes(game.path() / "data" / "handling.cfg", kHandlingBytes);
    const std::string windowsForm = game.path().string() + "\\data\\handling.cfg";
    EXPECT_EQ(CopyFileA(windowsForm.c_str(), (windowsForm + ".original").c_str(), TRUE), TRUE);
    // Reading through the native path shows that the backslashes were taken as separators and not
    // as part of one long file name.
    EXPECT_EQ(readBytes(game.path() / "data" / "handling.cfg.original"), kHandlingBytes);
}

TEST(CopyFile, RefusesAFolderAsSource) {
    ScratchFolder game;
    fs::create_directory(game.path() / "data");
    EXPECT_EQ(CopyFileA((game / "data").c_str(), (game / "copy").c_str(), TRUE), FALSE);
    EXPECT_EQ(treeOf(game.path()), (std::set<std::string>{"data"}));
}

TEST(CopyFile, FailIfExistsDoesNotFollowADanglingLink) {
    ScratchFolder game;
    writeBytes(game.path() / "handling.cfg", kHandlingBytes);
    // fs::exists follows links and reports false for this one. A copy that relied on such a check
    // would take the name as free and write through the link to "nowhere".
    fs::create_symlink(game.path() / "nowhere", game.path() / "backup");
    EXPECT_EQ(CopyFileA((game / "handling.cfg").c_str(), (game / "backup").c_str(), TRUE), FALSE);
    EXPECT_TRUE(fs::is_symlink(game.path() / "backup"));
    EXPECT_FALSE(fs::exists(game.path() / "nowhere"));
    EXPECT_EQ(treeOf(game.path()), (std::set<std::string>{"backup", "handling.cfg"}));
}

TEST(CopyFile, CopyKeepsTheSourcesPermissions) {
    ScratchFolder game;
    writeBytes(game.path() / "handling.cfg", "");
    ::chmod((game / "handling.cfg").c_str(), 0640);
    ASSERT_EQ(CopyFileA((game / "handling.cfg").c_str(), (game / "copy").c_str(), TRUE), TRUE);
    struct stat info {};
    ASSERT_EQ(::stat((game / "copy").c_str(), &info), 0);
    // st_mode also holds the file type, so a regular file's 0100640 is masked down to 0640.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_size, 0);
}

}  // namespace
