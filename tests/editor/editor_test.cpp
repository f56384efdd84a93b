// The editor window on the Linux layer: the real dialog procedure on the
// real template, created modeless and driven with the messages a user's
// actions send. Message boxes are answered by the layer's test hook.
#include "editor_dialog.h"
#include "game_directory.h"
#include "record_view.h"
#include "resource.h"
#include "startup.h"
#include "test_hook.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace tarvek::layer;

namespace {

// ---------------------------------------------------------------------------
// Handling file text
// ---------------------------------------------------------------------------

// The 33 tokens of a standard line, A to ag, of an ordinary car.
const std::array<std::string, 33> kCarTokens = {
    "CAR",   "1500.0", "2.0", "4.5",  "1.4",  "0.0",   "0.1", "-0.2", "75", "1.1", "0.8",
    "0.517", "5",      "160.0", "20.0", "R",  "P",     "8.0", "0.5",  "1",  "32.0", "1.2",
    "0.1",   "0.25",   "0.5", "20000", "0.3", "-0.15", "0.5", "0.0",  "4000", "1",  "2"};

// Zero-based places in kCarTokens: token 30 is "4000", token 31 "1" and token 32 "2". The enum is
// unscoped so its names convert to the int keys of vehicleLine's map.
enum Column { kIdentifier = 0, kFlags = 30, kFrontLights = 31, kRearLights = 32 };

// A standard line of the car with `identifier` and some columns changed.
std::string vehicleLine(const std::string& identifier,
                        const std::map<int, std::string>& changes = {}) {
    // A copy, so one line's changes never reach the next. The changes go in after the identifier,
    // so a change to column 0 would win over it. Keys must be 0 to 32, since operator[] checks no
    // bounds.
    std::array<std::string, 33> tokens = kCarTokens;
    tokens[kIdentifier] = identifier;
    for (const auto& [column, token] : changes) tokens[static_cast<std::size_t>(column)] = token;
    std::string line;
    // The line is empty only before the first token, so single spaces stand between tokens and
    // none at the start.
    for (const std::string& token : tokens) line += (line.empty() ? "" : " ") + token;
    return line + "\r\n";
}

// An extra line of `marker` with values 1.5, 2.5, ... for `count` values.
std::string extraLine(char marker, const std::string& identifier, int count) {
    // The marker is the first character of the line. extraLine('%', "CAR", 2) gives "% CAR 1.5
    // 2.5" and CR LF, so slot n holds n + 1.5 and a value that lands in a wrong slot shows up in a
    // comparison.
    std::string line(1, marker);
    line += " " + identifier;
    for (int i = 0; i < count; ++i) line += " " + std::to_string(i + 1) + ".5";
    return line + "\r\n";
}

// ---------------------------------------------------------------------------
// The fixture: a game folder, a remembered directory, the editor window
// ---------------------------------------------------------------------------

class EditorTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the window goes while its folders,
    // environment and test hook still stand. dialog_ is null when open stopped at an assertion
    // before creating the window.
    void TearDown() override {
        if (dialog_ != nullptr) DestroyWindow(dialog_);
    }

    fs::path handlingPath() const { return game_.path() / "data" / "handling.cfg"; }

