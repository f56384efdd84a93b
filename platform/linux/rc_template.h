// rc_template.h - the resource script (.rc) reader: dialog and menu
// templates, and the #defines of the headers the script includes.
//
// Reads what the editor's script and its header use: DIALOGEX with STYLE,
// EXSTYLE, CAPTION, FONT and MENU; controls in the generic CONTROL form and
// the short forms of the kinds the layer has (LTEXT, RTEXT, CTEXT,
// EDITTEXT, COMBOBOX, GROUPBOX, CHECKBOX, AUTOCHECKBOX); MENU with POPUP and
// MENUITEM; // comments; #include "file", #define, #ifdef, #ifndef, #endif.
// Numbers and styles are numbers, #defined names and the style names of
// window_styles.h, joined by | with parentheses and a leading minus.
// Anything else is reported, not skipped.
#pragma once

#include "windows_api.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek::layer {

// A resource's identifier: a number, or a name (kept in upper case, since
// names of resources do not depend on case).
struct ResourceId {
    int number = -1;
    std::string name;

    static ResourceId of(int n) { return {n, {}}; }
    static ResourceId named(std::string_view n);
    // The identifier a template name argument stands for: MAKEINTRESOURCEA
    // of a number, or a C string.
    static ResourceId fromTemplateName(LPCSTR templateName);
    bool operator==(const ResourceId&) const = default;
};

struct ControlTemplate {
    std::string text;       // Windows-1252, as written
    int id = -1;
    std::string className;  // upper case: "EDIT", "COMBOBOX", "BUTTON", "STATIC", ...
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;  // dialog units
};

struct FontTemplate {
    int pointSize = 0;
    std::string face;
    int weight = 0;
    bool italic = false;
    int charset = 1;  // DEFAULT_CHARSET
};

struct DialogTemplate {
    ResourceId id;
    int x = 0, y = 0, width = 0, height = 0;  // dialog units
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string caption;
    std::optional<FontTemplate> font;
    std::optional<ResourceId> menu;
    std::vector<ControlTemplate> controls;  // in template (tab) order
};

// A menu item; a pop-up when it has items of its own.
struct MenuItemTemplate {
    std::string text;
    int id = 0;
    bool popup = false;
    std::vector<MenuItemTemplate> items;
};

struct MenuTemplate {
    ResourceId id;
    std::vector<MenuItemTemplate> items;  // the menu bar's pop-ups, in order
};

struct ResourceScript {
    std::vector<DialogTemplate> dialogs;
    std::vector<MenuTemplate> menus;
    std::map<std::string, std::string> defines;  // every #define seen, by name

    const DialogTemplate* findDialog(const ResourceId& id) const;
    const MenuTemplate* findMenu(const ResourceId& id) const;
};

// Where and why a script could not be read.
struct ScriptProblem {
    std::string file;
    int line = 0;
    std::string reason;
};

// "editor.rc line 12: unknown name WS_FOO", for a person.
std::string describe(const ScriptProblem& problem);

// The text of a file named by #include "name", or nothing when there is no
// such file.
using IncludeReader = std::function<std::optional<std::string>(std::string_view name)>;

struct ScriptReading {
    ResourceScript script;                 // complete only without a problem
    std::optional<ScriptProblem> problem;  // the first problem met
};

// Reads the script `text` (named `fileName` in problems).
ScriptReading readResourceScript(std::string_view text, std::string_view fileName,
                                 const IncludeReader& includes);

}  // namespace tarvek::layer
