// The editor on generated handling files of about 1,000, 10,000 and
// 100,000 lines, with the identifiers out of order as a modded game has
// them: the start-up (the dialog set up with its lists, the first vehicle
// shown), choosing another vehicle, Save; and with 100,000 lines, opening
// the vehicle list (under X only: it is a window of its own).
// The real dialog procedure on the real template; the layer's test hook
// answers the message boxes at once.
#include "dialog.h"
#include "editor_dialog.h"
#include "game_directory.h"
#include "generated_file.h"
#include "resource.h"
#include "screen.h"
#include "test_hook.h"
#include "window_handles.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A scratch game whose handling file is generated, remembered as the game
// directory.
class GeneratedGame {
public:
    explicit GeneratedGame(int lines) {
        std::string pattern = (fs::temp_directory_path() / "tarvek-scale-bench.XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        fs::create_directories(root_ / "game" / "data");
        std::ofstream(root_ / "game" / "data" / "handling.cfg", std::ios::binary)
            << generatedFileBytes(vehiclesForLines(lines), true);
        char directory[kPathBufferSize] = {};
        std::strncpy(directory, (root_ / "game").string().c_str(), kPathBufferSize - 1);
        storeGameDirectory(kGameDirectoryValueName, directory, kPathBufferSize);
        tarvek::layer::installTestHook();
    }
    GeneratedGame(const GeneratedGame&) = delete;
    GeneratedGame& operator=(const GeneratedGame&) = delete;
    ~GeneratedGame() {
        tarvek::layer::removeTestHook();
        fs::remove_all(root_);
    }

private:
    fs::path root_;
};

HWND openEditor() { return CreateDialogParamA(nullptr, MAKEINTRESOURCEA(IDD_EDITOR), nullptr, editorDialogProc, 0); }

// What choosing entry `index` of the vehicle list sends.
void choose(HWND dialog, WPARAM index) {
    SendDlgItemMessageA(dialog, IDC_VEHICLE_LIST, CB_SETCURSEL, index, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_VEHICLE_LIST, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_VEHICLE_LIST)));
}

void StartUp(benchmark::State& state) {
    GeneratedGame game(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        HWND dialog = openEditor();
        if (!dialog) {
            state.SkipWithError("the editor window could not be created");
            break;
        }
        state.PauseTiming();
        state.counters["vehicles"] = static_cast<double>(SendDlgItemMessageA(dialog, IDC_VEHICLE_LIST, CB_GETCOUNT, 0, 0));
        DestroyWindow(dialog);
        state.ResumeTiming();
    }
}
BENCHMARK(StartUp)->TARVEK_BENCH_SIZES->Unit(benchmark::kMillisecond);

// Entries far apart, so that each choice shows another record.
void ChooseAnotherVehicle(benchmark::State& state) {
    GeneratedGame game(static_cast<int>(state.range(0)));
    HWND dialog = openEditor();
    if (!dialog) {
        state.SkipWithError("the editor window could not be created");
        return;
    }
    const auto count = static_cast<WPARAM>(SendDlgItemMessageA(dialog, IDC_VEHICLE_LIST, CB_GETCOUNT, 0, 0));
    WPARAM index = 0;
    for (auto _ : state) {
        index = (index + count / 3 + 1) % count;
        choose(dialog, index);
    }
    DestroyWindow(dialog);
}
BENCHMARK(ChooseAnotherVehicle)->TARVEK_BENCH_SIZES->Unit(benchmark::kMicrosecond);

// File > Save: commit, then the whole safe save. In real time, since a save
// waits for the disk.
void Save(benchmark::State& state) {
    GeneratedGame game(static_cast<int>(state.range(0)));
    HWND dialog = openEditor();
    if (!dialog) {
        state.SkipWithError("the editor window could not be created");
        return;
    }
    for (auto _ : state) {
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDM_SAVE, 0), 0);
        tarvek::layer::resetTestHook();
    }
    DestroyWindow(dialog);
}
BENCHMARK(Save)->TARVEK_BENCH_SIZES->Unit(benchmark::kMillisecond)->UseRealTime();

// The vehicle list alone: CB_RESETCONTENT, then `n` identifiers added out
// of order with CB_ADDSTRING, as the start-up fills it.
void FillVehicleList(benchmark::State& state) {
    GeneratedGame game(1000);
    HWND dialog = openEditor();
    if (!dialog) {
        state.SkipWithError("the editor window could not be created");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "BENCH%07d", static_cast<int>(static_cast<long long>(i) * 1000003 % count));
        names.emplace_back(name);
    }
    for (auto _ : state) {
        SendDlgItemMessageA(dialog, IDC_VEHICLE_LIST, CB_RESETCONTENT, 0, 0);
        for (const std::string& name : names)
            SendDlgItemMessageA(dialog, IDC_VEHICLE_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    DestroyWindow(dialog);
}
BENCHMARK(FillVehicleList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// F4 on the vehicle list with 100,000 lines loaded: the open list is made,
// shown and drawn, then Escape closes it. In real time, under X.
void OpenVehicleList(benchmark::State& state) {
    if (!tarvek::layer::openDisplay()) {
        state.SkipWithError("no X display: run under Xvfb (scripts/bench.sh does)");
        return;
    }
    GeneratedGame game(100000);
    HWND dialog = openEditor();
    if (!dialog) {
        state.SkipWithError("the editor window could not be created");
        return;
    }
    tarvek::layer::findWindow(dialog)->dialog().show();
    Fl_Widget& list = tarvek::layer::findWindow(GetDlgItem(dialog, IDC_VEHICLE_LIST))->widget();
    Fl::flush();
    for (auto _ : state) {
        // Once the list is open: draw it, then press Escape in it.
        Fl::add_timeout(0.0, [](void*) {
            Fl::flush();
            Fl::e_keysym = FL_Escape;
            Fl::e_state = 0;
            Fl::e_text = const_cast<char*>("");
            Fl::e_length = 0;
            Fl::handle(FL_KEYBOARD, Fl::grab());
        });
        Fl::e_keysym = FL_F + 4;
        Fl::e_state = 0;
        Fl::e_text = const_cast<char*>("");
        Fl::e_length = 0;
        list.handle(FL_KEYBOARD);
    }
    DestroyWindow(dialog);
}
BENCHMARK(OpenVehicleList)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