    // Writes the handling file, remembers the game folder and opens the
    // editor window on it.
    void open(const std::string& fileText) {
        // The file and the remembered folder must be in place before the window is created,
        // because the editor loads its file at its start. The fatal assertions below return from
        // open alone: the test body still runs on.
        fs::create_directories(game_.path() / "data");
        writeBytes(handlingPath(), fileText);
        char directory[kPathBufferSize] = {};
        std::strcpy(directory, (game_.path().string() + "/").c_str());
        ASSERT_TRUE(storeGameDirectory(kGameDirectoryValueName, directory, kPathBufferSize));
        dialog_ = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(IDD_EDITOR), nullptr,
                                     editorDialogProc, 0);
        ASSERT_NE(dialog_, nullptr);
    }

    HWND control(int id) const { return GetDlgItem(dialog_, id); }

    // Up to 255 characters of a control's text. The buffer starts zeroed, so a control without
    // text gives an empty string.
    std::string text(int id) const {
        char buffer[256] = {};
        GetWindowTextA(control(id), buffer, sizeof buffer);
        return buffer;
    }

    // Replaces the whole text of an edit, as if the user had typed it. The record keeps its old
    // value until something commits: a call of commitRecord, a choice of another vehicle, a click
    // on IS_BOAT or Save.
    void type(int id, const char* newText) { SetDlgItemTextA(dialog_, id, newText); }

    bool checked(int id) const {
        return SendDlgItemMessageA(dialog_, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }

    // The zero-based index of the chosen entry, or CB_ERR when the list shows blank.
    LRESULT selection(int id) const { return SendDlgItemMessageA(dialog_, id, CB_GETCURSEL, 0, 0); }

    // The entries of a list, in the list's order.
    std::vector<std::string> entries(int id) const {
        std::vector<std::string> result;
        const LRESULT count = SendDlgItemMessageA(dialog_, id, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            // CB_GETLBTEXT is given no buffer size, so an entry must be shorter than 64
            // characters. The buffer is new for each entry and starts zeroed.
            char buffer[64] = {};
            SendDlgItemMessageA(dialog_, id, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                reinterpret_cast<LPARAM>(buffer));
            result.emplace_back(buffer);
        }
        return result;
    }

    // What choosing entry `index` of the vehicle list with the mouse sends.
    void chooseEntry(LRESULT index) {
        // CB_SETCURSEL sends no notification to the dialog, so CBN_SELCHANGE has to follow by
        // hand. The selection is set first, because the handler finds the new entry in the list by
        // then, as it does after a mouse click.
        SendDlgItemMessageA(dialog_, IDC_VEHICLE_LIST, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(IDC_VEHICLE_LIST, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(control(IDC_VEHICLE_LIST)));
    }

    void chooseVehicle(const std::string& identifier) {
        // The index comes from the list, which is sorted, not from the order in the file. The
        // comparison is exact, and of equal identifiers the first is taken; a test that wants the
        // second calls chooseEntry itself.
        const std::vector<std::string> list = entries(IDC_VEHICLE_LIST);
        const auto found = std::find(list.begin(), list.end(), identifier);
        ASSERT_NE(found, list.end()) << identifier;
        chooseEntry(found - list.begin());
    }

    // What a click on a check box does: it toggles, then notifies.
    void click(int id) {
        // BM_SETCHECK sends no BN_CLICKED, so the notification is a message of its own. The box
        // must change before it, or a handler that reads the boxes would commit the state before
        // the click.
        SendDlgItemMessageA(dialog_, id, BM_SETCHECK, checked(id) ? BST_UNCHECKED : BST_CHECKED, 0);
        SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(control(id)));
    }

    // The high word and lParam are 0, the form in which a menu choice reaches a dialog.
    void command(int id) { SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

    // A reference into the session's own set, so a test can read what a commit stored and can also
    // plant a value in it. A miss is reported with EXPECT_NE, because ASSERT_NE can't be used in a
    // function that returns a value.
    HandlingRecord& record(const char* identifier) {
        HandlingRecord* found = findRecord(session().handlingSet, identifier);
        EXPECT_NE(found, nullptr) << identifier;
        return *found;
    }

    const std::vector<ShownMessageBox>& boxes() const { return testHookRecord().messageBoxes; }

    // Members are built in this order and destroyed in reverse. home_ has to stand before xdg_,
    // which takes its path, so XDG_CONFIG_HOME names a scratch folder for the whole test and the
    // user's own settings stay out of it.
    ScratchFolder home_;
    ScratchFolder game_;
    ScopedEnvironment xdg_{"XDG_CONFIG_HOME", home_.path().string()};
    ScopedTestHook hook_;
    HWND dialog_ = nullptr;
};

// ---------------------------------------------------------------------------
// Start
// ---------------------------------------------------------------------------

TEST_F(EditorTest, StartShowsTheAlphabeticallyFirstVehicleWhateverTheFileOrder) {
    // The three names tell a sort that ignores case from one by byte value, which would put
    // "Zebra" before "mango". Apple is last in the file, so its mass on screen shows that the
    // record is found by identifier and not by its place in the file.
    open(vehicleLine("Zebra") + vehicleLine("mango", {{1, "900.0"}}) +
         vehicleLine("Apple", {{1, "1234.5"}}));
    EXPECT_EQ(entries(IDC_VEHICLE_LIST), (std::vector<std::string>{"Apple", "mango", "Zebra"}));
    EXPECT_EQ(selection(IDC_VEHICLE_LIST), 0);
    EXPECT_EQ(text(IDC_MASS), "1234.50");
    EXPECT_EQ(entries(IDC_DRIVE_TYPE), (std::vector<std::string>{"FWD", "RWD", "4WD"}));
    EXPECT_EQ(entries(IDC_ENGINE_TYPE), (std::vector<std::string>{"Petrol", "Diesel", "Electric"}));
    const std::vector<std::string> lights{"Long", "Small", "Big", "Tall"};
    EXPECT_EQ(entries(IDC_FRONT_LIGHTS), lights);
    EXPECT_EQ(entries(IDC_REAR_LIGHTS), lights);
    EXPECT_EQ(GetFocus(), control(IDC_VEHICLE_LIST));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(EditorTest, EveryFieldShowsInItsControl) {
    open(vehicleLine("CAR"));
    // Floats show with two decimals, so 0.517 appears as "0.52", and whole numbers show without a
    // point. Nearly every value differs from its neighbours, so two swapped controls would be
    // noticed.
    const std::map<int, std::string> expected = {
        {IDC_MASS, "1500.00"},
        {IDC_DIMENSION_X, "2.00"},
        {IDC_DIMENSION_Y, "4.50"},
        {IDC_DIMENSION_Z, "1.40"},
        {IDC_CENTRE_OF_MASS_X, "0.00"},
        {IDC_CENTRE_OF_MASS_Y, "0.10"},
        {IDC_CENTRE_OF_MASS_Z, "-0.20"},
        {IDC_PERCENT_SUBMERGED, "75"},
        {IDC_TRACTION_MULTIPLIER, "1.10"},
        {IDC_TRACTION_LOSS, "0.80"},
        {IDC_TRACTION_BIAS, "0.52"},
        {IDC_NUMBER_OF_GEARS, "5"},
        {IDC_MAX_VELOCITY, "160.00"},
        {IDC_ENGINE_ACCELERATION, "20.00"},
        {IDC_BRAKE_DECELERATION, "8.00"},
        {IDC_BRAKE_BIAS, "0.50"},
        {IDC_STEERING_LOCK, "32.00"},
        {IDC_SUSPENSION_FORCE_LEVEL, "1.20"},
        {IDC_SUSPENSION_DAMPING_LEVEL, "0.10"},
        {IDC_SEAT_OFFSET_DISTANCE, "0.25"},
        {IDC_COLLISION_DAMAGE_MULTIPLIER, "0.50"},
        {IDC_MONETARY_VALUE, "20000"},
        {IDC_SUSPENSION_UPPER_LIMIT, "0.30"},
        {IDC_SUSPENSION_LOWER_LIMIT, "-0.15"},
        {IDC_SUSPENSION_BIAS, "0.50"},
        {IDC_SUSPENSION_ANTI_DIVE, "0.00"},
    };
    for (const auto& [id, shown] : expected) EXPECT_EQ(text(id), shown) << "control " << id;

    EXPECT_EQ(selection(IDC_DRIVE_TYPE), 1);   // R
    EXPECT_EQ(selection(IDC_ENGINE_TYPE), 0);  // P
    EXPECT_TRUE(checked(IDC_ABS));
    // The light tokens are indexes into the list as they stand: 1 is "Small" and 2 is "Big".
    EXPECT_EQ(selection(IDC_FRONT_LIGHTS), 1);
    EXPECT_EQ(selection(IDC_REAR_LIGHTS), 2);
    // Flags 4000: bit 14, IS_BIG, and no other box.
    for (int id = IDC_FLAG_1G_BOOST; id <= IDC_FLAG_GOOD_INSAND; ++id)
        EXPECT_EQ(checked(id), id == IDC_FLAG_IS_BIG) << "box " << id;
    EXPECT_EQ(text(IDC_EXTRA_PANEL), "Unused");
}

TEST_F(EditorTest, EachFlagBitShowsInItsBoxAndCommitsBack) {
    // Bit n's box, bit 0 first: 1002 to 1010, then the digit-value-1 boxes
    // of the 4th to 7th digits take 1011 to 1014, the rest 1015 to 1028.
    const int boxOfBit[27] = {1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010,
                              1015, 1016, 1017, 1011, 1018, 1019, 1020, 1012, 1021,
                              1022, 1023, 1013, 1024, 1025, 1026, 1014, 1027, 1028};
    // One vehicle for each bit, with that bit alone in its flags: bit 0 gives "1", bit 4 gives
    // "10", bit 26 gives "4000000". A single file thus tests every box.
    std::string lines;
    for (int bit = 0; bit < 27; ++bit) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", 1u << bit);
        char identifier[16];
        std::snprintf(identifier, sizeof identifier, "BIT%02d", bit);
        lines += vehicleLine(identifier, {{kFlags, hex}});
    }
    open(lines);
    for (int bit = 0; bit < 27; ++bit) {
        char identifier[16];
        std::snprintf(identifier, sizeof identifier, "BIT%02d", bit);
        // Choosing a vehicle first commits the one on screen, so this loop also writes each record
        // back from its boxes. The check below covers all 27 boxes, so one left set from the
        // vehicle before would fail.
        chooseVehicle(identifier);
        for (int id = 1002; id <= 1028; ++id)
            EXPECT_EQ(checked(id), id == boxOfBit[bit]) << "bit " << bit << ", box " << id;
    }
    // BIT26 is still on screen after the loop and not yet committed. Without this step the last
    // comparison would see its flags only as they were read from the file.
    chooseVehicle("BIT00");  // commits the last one shown
    for (int bit = 0; bit < 27; ++bit) {
        char identifier[16];
        std::snprintf(identifier, sizeof identifier, "BIT%02d", bit);
        EXPECT_EQ(record(identifier).nFlags, 1u << bit);
    }
}

// ---------------------------------------------------------------------------
// Commit
// ---------------------------------------------------------------------------

TEST_F(EditorTest, CommitWithoutChangeRoundsFloatsToTheirShownDecimals) {
    open(vehicleLine("CAR") + extraLine('%', "CAR", 14));
    // Planted straight in the record, so showRecord must run before the commit: the edits still
    // hold the text of the value read from the file, and a commit would put that back. Extra
    // values show with six decimals, so 0.1234567 becomes "0.123457".
    record("CAR").boatExtra->values[0] = 0.1234567f;
    showRecord();
    commitRecord();
    const HandlingRecord& car = record("CAR");
    EXPECT_FLOAT_EQ(car.fTractionBias, 0.52f);  // 0.517 in the file
    EXPECT_FLOAT_EQ(car.fMass, 1500.0f);
    EXPECT_FLOAT_EQ(car.boatExtra->values[0], 0.123457f);
}

TEST_F(EditorTest, EditTextIsReadAsTheLibraryReadsNumbers) {
    open(vehicleLine("CAR"));
    using Field = double (*)(const HandlingRecord&);
    // These lambdas capture nothing, so they convert to plain function pointers, and widening each
    // field to double lets one table hold float and integer fields. Every float and int is exact
    // in a double, so the comparison below needs no tolerance.
    const Field mass = [](const HandlingRecord& r) { return static_cast<double>(r.fMass); };
    const Field submerged = [](const HandlingRecord& r) { return static_cast<double>(r.nPercentSubmerged); };
    const Field gears = [](const HandlingRecord& r) {
        return static_cast<double>(r.TransmissionData.nNumberOfGears);
    };
    const Field money = [](const HandlingRecord& r) { return static_cast<double>(r.nMonetaryValue); };
    struct Case {
        int control;
        Field field;
        const char* typed;
        double committed;
    };
    // Reading stops at the first character that doesn't fit: a whole number ends at the point in
    // "12.7", and "1,5" ends at the comma. Text with no number in front gives 0. In the last case
    // all 40 digits would be about 1.2e39, more than a float can hold, while the first 31 give
    // about 1.2e30.
    const Case cases[] = {
        {IDC_PERCENT_SUBMERGED, submerged, "12.7", 12},
        {IDC_NUMBER_OF_GEARS, gears, "abc", 0},
        {IDC_MONETARY_VALUE, money, "", 0},
        {IDC_PERCENT_SUBMERGED, submerged, " 5", 5},
        {IDC_MONETARY_VALUE, money, "99999999999", 2147483647},  // saturates
        {IDC_MONETARY_VALUE, money, "-99999999999", -2147483648.0},
        {IDC_MASS, mass, "1e3", 1000},
        {IDC_MASS, mass, "2.5kg", 2.5},
        {IDC_MASS, mass, "1,5", 1},
        {IDC_MASS, mass, "-0.25", -0.25},
        // 40 digits: only the first 31 reach the model.
        {IDC_MASS, mass, "1234567890123456789012345678901234567890",
         double{1234567890123456789012345678901.0f}},
    };
    for (const Case& c : cases) {
        // The cases share one window, and each commit reads every control, so an earlier case's
        // text stays in its edit and is read again. Only the field of the current case is
        // compared.
        type(c.control, c.typed);
        commitRecord();
        EXPECT_EQ(c.field(record("CAR")), c.committed) << "'" << c.typed << "'";
    }
}

TEST_F(EditorTest, AValueTooLongForTheEditShowsInExponentFormAndSurvivesACommit) {
    // With two decimals 1e30 takes 31 digits and ".00", 34 characters, where 31 is the limit. The
    // extra value below also takes 34 with six decimals: a sign, 26 digits and seven more. Both
    // are compared exactly after the commit, so the exponent form must carry enough digits to give
    // the same float back.
    open(vehicleLine("CAR", {{1, "1e30"}}) + extraLine('$', "CAR", 18));
    record("CAR").flyingExtra->values[3] = -3.0e25f;
    showRecord();
    EXPECT_LE(text(IDC_MASS).size(), 31u);
    commitRecord();
    EXPECT_EQ(record("CAR").fMass, 1e30f);
    EXPECT_EQ(record("CAR").flyingExtra->values[3], -3.0e25f);
}

TEST_F(EditorTest, LightsOutsideTheListShowBlankAndSurviveACommit) {
    // Neither value is an index of the four entries. The front light is the one that proves the
    // rule: a commit that stored the blank selection would turn 5 into CB_ERR, which is -1, while
    // the rear light would look right either way.
    open(vehicleLine("CAR", {{kFrontLights, "5"}, {kRearLights, "-1"}}));
    EXPECT_EQ(selection(IDC_FRONT_LIGHTS), CB_ERR);
    EXPECT_EQ(selection(IDC_REAR_LIGHTS), CB_ERR);
    commitRecord();
    EXPECT_EQ(record("CAR").nFrontLights, 5);
    EXPECT_EQ(record("CAR").nRearLights, -1);
}

TEST_F(EditorTest, ListAndBoxChangesReachTheRecord) {
    open(vehicleLine("CAR"));
    // No notification is sent for these four lists: the commit reads the selections itself. For
    // drive and engine type it stores a letter, so entry 2 becomes '4' for "4WD" and 'E' for
    // "Electric"; for the lights it stores the index.
    SendDlgItemMessageA(dialog_, IDC_DRIVE_TYPE, CB_SETCURSEL, 2, 0);
    SendDlgItemMessageA(dialog_, IDC_ENGINE_TYPE, CB_SETCURSEL, 2, 0);
    SendDlgItemMessageA(dialog_, IDC_FRONT_LIGHTS, CB_SETCURSEL, 3, 0);
    SendDlgItemMessageA(dialog_, IDC_REAR_LIGHTS, CB_SETCURSEL, 0, 0);
    click(IDC_ABS);
    click(IDC_FLAG_1G_BOOST);
    commitRecord();
    const HandlingRecord& car = record("CAR");
    EXPECT_EQ(car.TransmissionData.nDriveType, '4');
    EXPECT_EQ(car.TransmissionData.nEngineType, 'E');
    EXPECT_EQ(car.nFrontLights, 3);
    EXPECT_EQ(car.nRearLights, 0);
    EXPECT_EQ(car.bABS, 0);
    // The line's 0x4000 with bit 0 added by the click.
    EXPECT_EQ(car.nFlags, 0x4001u);
}

// Bit 27 has no box: choosing another vehicle, clicking IS_BOAT or a box
// keeps it; the boxes set and clear only their own bits.
TEST_F(EditorTest, TheFlagBitWithoutABoxIsKeptByEveryCommit) {
    // 8000001 is bit 27, which has no box, and bit 0, which has one. VAN is there so that choosing
    // it commits CAR.
    open(vehicleLine("CAR", {{kFlags, "8000001"}}) + vehicleLine("VAN"));
    ASSERT_EQ(record("CAR").nFlags, 0x8000001u);
    click(IDC_FLAG_1G_BOOST);  // clears bit 0
    chooseVehicle("VAN");
    EXPECT_EQ(record("CAR").nFlags, 0x8000000u);
    chooseVehicle("CAR");
    EXPECT_FALSE(checked(IDC_FLAG_1G_BOOST));
    click(IDC_FLAG_IS_BOAT);  // commits and shows again
    // Bit 19 of IS_BOAT, 0x80000, joins the kept bit 27.
    EXPECT_EQ(record("CAR").nFlags, 0x8080000u);
    click(IDC_FLAG_IS_BOAT);
    // This click sets bit 26, 0x4000000. With IS_BOAT cleared again and bit 27 kept, the sum is
    // 0xC000000.
    click(IDC_FLAG_GOOD_INSAND);
    chooseVehicle("VAN");
    EXPECT_EQ(record("CAR").nFlags, 0xC000000u);
}

// ---------------------------------------------------------------------------
// Labels with a boat meaning, and the extra panel
// ---------------------------------------------------------------------------

const std::array<std::pair<int, std::pair<const char*, const char*>>, 9> kDualLabels = {{
    {IDC_TRACTION_MULTIPLIER_LABEL, {"Traction Multiplier", "Bank Force Mult"}},
    {IDC_TRACTION_LOSS_LABEL, {"Traction Loss", "Rudder Turn Force"}},
    {IDC_TRACTION_BIAS_LABEL, {"Traction Bias", "Speed Steer Falloff"}},
    {IDC_BRAKE_DECELERATION_LABEL, {"Brake Deceleration", "Vertical Wave Hit Limit"}},
    {IDC_BRAKE_BIAS_LABEL, {"Brake Bias", "Forward Wave Hit Brake"}},
    {IDC_SUSPENSION_FORCE_LEVEL_LABEL, {"Suspension Force Level", "WaterResistance Volume Mult"}},
    {IDC_SUSPENSION_DAMPING_LEVEL_LABEL, {"Suspension Damping Level", "Water Damping Mult"}},
    {IDC_SUSPENSION_LOWER_LIMIT_LABEL, {"Suspension Lower Limit", "Handbrake Drag Mult"}},
    {IDC_SUSPENSION_BIAS_LABEL, {"Suspension Front/Rear Bias", "Sideslip Force"}},
}};

TEST_F(EditorTest, ClickingIsBoatSwitchesTheNineLabelsAndBack) {
    open(vehicleLine("CAR"));
    // Typed and not committed, so the click on IS_BOAT has to save it before it shows the record
    // again; otherwise the edit would return to 1500.00.
    type(IDC_MASS, "777");
    click(IDC_FLAG_IS_BOAT);
    for (const auto& [id, texts] : kDualLabels) EXPECT_EQ(text(id), texts.second) << id;
    // IS_BOAT adds 0x80000 to the line's 0x4000, and the second click takes away that bit alone.
    EXPECT_EQ(record("CAR").nFlags, 0x84000u);
    EXPECT_EQ(text(IDC_MASS), "777.00");  // committed, then shown again
    click(IDC_FLAG_IS_BOAT);
    for (const auto& [id, texts] : kDualLabels) EXPECT_EQ(text(id), texts.first) << id;
    EXPECT_EQ(record("CAR").nFlags, 0x4000u);
}

TEST_F(EditorTest, ABoatShowsBoatLabelsAndFourteenPanelSlots) {
    open(vehicleLine("BOAT", {{kFlags, "80000"}}) + extraLine('%', "BOAT", 14));
    for (const auto& [id, texts] : kDualLabels) EXPECT_EQ(text(id), texts.second) << id;
    EXPECT_EQ(text(IDC_EXTRA_PANEL), "Boat Data");
    const EditorView& view = editorView();
    // All 18 slots are checked, not just the 14 in use: slots 14 to 17 must be disabled and blank.
    // Slot 0 shows "1.500000" and slot 13 "14.500000", as extraLine numbered them.
    for (int slot = 0; slot < 18; ++slot) {
        const bool used = slot < 14;
        char label[64] = {};
        GetWindowTextA(view.ExtraPanel[slot].label, label, sizeof label);
        EXPECT_EQ(label, std::string(extraValueName(ExtraKind::Boat, slot))) << slot;
        EXPECT_EQ(IsWindowEnabled(view.ExtraPanel[slot].edit) != 0, used) << slot;
        char value[64] = {};
        GetWindowTextA(view.ExtraPanel[slot].edit, value, sizeof value);
        EXPECT_EQ(value, used ? std::to_string(slot + 1) + ".500000" : "") << slot;
    }
    // The 9 is in the record but not on screen, and the commit still leaves 0 in slots 14 to 17.
    // Slot 13, the last in use, must keep its 14.5, which guards the border between the two
    // ranges.
    record("BOAT").boatExtra->values[15] = 9;  // a value no boat line carries
    commitRecord();
    for (int slot = 14; slot < 18; ++slot) EXPECT_EQ(record("BOAT").boatExtra->values[slot], 0);
    EXPECT_EQ(record("BOAT").boatExtra->values[13], 14.5f);
}

TEST_F(EditorTest, AFlyingPanelHasEighteenSlotsWithSpeedResZTwice) {
    open(vehicleLine("HELI", {{kFlags, "20000"}}) + extraLine('$', "HELI", 18));
    // Labels and edits are numbered from 1 and the values from 0, so edit 18 belongs to
    // values[17]. Labels 16 and 18 carry the same text, yet each stands for a value of its own.
    EXPECT_EQ(text(IDC_EXTRA_PANEL), "Plane/Heli Data");
    EXPECT_EQ(text(IDC_EXTRA_LABEL_16), "SpeedRes.z");
    EXPECT_EQ(text(IDC_EXTRA_LABEL_17), "SpeedRes.y");
    EXPECT_EQ(text(IDC_EXTRA_LABEL_18), "SpeedRes.z");
    for (int id : {IDC_EXTRA_EDIT_1, IDC_EXTRA_EDIT_17, IDC_EXTRA_EDIT_18})
        EXPECT_TRUE(IsWindowEnabled(control(id)));
    EXPECT_EQ(text(IDC_EXTRA_EDIT_18), "18.500000");
    // The last slot is the one typed into, since a commit that stopped short of slot 17 would
    // leave 18.5 there.
    type(IDC_EXTRA_EDIT_18, "-2.25");
    commitRecord();
    EXPECT_EQ(record("HELI").flyingExtra->values[17], -2.25f);
}

TEST_F(EditorTest, BikeAndBoatLinesShowAndCommitOnlyTheBikeValues) {
    // The bike line comes second in the file, so the panel does not simply follow the first extra
    // line. The flags are the standard 4000, without the boat bit: the extra lines alone give the
    // vehicle its panel here.
    open(vehicleLine("DUAL") + extraLine('%', "DUAL", 14) + extraLine('!', "DUAL", 15));
    EXPECT_EQ(text(IDC_EXTRA_PANEL), "Bike Data");
    EXPECT_EQ(text(IDC_EXTRA_LABEL_1), "LeanFwdCOM");
    EXPECT_TRUE(IsWindowEnabled(control(IDC_EXTRA_EDIT_15)));
    EXPECT_FALSE(IsWindowEnabled(control(IDC_EXTRA_EDIT_16)));
    type(IDC_EXTRA_EDIT_1, "42");
    commitRecord();
    // Edit 1 serves slot 0 of whichever kind is on screen. The boat record must keep its 1.5, as a
    // commit writes to the shown kind only.
    EXPECT_EQ(record("DUAL").bikeExtra->values[0], 42.0f);
    EXPECT_EQ(record("DUAL").boatExtra->values[0], 1.5f);
}

// Every kind of kExtraLineKinds: a vehicle named with the kind's marker (its
// line written one space in) shows the kind's panel, labels and values, and
// a vehicle with a line of every kind shows the kind of the lowest panel place.
TEST_F(EditorTest, EveryExtraKindShowsItsPanelForAVehicleNamedWithItsMarker) {
    auto nameOf = [](const ExtraLineKind& row) { return std::string(1, row.marker) + std::string(row.name); };
    std::string file;
    for (const ExtraLineKind& row : kExtraLineKinds) {
        char flags[16];
        std::snprintf(flags, sizeof flags, "%X", static_cast<unsigned>(row.flags));
        // The leading space keeps the marker from being the line's first character, where it would
        // make this an extra line. The vehicle's own extra line follows at once and does start
        // with the marker.
        file += " " + vehicleLine(nameOf(row), {{kFlags, flags}}) + extraLine(row.marker, nameOf(row), row.valueCount);
    }
    // EVERY comes after all the named vehicles, so in each kind's list the named vehicle's values
    // stay first. The comparison with head() below depends on this order.
    file += vehicleLine("EVERY");
    for (const ExtraLineKind& row : kExtraLineKinds) file += extraLine(row.marker, "EVERY", row.valueCount);
    open(file);
    for (const ExtraLineKind& row : kExtraLineKinds) {
        SCOPED_TRACE(row.name);
        chooseVehicle(nameOf(row));
        EXPECT_EQ(text(IDC_EXTRA_PANEL), row.panelCaption);
        const EditorView& view = editorView();
        for (int slot = 0; slot < kExtraValueCount; ++slot) {
            char label[64] = {};
            GetWindowTextA(view.ExtraPanel[slot].label, label, sizeof label);
            EXPECT_EQ(label, std::string(row.values[static_cast<std::size_t>(slot)].name)) << slot;
            EXPECT_EQ(IsWindowEnabled(view.ExtraPanel[slot].edit) != 0, slot < row.valueCount) << slot;
        }
        // The record's link for this kind must point to the very object in the set's list, not to
        // equal values elsewhere.
        EXPECT_EQ(record(nameOf(row).c_str()).*row.link, session().handlingSet.extras(row.kind).head());
    }
    // Finds the kind with the lowest panelPlace, whatever the order of the table, so the test
    // follows the table when kinds are added or moved.
    const ExtraLineKind* first = &kExtraLineKinds[0];
    for (const ExtraLineKind& row : kExtraLineKinds)
        if (row.panelPlace < first->panelPlace) first = &row;
    chooseVehicle("EVERY");
    EXPECT_EQ(text(IDC_EXTRA_PANEL), first->panelCaption);
}

TEST_F(EditorTest, ChoosingACarAfterABoatLeavesNothingOfTheBoatOnScreen) {
    // ABOAT sorts before CAR, so the boat is on screen when the window opens and the choice below
    // really goes from a boat to a car. With a name after CAR the boat would never have been
    // shown.
    open(vehicleLine("ABOAT", {{kFlags, "80000"}}) + extraLine('%', "ABOAT", 14) +
         vehicleLine("CAR"));
    chooseVehicle("CAR");
    EXPECT_EQ(text(IDC_EXTRA_PANEL), "Unused");
    for (int id : {IDC_EXTRA_EDIT_1, IDC_EXTRA_EDIT_18}) {
        EXPECT_FALSE(IsWindowEnabled(control(id)));
        EXPECT_EQ(text(id), "");
    }
    EXPECT_EQ(text(IDC_EXTRA_LABEL_1), "");
    for (const auto& [id, texts] : kDualLabels) EXPECT_EQ(text(id), texts.first) << id;
}

// ---------------------------------------------------------------------------
// Choosing vehicles
// ---------------------------------------------------------------------------

TEST_F(EditorTest, ATypedValueSurvivesChoosingAnotherVehicleAndComingBack) {
    open(vehicleLine("ONE") + vehicleLine("TWO", {{1, "2000.0"}}));
    // ONE sorts first and is on screen, so the value belongs to it. Choosing TWO commits it to
    // memory, and coming back reads it from there.
    type(IDC_MASS, "1111.11");
    chooseVehicle("TWO");
    EXPECT_EQ(text(IDC_MASS), "2000.00");
    chooseVehicle("ONE");
    EXPECT_EQ(text(IDC_MASS), "1111.11");
    // The file holds masses with one decimal, so a save would have written "1111.1". The shorter
    // text would also match "1111.11".
    EXPECT_EQ(readBytes(handlingPath()).find("1111.1"), std::string::npos);  // not saved yet
}

TEST_F(EditorTest, DuplicateIdentifiersShowTheFirstRecordAndSaveTheSecondAsRead) {
    open(vehicleLine("TWIN", {{1, "1000.0"}}) + vehicleLine("TWIN", {{1, "3000.0"}}));
    EXPECT_EQ(entries(IDC_VEHICLE_LIST), (std::vector<std::string>{"TWIN", "TWIN"}));
    // chooseVehicle would stop at the first TWIN, so the second entry is chosen by index. The
    // editor looks the record up by identifier, and therefore shows the first record's 1000.00 for
    // this entry too.
    chooseEntry(1);
    EXPECT_EQ(text(IDC_MASS), "1000.00");
    type(IDC_MASS, "1500");
    command(IDM_SAVE);
    // Read through the list's own links, because a lookup by name can't tell the two records
    // apart. Only the first has the typed 1500; the second goes back to the file with the 3000.0
    // it was read with.
    const HandlingRecord& first = *session().handlingSet.records.head();
    EXPECT_EQ(first.fMass, 1500.0f);
    EXPECT_EQ(first.next->fMass, 3000.0f);
    const std::string saved = readBytes(handlingPath());
    EXPECT_NE(saved.find("TWIN           1500.0\t"), std::string::npos);
    EXPECT_NE(saved.find("TWIN           3000.0\t"), std::string::npos);
}

TEST_F(EditorTest, WithoutVehiclesTheControlsKeepTheirTemplateStateAndSaveStillWrites) {
    open(";\r\n;the end\r\n");  // comments Save writes itself: nothing to ask about
    EXPECT_EQ(entries(IDC_VEHICLE_LIST).size(), 0u);
    // With no record to show, nothing fills the controls: "Static" is the template's own text and
    // the edits stay enabled. The click on IS_BOAT below must cope with the null record and leave
    // the labels alone.
    EXPECT_EQ(editorView().CurrentRecord, nullptr);
    EXPECT_EQ(text(IDC_EXTRA_PANEL), "Static");
    EXPECT_EQ(text(IDC_EXTRA_LABEL_1), "Static");
    EXPECT_TRUE(IsWindowEnabled(control(IDC_EXTRA_EDIT_1)));
    EXPECT_EQ(text(IDC_MASS), "");
    click(IDC_FLAG_IS_BOAT);
    EXPECT_EQ(text(IDC_TRACTION_MULTIPLIER_LABEL), "Traction Multiplier");
    command(IDM_SAVE);
    // Exactly one box: the confirmation, with no question before it.
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Saved handling.cfg");
    const std::string saved = readBytes(handlingPath());
    EXPECT_NE(saved.find(";the end\r\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

TEST_F(EditorTest, SaveCommitsThenWritesAndConfirms) {
    open(vehicleLine("CAR"));
    type(IDC_MASS, "1234.56");
    command(IDM_SAVE);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].owner, dialog_);
    EXPECT_EQ(boxes()[0].text, "Saved handling.cfg");
    EXPECT_EQ(boxes()[0].caption, "Info");
    EXPECT_EQ(boxes()[0].type, static_cast<UINT>(MB_OK));
    const std::string saved = readBytes(handlingPath());
    // The file gives the mass one decimal, so 1234.56 is written as 1234.6, while the record and
    // the window keep both decimals. The tab and "2.00" pin the column that follows.
    EXPECT_NE(saved.find("CAR            1234.6\t2.00\t"), std::string::npos);
    EXPECT_EQ(text(IDC_MASS), "1234.56");  // the window keeps what the user sees
}

TEST_F(EditorTest, SaveFailuresShowOnlyTheErrorBoxAndLeaveTheFileAsItWas) {
    open(vehicleLine("CAR"));
    const std::string before = readBytes(handlingPath());
    // Typed once, before the loop. The first failed save already commits it, and both cases then
    // check that neither the record nor the window loses it.
    type(IDC_MASS, "999");

    struct Case {
        const char* name;
        void (*breakIt)(const fs::path& data);
        void (*mendIt)(const fs::path& data);
        const char* reason;  // the system's words, in the box below the path
    };
    // Each case undoes exactly what it broke, so the next starts from the same folder. The real
    // handling file is only moved aside, never rewritten, which makes the comparison with `before`
    // meaningful. fs::remove takes only an empty folder, so the second case also needs the save to
    // leave nothing inside it.
    const Case cases[] = {
        {"missing folder",
         [](const fs::path& data) { fs::rename(data, data.string() + ".away"); },
         [](const fs::path& data) { fs::rename(data.string() + ".away", data); }, "No such file or directory"},
        {"file is a folder",
         [](const fs::path& data) {
             fs::rename(data / "handling.cfg", data / "kept.cfg");
             fs::create_directory(data / "handling.cfg");
         },
         [](const fs::path& data) {
             fs::remove(data / "handling.cfg");
             fs::rename(data / "kept.cfg", data / "handling.cfg");
         },
         "is a folder"},
    };
    for (const Case& c : cases) {
        // Empties the record of boxes, so the count below is that of this case alone.
        resetTestHook();
        const fs::path data = handlingPath().parent_path();
        c.breakIt(data);
        command(IDM_SAVE);
        // Mended before the first assertion, since the file can only be read back from its usual
        // path and a fatal failure would skip the rest.
        c.mendIt(data);
        ASSERT_EQ(boxes().size(), 1u) << c.name;
        // The fixed first line, a blank line, the full path, then why.
        const std::string shown = boxes()[0].text;
        const std::string head = "Unable to open handling file for writing\n\n" + handlingPath().string() + "\n";
        EXPECT_EQ(shown.substr(0, head.size()), head) << c.name;
        // The search starts after the path, so a match must come from the reason and can't be
        // found in the path itself.
        EXPECT_NE(shown.find(c.reason, head.size()), std::string::npos) << c.name << ": " << shown;
        EXPECT_EQ(boxes()[0].caption, "Error") << c.name;
        EXPECT_EQ(boxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION)) << c.name;
        EXPECT_EQ(readBytes(handlingPath()), before) << c.name;
        EXPECT_EQ(text(IDC_MASS), "999") << c.name;  // the window keeps the edit
        EXPECT_EQ(record("CAR").fMass, 999.0f) << c.name;
    }
}

TEST_F(EditorTest, EnterAndEscapeDoNothing) {
    open(vehicleLine("CAR"));
    type(IDC_MASS, "1");
    // Dialogs receive Enter as IDOK and Escape as IDCANCEL, even without such buttons. Neither may
    // commit, save or close: the edit keeps "1" while the record still has 1500.
    command(IDOK);
    command(IDCANCEL);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(record("CAR").fMass, 1500.0f);  // nothing committed
    EXPECT_EQ(text(IDC_MASS), "1");
}

TEST_F(EditorTest, SetDirectoryRemembersTheChoiceForTheNextStartOnly) {
    open(vehicleLine("CAR"));
    ScratchFolder other;
    fs::create_directory(other.path() / "data");  // a game's folder
    // The answer must be scripted before the command, because the folder browser opens and returns
    // within that one message.
    scriptFolderAnswer(FolderAnswer::folder(other.path().string()));
    command(IDM_SET_DIRECTORY);
    ASSERT_EQ(testHookRecord().folderBrowsers.size(), 1u);
    EXPECT_EQ(testHookRecord().folderBrowsers[0].title, "Locate Corvale Directory");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Restart Tarvek for new setting to take effect");
    EXPECT_EQ(boxes()[0].caption, "Info");
    EXPECT_EQ(boxes()[0].type, static_cast<UINT>(MB_OK));

    char remembered[kPathBufferSize] = {};
    ASSERT_TRUE(loadRememberedGameDirectory(remembered));
    // Only the folder's own name is looked for, so the test does not depend on how the rest of the
    // path is written.
    EXPECT_NE(std::string(remembered).find(other.path().filename().string()), std::string::npos);

    // Save still writes the file loaded at start.
    resetTestHook();
    // The new value proves that this save wrote to the old folder, and the empty `data` folder
    // below proves that nothing went to the new one.
    type(IDC_MASS, "321");
    command(IDM_SAVE);
    EXPECT_NE(readBytes(handlingPath()).find("CAR            321.0\t"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(other.path() / "data"));
}

TEST_F(EditorTest, SetDirectoryCancelledShowsNothing) {
    open(vehicleLine("CAR"));
    scriptFolderAnswer(FolderAnswer::cancel());
    command(IDM_SET_DIRECTORY);
    // The browser did open, so the absence of boxes comes from the cancel and not from a command
    // that was ignored.
    EXPECT_EQ(testHookRecord().folderBrowsers.size(), 1u);
    EXPECT_TRUE(boxes().empty());
}

}  // namespace
