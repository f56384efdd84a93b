// record_view.h - moves one vehicle between the model and the editor window.
//
// showRecord puts every value of the CurrentRecord into its control;
// commitRecord copies the controls back and is the only way an edit reaches
// the model. Between the two, the controls hold the user's pending changes.
#pragma once

#include <string>
#include <vector>

#include "format.h"
#include "windows_api.h"

// One slot of the ExtraPanel: the handles of its label and its edit.
struct ExtraSlot {
    HWND label = nullptr;
    HWND edit = nullptr;
};

// A value typed into the form that commit did not read whole ("1,5" stored
// as 1): Save asks about it.
struct TypedValue {
    const HandlingRecord* record = nullptr;  // whose field
    HWND edit = nullptr;                      // the edit it was typed into
    std::string vehicle;                      // "SKARVEL"
    std::string label;                        // the field's label: "Mass"
    std::string typed;                        // what commit read: "1,5"
    std::string saved;                        // as Save writes it: "1.0"
};

// The state of the editor window: its handle, the record it shows, the 18
// slots of its extra panel (slot n is slots[n - 1]) and the values typed
// since the last Save that were not read whole, one per field, in the
// order they were first committed.
struct EditorView {
    HWND dialog = nullptr;
    HandlingRecord* CurrentRecord = nullptr;
    ExtraSlot ExtraPanel[kExtraValueCount] = {};
    std::vector<TypedValue> typedNotReadWhole;
};

// The editor window's one view.
EditorView& editorView();

// Looks up the edit and the label of slot `slot` (1 to 18) in the window by
// identifier and keeps their handles in the ExtraPanel.
void bindExtraSlot(int slot, int editId, int labelId);

// Fills the four drop-down lists of standard values (drive type, engine
// type, front and rear lights) with their columns' entries, in order, so an
// entry's index is what it stands for.
void fillValueLists();

// Puts the CurrentRecord into the controls: numbers as text, the drive,
// engine and light types as list selections, bABS and flag bits 0 to 26 as
// check boxes, the nine labels with a boat meaning, and the extra panel
// (bike, else boat, else flying values). Without a CurrentRecord it changes
// nothing.
void showRecord();

// Copies the controls into the CurrentRecord: edits read through a
// 32-character buffer (a text not read whole, such as "1,5" or "abc", is
// stored as read and kept in typedNotReadWhole until it is read whole or
// saved), a list without selection keeps its value, each of
// the 27 flag boxes sets or clears its own bit of nFlags (the bits no box
// shows are kept), and the panel into the extra record it shows.
// Without a CurrentRecord it changes nothing.
void commitRecord();

// The text an edit shows for a float with `decimals` decimals: fixed-point,
// half-way rounded away from zero; for a value whose fixed text would not
// survive the 31 characters read back, the shortest exponent form that reads
// back as the same float.
void floatEditText(char (&text)[32], float value, int decimals);
