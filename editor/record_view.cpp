#include "record_view.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "numbers.h"
#include "resource.h"

namespace {

// ---------------------------------------------------------------------------
// Tables: which control shows which field
// ---------------------------------------------------------------------------

// An edit of a standard value: a Float or an Int column.
struct EditField {
    int control;
    const StandardColumn* column;
};

// In the order of the record's fields.
const EditField kEditFields[] = {
    {IDC_MASS, &standardColumn("fMass")},
    {IDC_DIMENSION_X, &standardColumn("Dimensions.x")},
    {IDC_DIMENSION_Y, &standardColumn("Dimensions.y")},
    {IDC_DIMENSION_Z, &standardColumn("Dimensions.z")},
    {IDC_CENTRE_OF_MASS_X, &standardColumn("CentreOfMass.x")},
    {IDC_CENTRE_OF_MASS_Y, &standardColumn("CentreOfMass.y")},
    {IDC_CENTRE_OF_MASS_Z, &standardColumn("CentreOfMass.z")},
    {IDC_PERCENT_SUBMERGED, &standardColumn("nPercentSubmerged")},
    {IDC_TRACTION_MULTIPLIER, &standardColumn("fTractionMultiplier")},
    {IDC_TRACTION_LOSS, &standardColumn("fTractionLoss")},
    {IDC_TRACTION_BIAS, &standardColumn("fTractionBias")},
    {IDC_NUMBER_OF_GEARS, &standardColumn("TransmissionData.nNumberOfGears")},
    {IDC_MAX_VELOCITY, &standardColumn("TransmissionData.fMaxVelocity")},
    {IDC_ENGINE_ACCELERATION, &standardColumn("TransmissionData.fEngineAcceleration")},
    {IDC_BRAKE_DECELERATION, &standardColumn("fBrakeDeceleration")},
    {IDC_BRAKE_BIAS, &standardColumn("fBrakeBias")},
    {IDC_STEERING_LOCK, &standardColumn("fSteeringLock")},
    {IDC_SUSPENSION_FORCE_LEVEL, &standardColumn("fSuspensionForceLevel")},
    {IDC_SUSPENSION_DAMPING_LEVEL, &standardColumn("fSuspensionDampingLevel")},
    {IDC_SEAT_OFFSET_DISTANCE, &standardColumn("fSeatOffsetDistance")},
    {IDC_COLLISION_DAMAGE_MULTIPLIER, &standardColumn("fCollisionDamageMultiplier")},
    {IDC_MONETARY_VALUE, &standardColumn("nMonetaryValue")},
    {IDC_SUSPENSION_UPPER_LIMIT, &standardColumn("fSuspensionUpperLimit")},
    {IDC_SUSPENSION_LOWER_LIMIT, &standardColumn("fSuspensionLowerLimit")},
    {IDC_SUSPENSION_BIAS, &standardColumn("fSuspensionBias")},
    {IDC_SUSPENSION_ANTI_DIVE, &standardColumn("fSuspensionAntiDive")},
};

// A drop-down list of a standard value: entry n stands for the n-th of a
// Choice column's characters, or for the Int value n.
const EditField kListFields[] = {
    {IDC_DRIVE_TYPE, &standardColumn("TransmissionData.nDriveType")},
    {IDC_ENGINE_TYPE, &standardColumn("TransmissionData.nEngineType")},
    {IDC_FRONT_LIGHTS, &standardColumn("nFrontLights")},
    {IDC_REAR_LIGHTS, &standardColumn("nRearLights")},
};

constexpr int kStandardDecimals = 2;
constexpr int kPanelDecimals = 6;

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

float readFloat(HWND edit) {
    char text[32];
    readEdit(edit, text);
    return parseFloatText(text);
}

std::int32_t readInt(HWND edit) {
    char text[32];
    readEdit(edit, text);
    return parseIntText(text);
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
    else if (static_cast<std::size_t>(index) < std::strlen(column.choices))
        choiceOf(record, column) = column.choices[index];
}

// ---------------------------------------------------------------------------
// The extra panel
// ---------------------------------------------------------------------------

struct PanelSource {
    ExtraRecord* extra;
    const ExtraLineKind* kind;
};

// The extra line the panel shows: bike, else boat, else flying.
constexpr ExtraKind kPanelOrder[] = {ExtraKind::Bike, ExtraKind::Boat, ExtraKind::Flying};

PanelSource panelSourceOf(HandlingRecord& record) {
    for (ExtraKind kind : kPanelOrder) {
        const ExtraLineKind& row = extraLineKind(kind);
        if (record.*row.link != nullptr) return {record.*row.link, &row};
    }
    return {nullptr, nullptr};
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
            showFloat(slot.edit, source.extra->values[index], kPanelDecimals);
    }
}

void commitPanel(HandlingRecord& record) {
    const PanelSource source = panelSourceOf(record);
    if (source.extra == nullptr) return;
    for (int index = 0; index < kExtraValueCount; ++index)
        source.extra->values[index] = readFloat(editorView().ExtraPanel[index].edit);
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
                      kStandardDecimals);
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
        if (field.column->kind == ColumnKind::Float)
            floatOf(*record, *field.column) = readFloat(edit);
        else
            intOf(*record, *field.column) = readInt(edit);
    }
    for (const EditField& field : kListFields) commitList(field, *record);
    record->bABS = isChecked(IDC_ABS) ? 1 : 0;

    std::uint32_t flags = 0;
    for (int bit = 0; bit < kFlagCount; ++bit)
        if (isChecked(kFlagBoxes[bit])) flags |= 1u << bit;
    record->nFlags = flags;

    commitPanel(*record);
}
