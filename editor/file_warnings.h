// file_warnings.h - what the editor tells and asks so that nothing of the
// handling file is lost without a word.
//
// At start-up, once the window is on screen, one warning box says what
// applies: the handling file could not be read, the one-time backup could
// not be made, or the load leaves lines out that a Save would not write
// back, or values that it reads only in part. Before a Save, Yes/No
// questions (No the default) ask before a file that was not read whole is
// replaced, before lines are left out or values written differently, and
// before changes another program made since the start are replaced, or
// when whether it made any can't be checked. After a
// good Save the file is Tarvek's own, so none of them comes back.
#pragma once

#include <string>
#include <vector>

#include "record_view.h"
#include "startup.h"
#include "windows_api.h"

// The dialog's own message, posted at creation when there is something to
// say: handled once the modal loop runs, so after the window is shown.
inline constexpr UINT kShowStartupWarning = WM_APP + 1;

// The text of the start-up warning for `current`; "" when there is nothing
// to say (a clean file, read whole, with its backup in place).
std::string startupWarningText(const Session& current);

// Shows the start-up warning box (title "Warning", warning icon, OK), owned
// by `owner`, when there is something to say; `owner` is shown first when
// it is not on screen yet.
void showStartupWarning(HWND owner);

// Asks the questions that apply before the session's set replaces the file
// on disk, in order, each Yes/No with No the default; true when every one
// was answered Yes (or none applies). Nothing is written here.
bool confirmSave(HWND owner);

// Asks, Yes/No with No the default, before values typed into the form
// that were not read whole (record_view.h) are saved as read; true when
// answered Yes or when there are none.
bool confirmTypedValues(HWND owner);

// After a good Save: the file on disk is now what the session holds, as
// `written` (saveHandlingFile's stamp) records it.
void noteSaved(const FileStamp& written);

// The question texts, for tests and for the boxes.
std::string unreadFileQuestion(const std::string& reason, std::size_t vehicles);
std::string leftOutQuestion(std::size_t lines, long firstLine);
// The question for what the load's account lists: lines left out, values
// written differently, or both.
std::string accountQuestion(const LoadAccount& account);
std::string changedOnDiskQuestion();
std::string uncheckedQuestion(const std::string& reason);
// "SKARVEL: Mass '1,5' is saved as 1.0"
std::string describeTypedValue(const TypedValue& value);
std::string typedValuesQuestion(const std::vector<TypedValue>& typed);
