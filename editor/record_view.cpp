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

// An edit of a standard value; exactly one of the two accessors is set.
struct EditField {
    int control;
    float* (*floatOf)(HandlingRecord&);
    std::int32_t* (*intOf)(HandlingRecord&);
};

#define FLOAT_FIELD(id, member) {id, [](HandlingRecord& r) { return &r.member; }, nullptr}
#define INT_FIELD(id, member) {id, nullptr, [](HandlingRecord& r) { return &r.member; }}

// In the order of the record's fields.
const EditField kEditFields[] = {
    FLOAT_FIELD(IDC_MASS, fMass),
    FLOAT_FIELD(IDC_DIMENSION_X, Dimensions.x),
    FLOAT_FIELD(IDC_DIMENSION_Y, Dimensions.y),
    FLOAT_FIELD(IDC_DIMENSION_Z, Dimensions.z),
    FLOAT_FIELD(IDC_CENTRE_OF_MASS_X, CentreOfMass.x),
    FLOAT_FIELD(IDC_CENTRE_OF_MASS_Y, CentreOfMass.y),
    FLOAT_FIELD(IDC_CENTRE_OF_MASS_Z, CentreOfMass.z),
    INT_FIELD(IDC_PERCENT_SUBMERGED, nPercentSubmerged),
    FLOAT_FIELD(IDC_TRACTION_MULTIPLIER, fTractionMultiplier),
    FLOAT_FIELD(IDC_TRACTION_LOSS, fTractionLoss),
    FLOAT_FIELD(IDC_TRACTION_BIAS, fTractionBias),
    INT_FIELD(IDC_NUMBER_OF_GEARS, TransmissionData.nNumberOfGears),
    FLOAT_FIELD(IDC_MAX_VELOCITY, TransmissionData.fMaxVelocity),
    FLOAT_FIELD(IDC_ENGINE_ACCELERATION, TransmissionData.fEngineAcceleration),
    FLOAT_FIELD(IDC_BRAKE_DECELERATION, fBrakeDeceleration),
    FLOAT_FIELD(IDC_BRAKE_BIAS, fBrakeBias),
    FLOAT_FIELD(IDC_STEERING_LOCK, fSteeringLock),
    FLOAT_FIELD(IDC_SUSPENSION_FORCE_LEVEL, fSuspensionForceLevel),
    FLOAT_FIELD(IDC_SUSPENSION_DAMPING_LEVEL, fSuspensionDampingLevel),
    FLOAT_FIELD(IDC_SEAT_OFFSET_DISTANCE, fSeatOffsetDistance),
    FLOAT_FIELD(IDC_COLLISION_DAMAGE_MULTIPLIER, fCollisionDamageMultiplier),
    INT_FIELD(IDC_MONETARY_VALUE, nMonetaryValue),
    FLOAT_FIELD(IDC_SUSPENSION_UPPER_LIMIT, fSuspensionUpperLimit),
    FLOAT_FIELD(IDC_SUSPENSION_LOWER_LIMIT, fSuspensionLowerLimit),
    FLOAT_FIELD(IDC_SUSPENSION_BIAS, fSuspensionBias),
    FLOAT_FIELD(IDC_SUSPENSION_ANTI_DIVE, fSuspensionAntiDive),
};

#undef FLOAT_FIELD
#undef INT_FIELD

constexpr int kStandardDecimals = 2;
constexpr int kPanelDecimals = 6;

// The characters the drive and engine type lists stand for, by index.
constexpr char kDriveTypes[] = "FR4";
constexpr char kEngineTypes[] = "PDE";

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

// The nine labels whose text follows IS_BOAT, in the order of the boat
// meanings table of the model.
struct DualLabel {
    int control;
    const char* carText;
};
constexpr DualLabel kDualLabels[] = {
    {IDC_TRACTION_MULTIPLIER_LABEL, "Traction Multiplier"},
    {IDC_TRACTION_LOSS_LABEL, "Traction Loss"},
    {IDC_TRACTION_BIAS_LABEL, "Traction Bias"},
    {IDC_BRAKE_DECELERATION_LABEL, "Brake Deceleration"},
    {IDC_BRAKE_BIAS_LABEL, "Brake Bias"},
    {IDC_SUSPENSION_FORCE_LEVEL_LABEL, "Suspension Force Level"},
    {IDC_SUSPENSION_DAMPING_LEVEL_LABEL, "Suspension Damping Level"},
    {IDC_SUSPENSION_LOWER_LIMIT_LABEL, "Suspension Lower Limit"},
    {IDC_SUSPENSION_BIAS_LABEL, "Suspension Front/Rear Bias"},
};
static_assert(std::size(kDualLabels) == std::tuple_size_v<decltype(kBoatMeanings)>);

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

