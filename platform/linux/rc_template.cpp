// rc_template.cpp - the resource script reader.
//
// [SECTION] Tokens and the preprocessor: comments, directives and macro
//           names are dealt with line by line, giving a list of tokens.
// [SECTION] Expressions: numbers and style expressions.
// [SECTION] Statements: DIALOG(EX) with its controls, MENU.
#include "rc_template.h"

#include "embedded_resources.h"
#include "window_styles.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tarvek::layer {
namespace {

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A problem found while reading; caught once, at the top.
struct ScriptError : std::runtime_error {
    ScriptProblem problem;
    explicit ScriptError(ScriptProblem p) : std::runtime_error(p.reason), problem(std::move(p)) {}
};

// ============================================================================
// [SECTION] Tokens and the preprocessor
// ============================================================================

enum class TokenKind { Name, Number, String, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;     // the name, the string's value, or the punctuation
    std::int64_t value = 0;
    std::string file;
    int line = 0;
};

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

class Preprocessor {
public:
    Preprocessor(ResourceScript& script, const IncludeReader& includes)
        : defines_(script.defines), includes_(includes) {}

    // Adds the tokens of `text`, whose lines are named `file`.
    void read(std::string_view text, const std::string& file, int depth = 0);
    std::vector<Token> tokens;

private:
    void directive(std::string_view line, const std::string& file, int number, int depth);
    void tokenizeLine(std::string_view line, const std::string& file, int number, int depth);
    void expandName(const std::string& name, const std::string& file, int number, int depth);
    bool active() const {
        return std::all_of(conditions_.begin(), conditions_.end(), [](const Branch& b) { return b.taking; });
    }
    [[noreturn]] static void fail(const std::string& file, int line, std::string reason) {
        throw ScriptError({file, line, std::move(reason)});
    }

    struct Branch {
        bool taking;    // this branch's lines count
        bool anyTaken;  // a branch of this #if has counted already
    };
    std::map<std::string, std::string>& defines_;
    const IncludeReader& includes_;
    std::vector<Branch> conditions_;
    bool inComment_ = false;
};

// Removes comments from one line, carrying an open /* */ to the next line.
std::string stripComments(std::string_view line, bool& inComment) {
    std::string out;
    bool inString = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (inComment) {
            if (line.compare(i, 2, "*/") == 0) {
                inComment = false;
                ++i;
                out += ' ';
            }
            continue;
        }
        if (line[i] == '"') inString = !inString;
        if (!inString && line.compare(i, 2, "//") == 0) break;
        if (!inString && line.compare(i, 2, "/*") == 0) {
            inComment = true;
            ++i;
            continue;
        }
        out += line[i];
    }
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Splits "word rest" into the word and the trimmed rest.
std::pair<std::string_view, std::string_view> firstWord(std::string_view text) {
    text = trim(text);
    std::size_t end = 0;
    while (end < text.size() && isNameChar(text[end])) ++end;
    return {text.substr(0, end), trim(text.substr(end))};
}

void Preprocessor::read(std::string_view text, const std::string& file, int depth) {
    if (depth > 16) fail(file, 0, "#include nested too deeply");
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const bool wasInComment = inComment_;
        const std::string line = stripComments(raw, inComment_);
        const std::string_view body = trim(line);
        if (!wasInComment && !body.empty() && body.front() == '#')
            directive(body.substr(1), file, number, depth);
        else if (active())
            tokenizeLine(line, file, number, depth);
    }
}

