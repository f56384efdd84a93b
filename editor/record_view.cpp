#include "record_view.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "numbers.h"
#include "resource.h"

namespace {

// ---------------------------------------------------------------------------
// Tables: which control shows which field
// ---------------------------------------------------------------------------

// An edit of a standard value: a Float or an Int column, and its label in
// the window (for a car; a boat's is the column's boat meaning, if any).
struct EditField {
    int control;
    const StandardColumn* column;
    const char* label = "";
};

// In the order of the record's fields.
const EditField kEditFields[] = {
    {IDC_MASS, &standardColumn("fMass"), "Mass"},
    {IDC_DIMENSION_X, &standardColumn("Dimensions.x"), "Dimensions X"},
    {IDC_DIMENSION_Y, &standardColumn("Dimensions.y"), "Dimensions Y"},
    {IDC_DIMENSION_Z, &standardColumn("Dimensions.z"), "Dimensions Z"},
    {IDC_CENTRE_OF_MASS_X, &standardColumn("CentreOfMass.x"), "Center Of Mass X"},
    {IDC_CENTRE_OF_MASS_Y, &standardColumn("CentreOfMass.y"), "Center Of Mass Y"},
    {IDC_CENTRE_OF_MASS_Z, &standardColumn("CentreOfMass.z"), "Center Of Mass Z"},
    {IDC_PERCENT_SUBMERGED, &standardColumn("nPercentSubmerged"), "Percent Submerged"},
    {IDC_TRACTION_MULTIPLIER, &standardColumn("fTractionMultiplier"), "Traction Multiplier"},
    {IDC_TRACTION_LOSS, &standardColumn("fTractionLoss"), "Traction Loss"},
    {IDC_TRACTION_BIAS, &standardColumn("fTractionBias"), "Traction Bias"},
    {IDC_NUMBER_OF_GEARS, &standardColumn("TransmissionData.nNumberOfGears"), "Number Of Gears"},
    {IDC_MAX_VELOCITY, &standardColumn("TransmissionData.fMaxVelocity"), "Max Velocity"},
    {IDC_ENGINE_ACCELERATION, &standardColumn("TransmissionData.fEngineAcceleration"), "Engine Acceleration"},
    {IDC_BRAKE_DECELERATION, &standardColumn("fBrakeDeceleration"), "Brake Deceleration"},
    {IDC_BRAKE_BIAS, &standardColumn("fBrakeBias"), "Brake Bias"},
    {IDC_STEERING_LOCK, &standardColumn("fSteeringLock"), "Steering Lock"},
    {IDC_SUSPENSION_FORCE_LEVEL, &standardColumn("fSuspensionForceLevel"), "Suspension Force Level"},
    {IDC_SUSPENSION_DAMPING_LEVEL, &standardColumn("fSuspensionDampingLevel"), "Suspension Damping Level"},
    {IDC_SEAT_OFFSET_DISTANCE, &standardColumn("fSeatOffsetDistance"), "Seat Offset Distance"},
    {IDC_COLLISION_DAMAGE_MULTIPLIER, &standardColumn("fCollisionDamageMultiplier"), "Collision Damage Multiplier"},
    {IDC_MONETARY_VALUE, &standardColumn("nMonetaryValue"), "Monetary Value"},
    {IDC_SUSPENSION_UPPER_LIMIT, &standardColumn("fSuspensionUpperLimit"), "Suspension Upper Limit"},
    {IDC_SUSPENSION_LOWER_LIMIT, &standardColumn("fSuspensionLowerLimit"), "Suspension Lower Limit"},
    {IDC_SUSPENSION_BIAS, &standardColumn("fSuspensionBias"), "Suspension Front/Rear Bias"},
    {IDC_SUSPENSION_ANTI_DIVE, &standardColumn("fSuspensionAntiDive"), "Suspension Anti-dive Multiplier"},
};

// A drop-down list of a standard value: entry n stands for the n-th of a
// Choice column's characters, or for the Int value n.
const EditField kListFields[] = {
    {IDC_DRIVE_TYPE, &standardColumn("TransmissionData.nDriveType")},
    {IDC_ENGINE_TYPE, &standardColumn("TransmissionData.nEngineType")},
    {IDC_FRONT_LIGHTS, &standardColumn("nFrontLights")},
    {IDC_REAR_LIGHTS, &standardColumn("nRearLights")},
};

// The check box of each flag bit, bit 0 first.
constexpr int kFlagBoxes[kFlagCount] = {
    IDC_FLAG_1G_BOOST,        IDC_FLAG_2G_BOOST,      IDC_FLAG_REV_BONNET,
    IDC_FLAG_HANGING_BOOT,    IDC_FLAG_NO_DOORS,      IDC_FLAG_IS_VAN,
    IDC_FLAG_IS_BUS,          IDC_FLAG_IS_LOW,        IDC_FLAG_DBL_EXHAUST,
    IDC_FLAG_TAILGATE_BOOT,   IDC_FLAG_NOSWING_BOOT,  IDC_FLAG_NONPLAYER_STABILISER,
    IDC_FLAG_NEUTRALHANDLING, IDC_FLAG_HAS_NO_ROOF,   IDC_FLAG_IS_BIG,
    IDC_FLAG_HALOGEN_LIGHTS,  IDC_FLAG_IS_BIKE,       IDC_FLAG_IS_HELI,
    IDC_FLAG_IS_PLANE,        IDC_FLAG_IS_BOAT,       IDC_FLAG_NO_EXHAUST,
    IDC_FLAG_REARWHEEL_1ST,   IDC_FLAG_HANDBRAKE_TYRE, IDC_FLAG_SIT_IN_BOAT,
    IDC_FLAG_FAT_REARW,       IDC_FLAG_NARROW_FRONTW, IDC_FLAG_GOOD_INSAND,
};

// The labels whose text follows IS_BOAT: the car's text, or the column's
// boat meaning.
struct DualLabel {
    int control;
    const char* carText;
    const StandardColumn* column;
};
constexpr DualLabel kDualLabels[] = {
    {IDC_TRACTION_MULTIPLIER_LABEL, "Traction Multiplier", &standardColumn("fTractionMultiplier")},
    {IDC_TRACTION_LOSS_LABEL, "Traction Loss", &standardColumn("fTractionLoss")},
    {IDC_TRACTION_BIAS_LABEL, "Traction Bias", &standardColumn("fTractionBias")},
    {IDC_BRAKE_DECELERATION_LABEL, "Brake Deceleration", &standardColumn("fBrakeDeceleration")},
    {IDC_BRAKE_BIAS_LABEL, "Brake Bias", &standardColumn("fBrakeBias")},
    {IDC_SUSPENSION_FORCE_LEVEL_LABEL, "Suspension Force Level", &standardColumn("fSuspensionForceLevel")},
    {IDC_SUSPENSION_DAMPING_LEVEL_LABEL, "Suspension Damping Level", &standardColumn("fSuspensionDampingLevel")},
    {IDC_SUSPENSION_LOWER_LIMIT_LABEL, "Suspension Lower Limit", &standardColumn("fSuspensionLowerLimit")},
    {IDC_SUSPENSION_BIAS_LABEL, "Suspension Front/Rear Bias", &standardColumn("fSuspensionBias")},
};

// ---------------------------------------------------------------------------
// Control helpers
// ---------------------------------------------------------------------------

HWND dialog() { return editorView().dialog; }

LRESULT sendTo(int control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendDlgItemMessageA(dialog(), control, message, wParam, lParam);
}

void setText(HWND window, const char* text) {
    SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void setCheck(int control, bool checked) {
    sendTo(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool isChecked(int control) { return sendTo(control, BM_GETCHECK) == BST_CHECKED; }

void showFloat(HWND edit, float value, int decimals) {
    char text[32];
    floatEditText(text, value, decimals);
    setText(edit, text);
}

void showInt(int control, std::int32_t value) {
    char text[16];
    formatInt(text, value);
    sendTo(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

// What an edit holds, as far as the 32-character read-back buffer carries.
void readEdit(HWND edit, char (&text)[32]) {
    text[0] = '\0';
    SendMessageA(edit, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
}

// What commit read from an edit, and whether that was all of its text.
struct EditRead {
    char text[32];
    bool whole = true;
};

// The read-back takes at most 31 characters: more is not read whole.
bool fitsReadBack(HWND edit) { return SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0) < 32; }

float readFloat(HWND edit, EditRead& read) {
    readEdit(edit, read.text);
    std::size_t used = 0;
    const float value = parseFloatText(read.text, &used);
    read.whole = readsWhole(read.text, used, NumberKind::Float) && fitsReadBack(edit);
    return value;
}

std::int32_t readInt(HWND edit, EditRead& read) {
    readEdit(edit, read.text);
    std::size_t used = 0;
    const std::int32_t value = parseIntText(read.text, &used);
    read.whole = readsWhole(read.text, used, NumberKind::Int) && fitsReadBack(edit);
    return value;
}

// Whether the edit holds text the user typed: not the text showRecord
// puts there for the value the record held before this commit.
bool typedOver(const EditRead& read, const char* shownBefore) { return std::strcmp(read.text, shownBefore) != 0; }

// Keeps what Save is to ask about a text typed into the edit, or forgets
// it when the text typed now was read whole. An edit still showing the
// stored value (the vehicle chosen again) keeps what was typed before.
void noteTyped(const HandlingRecord& record, HWND edit, std::string_view label, const EditRead& read,
               const std::string& saved, const char* shownBefore) {
    if (!typedOver(read, shownBefore)) return;
    std::vector<TypedValue>& typed = editorView().typedNotReadWhole;
    auto same = [&](const TypedValue& value) { return value.record == &record && value.edit == edit; };
    auto found = std::find_if(typed.begin(), typed.end(), same);
    if (read.whole) {
        if (found != typed.end()) typed.erase(found);
        return;
    }
    std::string text = read.text;
    if (!fitsReadBack(edit)) text += "...";
    TypedValue value{&record, edit, std::string(identifierOf(record)), std::string(label), text, saved};
    if (found != typed.end()) *found = std::move(value);
    else typed.push_back(std::move(value));
}

std::string writtenFloat(float value, int decimals) { return formatFixed(value, decimals); }

std::string writtenInt(std::int32_t value) {
    char text[12];
    return std::string(text, formatInt(text, value));
}

// The selected index, or CB_ERR with no selection.
LRESULT selectedIndex(int control) { return sendTo(control, CB_GETCURSEL); }

// Selecting an index outside the list clears the selection.
void select(int control, std::int32_t index) {
    sendTo(control, CB_SETCURSEL, static_cast<WPARAM>(static_cast<LONG_PTR>(index)));
}

int indexOf(const char* choices, char value) {
    const char* found = std::strchr(choices, value);
    return found != nullptr && value != '\0' ? static_cast<int>(found - choices) : -1;
}

void showList(const EditField& field, HandlingRecord& record) {
    const StandardColumn& column = *field.column;
    if (column.kind == ColumnKind::Choice)
        select(field.control, indexOf(column.choices, choiceOf(record, column)));
    else
        select(field.control, intOf(record, column));
}

// A list without selection keeps its value.
void commitList(const EditField& field, HandlingRecord& record) {
    const StandardColumn& column = *field.column;
    const LRESULT index = selectedIndex(field.control);
    if (index < 0) return;
    if (column.kind != ColumnKind::Choice)
        intOf(record, column) = static_cast<std::int32_t>(index);
    else if (static_cast<std::size_t>(index) < entryCount(column))
        choiceOf(record, column) = column.choices[index];
}

// ---------------------------------------------------------------------------
// The extra panel
// ---------------------------------------------------------------------------

struct PanelSource {
    ExtraRecord* extra;
    const ExtraLineKind* kind;
};

// The extra line the panel shows: of the kinds the vehicle has a line of,
// the one of the lowest panel place.
PanelSource panelSourceOf(HandlingRecord& record) {
    PanelSource source{nullptr, nullptr};
    for (const ExtraLineKind& row : kExtraLineKinds)
        if (record.*row.link != nullptr && (source.kind == nullptr || row.panelPlace < source.kind->panelPlace))
            source = {record.*row.link, &row};
    return source;
}

void showPanel(HandlingRecord& record) {
    const PanelSource source = panelSourceOf(record);
    const std::string caption(source.extra != nullptr ? source.kind->panelCaption : "Unused");
    SetWindowTextA(GetDlgItem(dialog(), IDC_EXTRA_PANEL), caption.c_str());
    for (std::size_t index = 0; index < kExtraValueCount; ++index) {
        const ExtraSlot& slot = editorView().ExtraPanel[index];
        const std::string_view name =
            source.extra != nullptr ? source.kind->values[index].name : std::string_view();
        const std::string label(name);
        setText(slot.label, label.c_str());
        EnableWindow(slot.edit, name.empty() ? FALSE : TRUE);
        if (name.empty())
            setText(slot.edit, "");
        else
            showFloat(slot.edit, source.extra->values[index], source.kind->values[index].shownDecimals);
    }
}

void commitPanel(HandlingRecord& record) {
    const PanelSource source = panelSourceOf(record);
    if (source.extra == nullptr) return;
    for (int index = 0; index < kExtraValueCount; ++index) {
        const ExtraColumn& column = source.kind->values[static_cast<std::size_t>(index)];
        HWND edit = editorView().ExtraPanel[index].edit;
        EditRead read;
        float& value = source.extra->values[index];
        char shown[32];
        floatEditText(shown, value, column.shownDecimals);
        value = readFloat(edit, read);
        // A slot the kind does not use is disabled and blank; it stores 0.
        if (column.name.empty()) continue;
        noteTyped(record, edit, column.name, read, writtenFloat(value, column.decimals), shown);
    }
}

// The label a field has in the window for this record.
std::string_view labelOf(const EditField& field, const HandlingRecord& record) {
    const bool isBoat = (record.nFlags & kFlagIsBoat) != 0;
    return isBoat && !field.column->boatMeaning.empty() ? field.column->boatMeaning : field.label;
}

}  // namespace

EditorView& editorView() {
    static EditorView view;
    return view;
}

void floatEditText(char (&text)[32], float value, int decimals) {
    char fixed[kFixedTextCapacity];
    const std::size_t length = formatFixed(fixed, value, decimals);
    if (length < sizeof text) {
        std::memcpy(text, fixed, length + 1);
        return;
    }
    // Only magnitudes far beyond any handling value get here; the shortest
    // exponent form reads back as the same float.
    const auto result = std::to_chars(text, text + sizeof text - 1, value);
    *result.ptr = '\0';
}

void fillValueLists() {
    for (const EditField& field : kListFields) {
        sendTo(field.control, CB_RESETCONTENT);
        for (std::size_t entry = 0; entry < entryCount(*field.column); ++entry) {
            const std::string text(field.column->entries[entry]);
            sendTo(field.control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
    }
}

void bindExtraSlot(int slot, int editId, int labelId) {
    ExtraSlot& bound = editorView().ExtraPanel[slot - 1];
    bound.edit = GetDlgItem(dialog(), editId);
    bound.label = GetDlgItem(dialog(), labelId);
}

void showRecord() {
    HandlingRecord* record = editorView().CurrentRecord;
    if (record == nullptr) return;

    for (const EditField& field : kEditFields) {
        if (field.column->kind == ColumnKind::Float)
            showFloat(GetDlgItem(dialog(), field.control), floatOf(*record, *field.column),
                      field.column->shownDecimals);
        else
            showInt(field.control, intOf(*record, *field.column));
    }
    for (const EditField& field : kListFields) showList(field, *record);
    setCheck(IDC_ABS, record->bABS != 0);

    for (int bit = 0; bit < kFlagCount; ++bit)
        setCheck(kFlagBoxes[bit], (record->nFlags >> bit) & 1u);

    const bool isBoat = (record->nFlags & kFlagIsBoat) != 0;
    for (const DualLabel& label : kDualLabels) {
        const std::string boatText(label.column->boatMeaning);
        SetDlgItemTextA(dialog(), label.control, isBoat ? boatText.c_str() : label.carText);
    }
    showPanel(*record);
}

void commitRecord() {
    HandlingRecord* record = editorView().CurrentRecord;
    if (record == nullptr) return;

    for (const EditField& field : kEditFields) {
        HWND edit = GetDlgItem(dialog(), field.control);
        EditRead read;
        std::string saved;
        char shown[32];
        if (field.column->kind == ColumnKind::Float) {
            float& value = floatOf(*record, *field.column);
            floatEditText(shown, value, field.column->shownDecimals);
            value = readFloat(edit, read);
            saved = writtenFloat(value, field.column->decimals);
        } else {
            std::int32_t& value = intOf(*record, *field.column);
            formatInt(shown, value);
            value = readInt(edit, read);
            saved = writtenInt(value);
        }
        noteTyped(*record, edit, labelOf(field, *record), read, saved, shown);
    }
    for (const EditField& field : kListFields) commitList(field, *record);
    record->bABS = isChecked(IDC_ABS) ? 1 : 0;

    // Each box sets or clears its own bit; bits no box shows (27 to 31, as
    // a file may carry them) stay as they were read.
    std::uint32_t flags = record->nFlags;
    for (int bit = 0; bit < kFlagCount; ++bit) {
        const std::uint32_t mask = 1u << bit;
        flags = isChecked(kFlagBoxes[bit]) ? flags | mask : flags & ~mask;
    }
    record->nFlags = flags;

    commitPanel(*record);
}