// ---------------------------------------------------------------------------
// The extra panel
// ---------------------------------------------------------------------------

struct PanelSource {
    ExtraRecord* extra;
    ExtraKind kind;
    const char* caption;
};

// The extra line the panel shows: bike, else boat, else flying.
PanelSource panelSourceOf(HandlingRecord& record) {
    if (record.bikeExtra != nullptr) return {record.bikeExtra, ExtraKind::Bike, "Bike Data"};
    if (record.boatExtra != nullptr) return {record.boatExtra, ExtraKind::Boat, "Boat Data"};
    if (record.flyingExtra != nullptr)
        return {record.flyingExtra, ExtraKind::Flying, "Plane/Heli Data"};
    return {nullptr, ExtraKind::Boat, "Unused"};
}

void showPanel(HandlingRecord& record) {
    const PanelSource source = panelSourceOf(record);
    SetWindowTextA(GetDlgItem(dialog(), IDC_EXTRA_PANEL), source.caption);
    for (int index = 0; index < kExtraValueCount; ++index) {
        const ExtraSlot& slot = editorView().ExtraPanel[index];
        const std::string_view name =
            source.extra != nullptr ? extraValueName(source.kind, index) : std::string_view();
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
        if (field.floatOf != nullptr)
            showFloat(GetDlgItem(dialog(), field.control), *field.floatOf(*record),
                      kStandardDecimals);
        else
            showInt(field.control, *field.intOf(*record));
    }
    select(IDC_DRIVE_TYPE, indexOf(kDriveTypes, record->TransmissionData.nDriveType));
    select(IDC_ENGINE_TYPE, indexOf(kEngineTypes, record->TransmissionData.nEngineType));
    setCheck(IDC_ABS, record->bABS != 0);

    for (int bit = 0; bit < kFlagCount; ++bit)
        setCheck(kFlagBoxes[bit], (record->nFlags >> bit) & 1u);
    select(IDC_FRONT_LIGHTS, record->nFrontLights);
    select(IDC_REAR_LIGHTS, record->nRearLights);

    const bool isBoat = (record->nFlags & kFlagIsBoat) != 0;
    for (std::size_t i = 0; i < std::size(kDualLabels); ++i) {
        const std::string boatText(kBoatMeanings[i].boatMeaning);
        SetDlgItemTextA(dialog(), kDualLabels[i].control,
                        isBoat ? boatText.c_str() : kDualLabels[i].carText);
    }
    showPanel(*record);
}

void commitRecord() {
    HandlingRecord* record = editorView().CurrentRecord;
    if (record == nullptr) return;

    for (const EditField& field : kEditFields) {
        HWND edit = GetDlgItem(dialog(), field.control);
        if (field.floatOf != nullptr)
            *field.floatOf(*record) = readFloat(edit);
        else
            *field.intOf(*record) = readInt(edit);
    }
    if (const LRESULT drive = selectedIndex(IDC_DRIVE_TYPE); drive >= 0 && drive < 3)
        record->TransmissionData.nDriveType = kDriveTypes[drive];
    if (const LRESULT engine = selectedIndex(IDC_ENGINE_TYPE); engine >= 0 && engine < 3)
        record->TransmissionData.nEngineType = kEngineTypes[engine];
    record->bABS = isChecked(IDC_ABS) ? 1 : 0;

    std::uint32_t flags = 0;
    for (int bit = 0; bit < kFlagCount; ++bit)
        if (isChecked(kFlagBoxes[bit])) flags |= 1u << bit;
    record->nFlags = flags;

    if (const LRESULT front = selectedIndex(IDC_FRONT_LIGHTS); front != CB_ERR)
        record->nFrontLights = static_cast<std::int32_t>(front);
    if (const LRESULT rear = selectedIndex(IDC_REAR_LIGHTS); rear != CB_ERR)
        record->nRearLights = static_cast<std::int32_t>(rear);

    commitPanel(*record);
}
