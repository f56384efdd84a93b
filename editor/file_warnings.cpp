#include "file_warnings.h"

#include "file_io.h"
#include "file_status.h"
#include "record_view.h"

namespace {

constexpr UINT kWarningBox = MB_OK | MB_ICONWARNING;
// No is the default: Enter, like Escape, saves nothing.
constexpr UINT kQuestionBox = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;
constexpr std::size_t kLinesShown = 8;
// A refused line can have many failed fields; the box shows the start.
constexpr std::size_t kEntryShown = 160;

std::string counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string handlingPath(const Session& current) { return hostFilePath(current.HandlingPath); }

// Something may stand at the handling file's path now (a path the system
// can't tell about counts).
bool existsNow(const Session& current) { return pathStatus(handlingPath(current)).kind != PathKind::Missing; }

// The file is on disk but what the editor holds is not all of it.
bool existedButNotReadWhole(const Session& current) {
    return current.handlingFileExisted && !current.load.read.whole();
}

std::string unreadText(const Session& current) {
    const FileRead& read = current.load.read;
    const std::string path = handlingPath(current);
    if (read.whole()) return "";
    // No data folder: not the game's folder, and nothing to save into.
    if (!current.handlingFileExisted && !holdsDataFolder(current.GameDirectory))
        return noDataFolderText(current.GameDirectory);
    if (read.status == ReadStatus::StoppedEarly)
        return "Tarvek could read only part of the handling file\n" + path + "\n(" + read.describe() +
               ").\nThe form shows the " + counted(current.handlingSet.records.size(), "vehicle", "vehicles") +
               " read before the error. Save asks before it replaces the file with them.";
    std::string text = "Tarvek could not read the handling file\n" + path + "\n(" + read.describe() +
                       ").\nThe form is empty. ";
    if (current.handlingFileExisted)
        return text + "Save asks before it replaces the file on disk with the empty form.";
    return text + "Save would create a new handling file there.";
}

std::string interruptedText(const Session& current) {
    if (current.interruptedSave.empty()) return "";
    return "A save of handling.cfg did not finish: Tarvek, or the computer, stopped while it wrote the file in "
           "place. The file as it was before that save is in\n" +
           current.interruptedSave +
           "\nhandling.cfg itself may be incomplete. Compare the two, keep the right one as handling.cfg and "
           "remove the other. Tarvek has changed neither, and Save writes nothing while the copy is there.";
}

std::string backupText(const Session& current) {
    if (current.backupFailure.empty()) return "";
    return "The backup copy of the handling file could not be made\n" + hostFilePath(current.BackupPath) + "\n(" +
           current.backupFailure + ").\nNo copy of the original handling file exists yet.";
}

std::string shortened(std::string text) {
    if (text.size() > kEntryShown) text = text.substr(0, kEntryShown) + "...";
    return text;
}

// The first kLinesShown entries and values of the account, in file order,
// one a line, then how many more there are.
std::string accountList(const LoadAccount& account) {
    std::string text;
    std::size_t entry = 0;
    std::size_t value = 0;
    for (std::size_t shown = 0; shown < kLinesShown; ++shown) {
        const bool hasEntry = entry < account.entries.size();
        const bool hasValue = value < account.values.size();
        if (!hasEntry && !hasValue) break;
        const bool valueFirst = hasValue && (!hasEntry || account.values[value].at.line < account.entries[entry].at.line);
        text += shortened(valueFirst ? describeChangedValue(account.values[value++])
                                     : describeLeftOut(account.entries[entry++])) +
                "\n";
    }
    const std::size_t more = account.entries.size() - entry + account.values.size() - value;
    if (more > 0) text += "(and " + counted(more, "more entry", "more entries") + ")\n";
    return text;
}

std::string accountText(const Session& current) {
    const LoadAccount& account = current.load.account;
    if (account.empty()) return "";
    const bool lines = !account.entries.empty();
    const bool values = !account.values.empty();
    std::string text = "Tarvek ";
    if (lines) text += "can't read or won't write back " + counted(account.lineCount(), "line", "lines");
    if (lines && values) text += ", and reads ";
    else if (values) text += "reads ";
    if (values) text += counted(account.values.size(), "value", "values") + " only in part or not at all";
    text += " of handling.cfg:\n" + accountList(account);
    if (lines && values) text += "Save will leave the lines out and write the values as Tarvek reads them.";
    else text += lines ? "Save will leave them out." : "Save will write them as Tarvek reads them.";
    if (current.backupFailure.empty())
        text += " " + hostFilePath("data\\handling.cfg.original") +
                " holds the file as it was when Tarvek first opened it.";
    return text + " tarvek-cfg check lists them all.";
}

void append(std::string& text, const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += "\n\n";
    text += part;
}

bool askYes(HWND owner, const std::string& question) {
    return MessageBoxA(owner, question.c_str(), "Warning", kQuestionBox) == IDYES;
}

}  // namespace