void Preprocessor::directive(std::string_view line, const std::string& file, int number, int depth) {
    const auto [word, rest] = firstWord(line);
    const auto [name, value] = firstWord(rest);
    if (word == "ifdef" || word == "ifndef") {
        const bool defined = defines_.count(std::string(name)) != 0;
        const bool taking = active() && defined == (word == "ifdef");
        conditions_.push_back({taking, taking});
    } else if (word == "if") {
        std::string expression(rest);
        if (auto found = defines_.find(expression); found != defines_.end()) expression = found->second;
        char* end = nullptr;
        const long v = std::strtol(expression.c_str(), &end, 0);
        if (expression.empty() || *end != '\0') fail(file, number, "unsupported #if condition: " + std::string(rest));
        conditions_.push_back({active() && v != 0, v != 0});
    } else if (word == "else") {
        if (conditions_.empty()) fail(file, number, "#else without #if");
        Branch& b = conditions_.back();
        b.taking = !b.anyTaken;
        b.anyTaken = true;
        // an enclosing inactive branch keeps this one inactive through active()
    } else if (word == "endif") {
        if (conditions_.empty()) fail(file, number, "#endif without #if");
        conditions_.pop_back();
    } else if (!active()) {
        return;
    } else if (word == "define") {
        if (name.empty()) fail(file, number, "#define without a name");
        defines_[std::string(name)] = std::string(value);
    } else if (word == "undef") {
        defines_.erase(std::string(name));
    } else if (word == "include") {
        if (rest.size() >= 2 && rest.front() == '<') return;  // a system header: nothing of ours
        if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"')
            fail(file, number, "#include needs \"file\" or <file>");
        const std::string included(rest.substr(1, rest.size() - 2));
        const std::optional<std::string> content = includes_ ? includes_(included) : std::nullopt;
        if (!content) fail(file, number, "cannot find included file " + included);
        read(*content, included, depth + 1);
    } else if (word != "pragma") {
        fail(file, number, "unsupported directive #" + std::string(word));
    }
}

void Preprocessor::expandName(const std::string& name, const std::string& file, int number, int depth) {
    const auto found = defines_.find(name);
    if (found == defines_.end()) {
        tokens.push_back({TokenKind::Name, name, 0, file, number});
        return;
    }
    if (depth > 32) fail(file, number, "#define " + name + " refers to itself");
    tokenizeLine(found->second, file, number, depth + 1);
}

// Reads a quoted string at text[i] (the opening quote); "" stands for one
// quote, and the C escapes \n \t \r \a \\ \" are known.
std::string readString(std::string_view text, std::size_t& i, const std::string& file, int number) {
    std::string value;
    for (++i;; ++i) {
        if (i >= text.size()) throw ScriptError({file, number, "string not closed on its line"});
        const char c = text[i];
        if (c == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
                value += '"';
                ++i;
                continue;
            }
            ++i;
            return value;
        }
        if (c == '\\' && i + 1 < text.size()) {
            static const std::map<char, char> escapes = {
                {'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'a', '\a'}, {'\\', '\\'}, {'"', '"'}};
            const auto e = escapes.find(text[++i]);
            if (e == escapes.end()) throw ScriptError({file, number, "unknown escape in string"});
            value += e->second;
            continue;
        }
        value += c;
    }
}

void Preprocessor::tokenizeLine(std::string_view line, const std::string& file, int number, int depth) {
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '"' || (c == 'L' && i + 1 < line.size() && line[i + 1] == '"')) {
            if (c == 'L') ++i;
            tokens.push_back({TokenKind::String, readString(line, i, file, number), 0, file, number});
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            const std::string digits(line.substr(i));
            char* end = nullptr;
            const auto v = static_cast<std::int64_t>(std::strtoull(digits.c_str(), &end, 0));
            std::size_t used = static_cast<std::size_t>(end - digits.c_str());
            while (used < digits.size() && std::strchr("lLuU", digits[used])) ++used;
            if (used < digits.size() && isNameChar(digits[used]))
                fail(file, number, "malformed number " + digits.substr(0, used + 1));
            tokens.push_back({TokenKind::Number, digits.substr(0, used), v, file, number});
            i += used;
        } else if (isNameStart(c)) {
            std::size_t end = i;
            while (end < line.size() && isNameChar(line[end])) ++end;
            expandName(std::string(line.substr(i, end - i)), file, number, depth);
            i = end;
        } else if (std::strchr(",|&+-~(){}", c)) {
            tokens.push_back({TokenKind::Punct, std::string(1, c), 0, file, number});
            ++i;
        } else {
            fail(file, number, std::string("unexpected character '") + c + "'");
        }
    }
}

// ============================================================================
// [SECTION] Expressions
// ============================================================================

