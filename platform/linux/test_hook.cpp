// test_hook.cpp - the record and the scripted answers of the test hook.
#include "test_hook.h"

#include <deque>
#include <functional>
#include <utility>

namespace tarvek::layer {

namespace {

struct TestHookState {
    bool installed = false;
    TestHookRecord record;
    std::deque<FolderAnswer> folderAnswers;
    std::deque<std::function<int()>> messageBoxAnswers;
};

// The button Enter presses in a box of `type`.
int defaultAnswer(UINT type) {
    if ((type & 0xF) != MB_YESNO) return IDOK;
    return (type & 0xF00) == MB_DEFBUTTON2 ? IDNO : IDYES;
}

TestHookState& hookState() {
    static TestHookState state;
    return state;
}

}  // namespace

void installTestHook() {
    resetTestHook();
    hookState().installed = true;
}

void removeTestHook() {
    resetTestHook();
    hookState().installed = false;
}

bool testHookInstalled() { return hookState().installed; }

void resetTestHook() {
    hookState().record = {};
    hookState().folderAnswers.clear();
    hookState().messageBoxAnswers.clear();
}

void scriptFolderAnswer(FolderAnswer answer) {
    hookState().folderAnswers.push_back(std::move(answer));
}

void scriptMessageBoxAnswer(int answer) {
    hookState().messageBoxAnswers.push_back([answer] { return answer; });
}

void scriptMessageBoxAnswer(std::function<int()> answer) {
    hookState().messageBoxAnswers.push_back(std::move(answer));
}

std::size_t unusedMessageBoxAnswers() { return hookState().messageBoxAnswers.size(); }

const TestHookRecord& testHookRecord() { return hookState().record; }

bool testHookAnswerMessageBox(const ShownMessageBox& shown, int& answer) {
    if (!hookState().installed) return false;
    TestHookState& state = hookState();
    state.record.messageBoxes.push_back(shown);
    answer = defaultAnswer(shown.type);
    if (!state.messageBoxAnswers.empty()) {
        std::function<int()> scripted = std::move(state.messageBoxAnswers.front());
        state.messageBoxAnswers.pop_front();
        answer = scripted();
    }
    return true;
}

bool testHookAnswerFolderBrowser(const ShownFolderBrowser& shown, FolderAnswer& answer) {
    TestHookState& state = hookState();
    if (!state.installed) return false;
    state.record.folderBrowsers.push_back(shown);
    answer = FolderAnswer::cancel();
    if (!state.folderAnswers.empty()) {
        answer = std::move(state.folderAnswers.front());
        state.folderAnswers.pop_front();
    }
    return true;
}

}  // namespace tarvek::layer
