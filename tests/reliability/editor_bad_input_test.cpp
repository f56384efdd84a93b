// editor_bad_input_test.cpp - the editor started on a game folder whose
// data/handling.cfg is damaged or not a file at all: a missing file, a
// folder, 50 MB of random bytes, one line of 10 MB, lines of NUL bytes.
// The editor passes bad lines over without a word, so it must open with
// whatever vehicles survive, show no message box, and write nothing but the
// one-time backup copy of a file it could read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bad_inputs.h"
#include "editor_dialog.h"
#include "file_tree.h"
#include "game_directory.h"
#include "resource.h"
#include "test_hook.h"

namespace {

struct EditorBadInput {
    const char* name;
    const char* input;  // as made by makeBadInput, in place of data/handling.cfg
    std::vector<std::string> vehicles;  // the vehicle list, in its order
    bool backedUp;      // the file could be read, so its backup copy is made
};

void PrintTo(const EditorBadInput& input, std::ostream* out) { *out << input.name; }

const EditorBadInput kEditorBadInputs[] = {
    {"MissingFile", "absent.cfg", {}, false},
    {"FolderInPlaceOfTheFile", "a-folder", {}, false},
    {"RandomBytes", "random-50MB.bin", {}, true},
    {"RandomBytesWithoutCtrlZ", "random-50MB-no-ctrl-z.bin", {}, true},
    {"OneLongLine", "one-10MB-line.cfg", {}, true},
    {"NulLines", "nul-lines.cfg", {"NULTAILED", "TALLGRASS"}, true},
};

// Points the per-user settings at a folder of the test's own for one scope.
class SettingsFolder {
public:
    explicit SettingsFolder(const fs::path& folder) {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;
    ~SettingsFolder() {
        if (old_) setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }

private:
    std::optional<std::string> old_;
};

class EditorBadInputs : public testing::TestWithParam<EditorBadInput> {
protected:
    void TearDown() override {
        if (dialog_ != nullptr) DestroyWindow(dialog_);
    }

    // Remembers the game folder and opens the editor window on it, as a
    // start with the directory already chosen does.
    void openEditor() {
        char directory[kPathBufferSize] = {};
        std::string text = game_.path().string() + "/";
        ASSERT_LT(text.size(), sizeof directory);
        std::memcpy(directory, text.c_str(), text.size());
        ASSERT_TRUE(storeGameDirectory(kGameDirectoryValueName, directory, kPathBufferSize));
        dialog_ = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(IDD_EDITOR), nullptr, editorDialogProc, 0);
        ASSERT_NE(dialog_, nullptr);
    }

    std::vector<std::string> vehicleList() const {
        std::vector<std::string> names;
        LRESULT count = SendDlgItemMessageA(dialog_, IDC_VEHICLE_LIST, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char name[64] = {};
            SendDlgItemMessageA(dialog_, IDC_VEHICLE_LIST, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                reinterpret_cast<LPARAM>(name));
            names.emplace_back(name);
        }
        return names;
    }

    ScratchFolder settings_{"tarvek-bad-input-settings"};
    ScratchFolder game_{"tarvek-bad-input-game"};
    SettingsFolder settingsFolder_{settings_.path()};
    tarvek::layer::ScopedTestHook hook_;
    HWND dialog_ = nullptr;
};

TEST_P(EditorBadInputs, OpensWithTheSurvivingVehiclesAndWritesOnlyTheBackup) {
    const EditorBadInput& row = GetParam();
    const fs::path handling = game_.path() / "data" / "handling.cfg";
    const fs::path backup = game_.path() / "data" / "handling.cfg.original";
    fs::create_directories(handling.parent_path());
    makeBadInput(handling.parent_path() / row.input);
    if (fs::exists(fs::symlink_status(handling.parent_path() / row.input))) {
        fs::rename(handling.parent_path() / row.input, handling);
    }
    TreeSnapshot before = snapshotOf(game_.path(), Contents::SizeAndTime);

    openEditor();

    EXPECT_EQ(vehicleList(), row.vehicles);
    EXPECT_TRUE(tarvek::layer::testHookRecord().messageBoxes.empty())
        << "first box: " << tarvek::layer::testHookRecord().messageBoxes.front().text;
    TreeSnapshot after = snapshotOf(game_.path(), Contents::SizeAndTime);
    EXPECT_EQ(after.erase("data/handling.cfg.original"), row.backedUp ? 1u : 0u);
    EXPECT_EQ(differences(before, after), "");
    if (row.backedUp) {
        EXPECT_TRUE(readBytes(backup) == readBytes(handling)) << "the backup differs from the file";
    }
}

std::string rowName(const testing::TestParamInfo<EditorBadInput>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Table, EditorBadInputs, testing::ValuesIn(kEditorBadInputs), rowName);

}  // namespace