// The style names a script may use, with their documented values.
const std::map<std::string, DWORD>& styleNames() {
    static const std::map<std::string, DWORD> names = {
        {"WS_OVERLAPPED", 0}, {"WS_POPUP", WS_POPUP}, {"WS_CHILD", WS_CHILD},
        {"WS_VISIBLE", WS_VISIBLE}, {"WS_DISABLED", WS_DISABLED}, {"WS_CAPTION", WS_CAPTION},
        {"WS_BORDER", WS_BORDER}, {"WS_DLGFRAME", 0x00400000}, {"WS_VSCROLL", WS_VSCROLL},
        {"WS_HSCROLL", WS_HSCROLL}, {"WS_SYSMENU", WS_SYSMENU}, {"WS_THICKFRAME", 0x00040000},
        {"WS_GROUP", WS_GROUP}, {"WS_TABSTOP", WS_TABSTOP}, {"WS_MINIMIZEBOX", 0x00020000},
        {"WS_MAXIMIZEBOX", 0x00010000}, {"WS_CLIPSIBLINGS", 0x04000000},
        {"WS_CLIPCHILDREN", 0x02000000},
        {"WS_EX_DLGMODALFRAME", 0x1}, {"WS_EX_TRANSPARENT", 0x20}, {"WS_EX_CLIENTEDGE", 0x200},
        {"WS_EX_RIGHT", WS_EX_RIGHT}, {"WS_EX_STATICEDGE", 0x20000},
        {"DS_ABSALIGN", 0x1}, {"DS_SYSMODAL", 0x2}, {"DS_3DLOOK", 0x4}, {"DS_FIXEDSYS", 0x8},
        {"DS_SETFONT", DS_SETFONT}, {"DS_MODALFRAME", DS_MODALFRAME}, {"DS_SHELLFONT", 0x48},
        {"DS_CENTER", 0x800}, {"DS_CENTERMOUSE", 0x1000},
        {"ES_LEFT", 0x0}, {"ES_CENTER", 0x1}, {"ES_RIGHT", 0x2}, {"ES_MULTILINE", 0x4},
        {"ES_UPPERCASE", 0x8}, {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20},
        {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", ES_AUTOHSCROLL}, {"ES_READONLY", 0x800},
        {"ES_NUMBER", 0x2000},
        {"CBS_SIMPLE", CBS_SIMPLE}, {"CBS_DROPDOWN", CBS_DROPDOWN},
        {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST}, {"CBS_AUTOHSCROLL", 0x40}, {"CBS_SORT", CBS_SORT},
        {"CBS_HASSTRINGS", 0x200}, {"CBS_NOINTEGRALHEIGHT", 0x400},
        {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
        {"BS_CHECKBOX", BS_CHECKBOX}, {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
        {"BS_RADIOBUTTON", 0x4}, {"BS_3STATE", 0x5}, {"BS_AUTO3STATE", 0x6},
        {"BS_GROUPBOX", BS_GROUPBOX}, {"BS_AUTORADIOBUTTON", 0x9}, {"BS_LEFTTEXT", 0x20},
        {"SS_LEFT", SS_LEFT}, {"SS_CENTER", SS_CENTER}, {"SS_RIGHT", SS_RIGHT},
        {"SS_SIMPLE", 0xB}, {"SS_LEFTNOWORDWRAP", SS_LEFTNOWORDWRAP}, {"SS_NOPREFIX", SS_NOPREFIX},
        {"SS_SUNKEN", 0x1000},
        {"LBS_NOTIFY", 0x1}, {"LBS_SORT", 0x2},
    };
    return names;
}

// A style: the bits named, and the bits NOT asked to clear from the ones
// a statement implies.
struct StyleValue {
    DWORD set = 0;
    DWORD cleared = 0;
    DWORD applyTo(DWORD implied) const { return (implied | set) & ~cleared; }
};

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {
        Token end;
        end.line = tokens_.empty() ? 0 : tokens_.back().line;
        end.file = tokens_.empty() ? std::string() : tokens_.back().file;
        tokens_.push_back(end);
    }
    void readScript(ResourceScript& script);

private:
    const Token& peek(std::size_t ahead = 0) const { return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)]; }
    const Token& take() {
        const Token& t = peek();
        if (t.kind != TokenKind::End) ++pos_;
        return t;
    }
    bool atPunct(char c) const { return peek().kind == TokenKind::Punct && peek().text[0] == c; }
    bool atWord(std::string_view word) const { return peek().kind == TokenKind::Name && upper(peek().text) == word; }
    bool atBlockStart() const { return atWord("BEGIN") || atPunct('{'); }
    bool atBlockEnd() const { return atWord("END") || atPunct('}'); }
    [[noreturn]] void fail(std::string reason) const { throw ScriptError({peek().file, peek().line, std::move(reason)}); }
    std::string found() const {
        return peek().kind == TokenKind::End ? "the end of the script" : "'" + peek().text + "'";
    }
    void expectComma() {
        if (!atPunct(',')) fail("expected ',' but found " + found());
        take();
    }
    bool takeComma() {
        if (!atPunct(',')) return false;
        take();
        return true;
    }
    void blockStart() {
        if (!atBlockStart()) fail("expected BEGIN but found " + found());
        take();
    }

    StyleValue styleTerm();
    StyleValue styleExpression();
    int number();
    std::string string();
    ResourceId resourceId();

    void readDialog(ResourceScript& script, ResourceId id, bool extended);
    void readDialogOption(DialogTemplate& dialog);
    ControlTemplate readControl();
    void readMenu(ResourceScript& script, ResourceId id);
    std::vector<MenuItemTemplate> readMenuItems();

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
};