std::string startupWarningText(const Session& current) {
    std::string text;
    append(text, interruptedText(current));
    append(text, unreadText(current));
    append(text, backupText(current));
    append(text, accountText(current));
    return text;
}

void showStartupWarning(HWND owner) {
    const std::string text = startupWarningText(session());
    if (text.empty()) return;
    // The dialog manager shows a dialog once its queue is empty, which on
    // Windows is after this message: the box is for the window on screen.
    if (!IsWindowVisible(owner)) ShowWindow(owner, SW_SHOW);
    MessageBoxA(owner, text.c_str(), "Warning", kWarningBox);
}

std::string unreadFileQuestion(const std::string& reason, std::size_t vehicles) {
    return "Tarvek could not read handling.cfg when it started (" + reason +
           "). Saving now replaces the file on disk with what the editor shows (" +
           counted(vehicles, "vehicle", "vehicles") + "). Save anyway?";
}

std::string leftOutQuestion(std::size_t lines, long firstLine) {
    return "Save will leave out " + counted(lines, "line", "lines") +
           " of handling.cfg that Tarvek can't read or won't write back (the first: line " +
           std::to_string(firstLine) + "). Save anyway?";
}

std::string accountQuestion(const LoadAccount& account) {
    if (account.values.empty()) return leftOutQuestion(account.lineCount(), account.entries.front().at.line);
    const ChangedValue& first = account.values.front();
    const std::string values = counted(account.values.size(), "value", "values");
    const std::string how = std::string(" differently from the file, as Tarvek reads ") +
                            (account.values.size() == 1 ? "it" : "them") + " (the first: line " +
                            std::to_string(first.at.line) + ", " + std::string(first.field) + " " +
                            quotedForPerson(first.text) + " as " + first.written + "). Save anyway?";
    if (account.entries.empty()) return "Save will write " + values + " of handling.cfg" + how;
    return "Save will leave out " + counted(account.lineCount(), "line", "lines") +
           " of handling.cfg that Tarvek can't read or won't write back (the first: line " +
           std::to_string(account.entries.front().at.line) + "), and write " + values + how;
}

std::string describeTypedValue(const TypedValue& value) {
    return value.vehicle + ": " + value.label + " " + quotedForPerson(value.typed) + " is saved as " + value.saved;
}

std::string typedValuesQuestion(const std::vector<TypedValue>& typed) {
    std::string text = "Tarvek reads " + counted(typed.size(), "value", "values") +
                       " typed into the form only in part or not at all:\n";
    const std::size_t shown = typed.size() < kLinesShown ? typed.size() : kLinesShown;
    for (std::size_t i = 0; i < shown; ++i) text += describeTypedValue(typed[i]) + "\n";
    if (typed.size() > shown) text += "(and " + std::to_string(typed.size() - shown) + " more)\n";
    return text + "Save anyway?";
}

bool confirmTypedValues(HWND owner) {
    const std::vector<TypedValue>& typed = editorView().typedNotReadWhole;
    return typed.empty() || askYes(owner, typedValuesQuestion(typed));
}

std::string changedOnDiskQuestion() {
    return "handling.cfg was changed by another program since Tarvek read it. Saving replaces those changes. "
           "Save anyway?";
}

std::string uncheckedQuestion(const std::string& reason) {
    return "Tarvek could not check whether another program changed handling.cfg (" + reason + "). Save anyway?";
}

bool confirmSave(HWND owner) {
    const Session& current = session();
    // A file not read whole at start, or one that appeared since: what is
    // on disk was never in the editor.
    const bool unread = existedButNotReadWhole(current) || (!current.handlingFileExisted && existsNow(current));
    if (unread &&
        !askYes(owner, unreadFileQuestion(current.load.read.describe(), current.handlingSet.records.size())))
        return false;
    const LoadAccount& account = current.load.account;
    if (!account.empty() && !askYes(owner, accountQuestion(account))) return false;
    // The first question has said the file on disk gets replaced.
    if (unread) return true;
    const FileChange change = fileChangeSince(handlingPath(current), current.load.stamp);
    if (change.result == FileChange::Changed) return askYes(owner, changedOnDiskQuestion());
    if (change.result == FileChange::Unknown) return askYes(owner, uncheckedQuestion(change.reason));
    return true;
}

void noteSaved(const FileStamp& written) {
    Session& current = session();
    // Read whole and nothing left out: the file is what Save wrote. The
    // stamp was taken as it was written, not when the "Saved" box closed,
    // so a change made while the box was up is asked about next time.
    HandlingLoad saved;
    saved.stamp = written;
    current.load = std::move(saved);
    current.handlingFileExisted = true;
}
