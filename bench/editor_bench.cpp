// The editor's two user-facing costs on the demo game: choosing another
// vehicle (commit of every control, then show of every control) and Save.
// The real dialog procedure on the real template, created without showing
// it; the layer's test hook answers the "Saved" box at once.
#include "editor_dialog.h"
#include "game_directory.h"
#include "resource.h"
#include "test_hook.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A scratch copy of the demo game, remembered as the game directory, and
// the editor window open on it.
class DemoEditor {
public:
    DemoEditor() {
        std::string pattern = (fs::temp_directory_path() / "tarvek-bench.XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        fs::copy(fs::path(TARVEK_DEMO_GAME), root_ / "game", fs::copy_options::recursive);
        char directory[kPathBufferSize] = {};
        std::strncpy(directory, (root_ / "game").string().c_str(), kPathBufferSize - 1);
        storeGameDirectory(kGameDirectoryValueName, directory, kPathBufferSize);
        tarvek::layer::installTestHook();
        dialog_ = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(IDD_EDITOR), nullptr,
                                     editorDialogProc, 0);
    }
    DemoEditor(const DemoEditor&) = delete;
    DemoEditor& operator=(const DemoEditor&) = delete;
    ~DemoEditor() {
        DestroyWindow(dialog_);
        tarvek::layer::removeTestHook();
        fs::remove_all(root_);
    }

    bool ready() const { return dialog_ != nullptr; }

    // What choosing entry `index` of the vehicle list sends.
    void choose(WPARAM index) {
        SendDlgItemMessageA(dialog_, IDC_VEHICLE_LIST, CB_SETCURSEL, index, 0);
        SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(IDC_VEHICLE_LIST, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog_, IDC_VEHICLE_LIST)));
    }

    void save() {
        SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(IDM_SAVE, 0), 0);
        tarvek::layer::resetTestHook();
    }

private:
    fs::path root_;
    HWND dialog_ = nullptr;
};

void ChooseVehicle(benchmark::State& state) {
    DemoEditor editor;
    if (!editor.ready()) {
        state.SkipWithError("the editor window could not be created");
        return;
    }
    // Alternate between a boat and a car, so the panel and the labels change.
    WPARAM index = 0;
    for (auto _ : state) {
        editor.choose(index);
        index = (index + 1) % 4;
    }
}
BENCHMARK(ChooseVehicle)->Unit(benchmark::kMicrosecond);

void SaveDemoFile(benchmark::State& state) {
    DemoEditor editor;
    if (!editor.ready()) {
        state.SkipWithError("the editor window could not be created");
        return;
    }
    for (auto _ : state) editor.save();
}
BENCHMARK(SaveDemoFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