StyleValue Parser::styleTerm() {
    const Token t = peek();
    const bool punct = t.kind == TokenKind::Punct;
    if (t.kind == TokenKind::Number) {
        take();
        return {static_cast<DWORD>(t.value), 0};
    }
    if (punct && t.text == "(") {
        take();
        const StyleValue inner = styleExpression();
        if (!atPunct(')')) fail("expected ')' but found " + found());
        take();
        return inner;
    }
    if (punct && (t.text == "-" || t.text == "~")) {
        take();
        const DWORD operand = styleTerm().set;
        return {t.text == "-" ? 0u - operand : ~operand, 0};
    }
    if (t.kind != TokenKind::Name) fail("expected a number but found " + found());
    if (upper(t.text) == "NOT") {
        take();
        return {0, styleTerm().set};
    }
    const auto known = styleNames().find(upper(t.text));
    if (known == styleNames().end()) fail("unknown name " + t.text);
    take();
    return {known->second, 0};
}

// Terms joined by | + & -, evaluated left to right as the resource
// compiler does.
StyleValue Parser::styleExpression() {
    StyleValue v = styleTerm();
    while (peek().kind == TokenKind::Punct && std::strchr("|+&-", peek().text[0])) {
        const char op = take().text[0];
        const StyleValue r = styleTerm();
        if (op == '|') v.set |= r.set;
        if (op == '+') v.set += r.set;
        if (op == '&') v.set &= r.set;
        if (op == '-') v.set -= r.set;
        v.cleared |= r.cleared;
    }
    return v;
}

int Parser::number() {
    const StyleValue v = styleExpression();
    if (v.cleared) fail("NOT is allowed in styles only");
    return static_cast<int>(static_cast<std::int32_t>(v.set));
}

std::string Parser::string() {
    if (peek().kind != TokenKind::String) fail("expected a quoted text but found " + found());
    return take().text;
}

ResourceId Parser::resourceId() {
    const Token t = peek();
    if (t.kind == TokenKind::Number) {
        take();
        return ResourceId::of(static_cast<int>(t.value));
    }
    if (t.kind != TokenKind::Name && t.kind != TokenKind::String)
        fail("expected a resource identifier but found " + found());
    take();
    return ResourceId::named(t.text);
}

// ============================================================================
// [SECTION] Statements
// ============================================================================

// What a short control statement stands for.
struct ShortForm {
    const char* className;
    DWORD implied;  // besides WS_CHILD | WS_VISIBLE
    bool hasText;
};

const std::map<std::string, ShortForm>& shortForms() {
    static const std::map<std::string, ShortForm> forms = {
        {"LTEXT", {"STATIC", SS_LEFT | WS_GROUP, true}},
        {"RTEXT", {"STATIC", SS_RIGHT | WS_GROUP, true}},
        {"CTEXT", {"STATIC", SS_CENTER | WS_GROUP, true}},
        {"GROUPBOX", {"BUTTON", BS_GROUPBOX, true}},
        {"PUSHBUTTON", {"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, true}},
        {"DEFPUSHBUTTON", {"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, true}},
        {"CHECKBOX", {"BUTTON", BS_CHECKBOX | WS_TABSTOP, true}},
        {"AUTOCHECKBOX", {"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, true}},
        {"RADIOBUTTON", {"BUTTON", 0x4, true}},
        {"AUTORADIOBUTTON", {"BUTTON", 0x9, true}},
        {"STATE3", {"BUTTON", 0x5 | WS_TABSTOP, true}},
        {"AUTO3STATE", {"BUTTON", 0x6 | WS_TABSTOP, true}},
        {"EDITTEXT", {"EDIT", WS_BORDER | WS_TABSTOP, false}},
        {"COMBOBOX", {"COMBOBOX", CBS_SIMPLE | WS_TABSTOP, false}},
        {"LISTBOX", {"LISTBOX", 0x1 | WS_BORDER, false}},
        {"SCROLLBAR", {"SCROLLBAR", 0x0, false}},
    };
    return forms;
}

void Parser::readScript(ResourceScript& script) {
    while (peek().kind != TokenKind::End) {
        if (atWord("LANGUAGE")) {
            take();
            number();
            expectComma();
            number();
            continue;
        }
        const ResourceId id = resourceId();
        if (peek().kind != TokenKind::Name) fail("expected a resource type but found " + found());
        const std::string type = upper(peek().text);
        if (type != "DIALOGEX" && type != "DIALOG" && type != "MENU") fail("unsupported resource type " + type);
        take();
        if (type == "MENU")
            readMenu(script, id);
        else
            readDialog(script, id, type == "DIALOGEX");
    }
}

void Parser::readDialog(ResourceScript& script, ResourceId id, bool extended) {
    DialogTemplate dialog;
    dialog.id = std::move(id);
    dialog.extended = extended;
    dialog.style = WS_POPUP | WS_BORDER | WS_SYSMENU;  // without STYLE
    dialog.x = number();
    expectComma();
    dialog.y = number();
    expectComma();
    dialog.width = number();
    expectComma();
    dialog.height = number();
    if (extended && takeComma()) number();  // help identifier
    while (!atBlockStart()) readDialogOption(dialog);
    if (!dialog.caption.empty()) dialog.style |= WS_CAPTION;
    if (dialog.font) dialog.style |= DS_SETFONT;
    take();
    while (!atBlockEnd()) {
        if (peek().kind == TokenKind::End) fail("dialog not closed with END");
        dialog.controls.push_back(readControl());
    }
    take();
    script.dialogs.push_back(std::move(dialog));
}

void Parser::readDialogOption(DialogTemplate& dialog) {
    if (peek().kind != TokenKind::Name) fail("expected a dialog statement but found " + found());
    const std::string word = upper(take().text);
    if (word == "STYLE") {
        dialog.style = styleExpression().applyTo(0);
    } else if (word == "EXSTYLE") {
        dialog.exStyle = styleExpression().applyTo(0);
    } else if (word == "CAPTION") {
        dialog.caption = string();
    } else if (word == "MENU") {
        dialog.menu = resourceId();
    } else if (word == "CLASS") {
        dialog.windowClass = peek().kind == TokenKind::String ? string() : std::to_string(number());
    } else if (word == "FONT") {
        FontTemplate font;
        font.pointSize = number();
        expectComma();
        font.face = string();
        if (dialog.extended && takeComma()) {
            font.weight = number();
            if (takeComma()) font.italic = number() != 0;
            if (takeComma()) font.charset = number();
        }
        dialog.font = font;
    } else if (word == "LANGUAGE") {
        number();
        expectComma();
        number();
    } else if (word == "CHARACTERISTICS" || word == "VERSION") {
        number();
    } else {
        fail("unsupported dialog statement " + word);
    }
}

ControlTemplate Parser::readControl() {
    if (peek().kind != TokenKind::Name) fail("expected a control statement but found " + found());
    const std::string word = upper(take().text);
    ControlTemplate control;
    DWORD implied = WS_CHILD | WS_VISIBLE;
    const bool generic = word == "CONTROL";
    const auto form = shortForms().find(word);
    if (!generic && form == shortForms().end()) fail("unsupported control statement " + word);
    if (generic || form->second.hasText) {
        control.text = peek().kind == TokenKind::String ? string() : std::to_string(number());
        expectComma();
    }
    control.id = number();
    expectComma();
    if (generic) {
        control.className = upper(peek().kind == TokenKind::String ? string() : take().text);
        expectComma();
        control.style = styleExpression().applyTo(implied);
        expectComma();
    }
    control.x = number();
    expectComma();
    control.y = number();
    expectComma();
    control.width = number();
    expectComma();
    control.height = number();
    if (!generic) {
        control.className = form->second.className;
        implied |= form->second.implied;
        control.style = takeComma() ? styleExpression().applyTo(implied) : implied;
    }
    if (takeComma()) control.exStyle = styleExpression().applyTo(0);
    if (takeComma()) number();  // help identifier
    return control;
}

void Parser::readMenu(ResourceScript& script, ResourceId id) {
    MenuTemplate menu;
    menu.id = std::move(id);
    while (atWord("LANGUAGE")) {
        take();
        number();
        expectComma();
        number();
    }
    menu.items = readMenuItems();
    script.menus.push_back(std::move(menu));
}

// BEGIN items END, the items possibly pop-ups with items of their own.
std::vector<MenuItemTemplate> Parser::readMenuItems() {
    std::vector<MenuItemTemplate> items;
    blockStart();
    while (!atBlockEnd()) {
        MenuItemTemplate item;
        if (atWord("MENUITEM")) {
            take();
            if (atWord("SEPARATOR")) {
                take();
                item.separator = true;
            } else {
                item.text = string();
                expectComma();
                item.id = number();
            }
        } else if (atWord("POPUP")) {
            take();
            item.text = string();
            item.popup = true;
            item.items = readMenuItems();
        } else {
            fail("expected MENUITEM or POPUP but found " + found());
        }
        if (atPunct(',')) fail("menu item options are not supported");
        items.push_back(std::move(item));
    }
    take();
    return items;
}

}  // namespace

ResourceId ResourceId::named(std::string_view n) { return {-1, upper(n)}; }

ResourceId ResourceId::fromTemplateName(LPCSTR templateName) {
    const auto value = reinterpret_cast<std::uintptr_t>(templateName);
    if (value <= 0xFFFF) return of(static_cast<int>(value));
    if (templateName[0] == '#') return of(std::atoi(templateName + 1));
    return named(templateName);
}

const DialogTemplate* ResourceScript::findDialog(const ResourceId& id) const {
    const auto found = std::find_if(dialogs.begin(), dialogs.end(), [&](const auto& d) { return d.id == id; });
    return found == dialogs.end() ? nullptr : &*found;
}

const MenuTemplate* ResourceScript::findMenu(const ResourceId& id) const {
    const auto found = std::find_if(menus.begin(), menus.end(), [&](const auto& m) { return m.id == id; });
    return found == menus.end() ? nullptr : &*found;
}

std::string describe(const ScriptProblem& problem) {
    return problem.file + " line " + std::to_string(problem.line) + ": " + problem.reason;
}

ScriptReading readResourceScript(std::string_view text, std::string_view fileName,
                                 const IncludeReader& includes) {
    ScriptReading reading;
    try {
        Preprocessor preprocessor(reading.script, includes);
        preprocessor.read(text, std::string(fileName));
        Parser(std::move(preprocessor.tokens)).readScript(reading.script);
    } catch (const ScriptError& error) {
        reading.problem = error.problem;
    }
    return reading;
}

const ResourceScript* editorResources() {
    static const ScriptReading reading = [] {
        ScriptReading r = readResourceScript(embeddedEditorScript(), "editor.rc", [](std::string_view name) {
            return name == "resource.h" ? std::optional<std::string>(embeddedResourceHeader()) : std::nullopt;
        });
        if (r.problem) std::fprintf(stderr, "tarvek: cannot read the built-in resources: %s\n", describe(*r.problem).c_str());
        return r;
    }();
    return reading.problem ? nullptr : &reading.script;
}

}  // namespace tarvek::layer
