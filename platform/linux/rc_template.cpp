// rc_template.cpp - the resource script reader.
//
// [SECTION] Tokens and the preprocessor: comments, directives and macro
//           names are dealt with line by line, giving a list of tokens.
// [SECTION] Statements: numbers and styles, DIALOGEX with its controls, MENU.
#include "rc_template.h"

#include "window_styles.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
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

[[noreturn]] void fail(const std::string& file, int line, std::string reason) {
    throw ScriptError({file, line, std::move(reason)});
}

// ============================================================================
// [SECTION] Tokens and the preprocessor
// ============================================================================

enum class TokenKind { Name, Number, String, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;  // the name, the string's value, or the punctuation
    std::int64_t value = 0;
    std::string file;
    int line = 0;
};

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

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

// The line without a // comment outside a string.
std::string_view withoutComment(std::string_view line) {
    bool inString = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') inString = !inString;
        if (!inString && line.compare(i, 2, "//") == 0) return line.substr(0, i);
    }
    return line;
}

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
    bool active() const { return std::find(taking_.begin(), taking_.end(), false) == taking_.end(); }

    std::map<std::string, std::string>& defines_;
    const IncludeReader& includes_;
    std::vector<bool> taking_;  // per open #ifdef/#ifndef: whether its lines count
};

void Preprocessor::read(std::string_view text, const std::string& file, int depth) {
    if (depth > 16) fail(file, 0, "#include nested too deeply");
    for (int number = 1; !text.empty(); ++number) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim(withoutComment(line));
        if (!line.empty() && line.front() == '#')
            directive(line.substr(1), file, number, depth);
        else if (active())
            tokenizeLine(line, file, number, depth);
    }
}

void Preprocessor::directive(std::string_view line, const std::string& file, int number, int depth) {
    const auto [word, rest] = firstWord(line);
    const auto [name, value] = firstWord(rest);
    if (word == "ifdef" || word == "ifndef") {
        taking_.push_back((defines_.count(std::string(name)) != 0) == (word == "ifdef"));
    } else if (word == "endif") {
        if (taking_.empty()) fail(file, number, "#endif without #ifdef");
        taking_.pop_back();
    } else if (!active()) {
        return;
    } else if (word == "define") {
        if (name.empty()) fail(file, number, "#define without a name");
        defines_[std::string(name)] = std::string(value);
    } else if (word == "include") {
        if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') fail(file, number, "#include needs \"file\"");
        const std::string included(rest.substr(1, rest.size() - 2));
        const std::optional<std::string> content = includes_ ? includes_(included) : std::nullopt;
        if (!content) fail(file, number, "cannot find included file " + included);
        read(*content, included, depth + 1);
    } else {
        fail(file, number, "unsupported directive #" + std::string(word));
    }
}

// Reads a quoted string at text[i] (the opening quote); "" stands for one
// quote. Backslash escapes are refused rather than misread.
std::string readString(std::string_view text, std::size_t& i, const std::string& file, int number) {
    std::string value;
    for (++i;; ++i) {
        if (i >= text.size()) fail(file, number, "string not closed on its line");
        if (text[i] == '\\') fail(file, number, "escapes in strings are not supported");
        if (text[i] == '"' && (i + 1 >= text.size() || text[i + 1] != '"')) {
            ++i;
            return value;
        }
        if (text[i] == '"') ++i;
        value += text[i];
    }
}

void Preprocessor::tokenizeLine(std::string_view line, const std::string& file, int number, int depth) {
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '"') {
            tokens.push_back({TokenKind::String, readString(line, i, file, number), 0, file, number});
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t end = i;
            while (end < line.size() && isNameChar(line[end])) ++end;
            const std::string digits(line.substr(i, end - i));
            char* stop = nullptr;
            const auto v = static_cast<std::int64_t>(std::strtoull(digits.c_str(), &stop, 0));
            if (*stop != '\0') fail(file, number, "malformed number " + digits);
            tokens.push_back({TokenKind::Number, digits, v, file, number});
            i = end;
        } else if (isNameStart(c)) {
            std::size_t end = i;
            while (end < line.size() && isNameChar(line[end])) ++end;
            const std::string name(line.substr(i, end - i));
            const auto macro = defines_.find(name);
            if (macro == defines_.end()) {
                tokens.push_back({TokenKind::Name, name, 0, file, number});
            } else {
                if (depth > 32) fail(file, number, "#define " + name + " refers to itself");
                tokenizeLine(macro->second, file, number, depth + 1);
            }
            i = end;
        } else if (std::strchr(",|()-", c)) {
            tokens.push_back({TokenKind::Punct, std::string(1, c), 0, file, number});
            ++i;
        } else {
            fail(file, number, std::string("unexpected character '") + c + "'");
        }
    }
}

// ============================================================================
// [SECTION] Statements
// ============================================================================

// What a short control statement stands for.
struct ShortForm {
    std::string_view word;
    const char* className;
    DWORD implied;  // besides WS_CHILD | WS_VISIBLE
    bool hasText;
};

constexpr ShortForm kShortForms[] = {
    {"LTEXT", "STATIC", SS_LEFT | WS_GROUP, true},
    {"RTEXT", "STATIC", SS_RIGHT | WS_GROUP, true},
    {"CTEXT", "STATIC", SS_CENTER | WS_GROUP, true},
    {"GROUPBOX", "BUTTON", BS_GROUPBOX, true},
    {"CHECKBOX", "BUTTON", BS_CHECKBOX | WS_TABSTOP, true},
    {"AUTOCHECKBOX", "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, true},
    {"EDITTEXT", "EDIT", WS_BORDER | WS_TABSTOP, false},
    {"COMBOBOX", "COMBOBOX", CBS_SIMPLE | WS_TABSTOP, false},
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
    const Token& peek() const { return tokens_[pos_]; }
    const Token& take() {
        const Token& t = peek();
        if (t.kind != TokenKind::End) ++pos_;
        return t;
    }
    bool atPunct(char c) const { return peek().kind == TokenKind::Punct && peek().text[0] == c; }
    bool atWord(std::string_view word) const { return peek().kind == TokenKind::Name && upper(peek().text) == word; }
    [[noreturn]] void fail(std::string reason) const { layer::fail(peek().file, peek().line, std::move(reason)); }
    std::string found() const {
        return peek().kind == TokenKind::End ? "the end of the script" : "'" + peek().text + "'";
    }
    void expect(char c) {
        if (!atPunct(c)) fail(std::string("expected '") + c + "' but found " + found());
        take();
    }
    bool takeComma() {
        if (!atPunct(',')) return false;
        take();
        return true;
    }
    void expectWord(std::string_view word) {
        if (!atWord(word)) fail("expected " + std::string(word) + " but found " + found());
        take();
    }
    // number, then ',' and a number for each of `more`.
    void numbers(std::initializer_list<int*> out) {
        bool first = true;
        for (int* n : out) {
            if (!first) expect(',');
            first = false;
            *n = number();
        }
    }

    DWORD term();
    DWORD style();
    int number() { return static_cast<int>(static_cast<std::int32_t>(style())); }
    std::string string();
    ResourceId resourceId();

    void readDialog(ResourceScript& script, ResourceId id);
    ControlTemplate readControl();
    std::vector<MenuItemTemplate> readMenuItems();

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
};

DWORD Parser::term() {
    if (peek().kind == TokenKind::Number) return static_cast<DWORD>(take().value);
    if (atPunct('-')) {
        take();
        return 0u - term();
    }
    if (atPunct('(')) {
        take();
        const DWORD inner = style();
        expect(')');
        return inner;
    }
    if (peek().kind != TokenKind::Name) fail("expected a number but found " + found());
    const std::string name = upper(peek().text);
    const auto known = std::find_if(std::begin(kStyleNames), std::end(kStyleNames),
                                    [&](const StyleName& s) { return s.name == name; });
    if (known == std::end(kStyleNames)) fail("unknown name " + peek().text);
    take();
    return known->value;
}

// Terms joined by |.
DWORD Parser::style() {
    DWORD value = term();
    while (atPunct('|')) {
        take();
        value |= term();
    }
    return value;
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

void Parser::readScript(ResourceScript& script) {
    while (peek().kind != TokenKind::End) {
        const ResourceId id = resourceId();
        if (atWord("DIALOGEX")) {
            take();
            readDialog(script, id);
        } else if (atWord("MENU")) {
            take();
            script.menus.push_back({id, readMenuItems()});
        } else {
            fail("unsupported resource type " + (peek().kind == TokenKind::End ? found() : upper(peek().text)));
        }
    }
}

void Parser::readDialog(ResourceScript& script, ResourceId id) {
    DialogTemplate dialog;
    dialog.id = std::move(id);
    dialog.style = WS_POPUP | WS_BORDER | WS_SYSMENU;  // without STYLE
    numbers({&dialog.x, &dialog.y, &dialog.width, &dialog.height});
    while (!atWord("BEGIN")) {
        if (peek().kind != TokenKind::Name) fail("expected a dialog statement but found " + found());
        const std::string word = upper(take().text);
        if (word == "STYLE") {
            dialog.style = style();
        } else if (word == "EXSTYLE") {
            dialog.exStyle = style();
        } else if (word == "CAPTION") {
            dialog.caption = string();
        } else if (word == "MENU") {
            dialog.menu = resourceId();
        } else if (word == "FONT") {
            FontTemplate font;
            font.pointSize = number();
            expect(',');
            font.face = string();
            if (takeComma()) font.weight = number();
            if (takeComma()) font.italic = number() != 0;
            if (takeComma()) font.charset = number();
            dialog.font = font;
        } else {
            fail("unsupported dialog statement " + word);
        }
    }
    if (!dialog.caption.empty()) dialog.style |= WS_CAPTION;
    if (dialog.font) dialog.style |= DS_SETFONT;
    take();
    while (!atWord("END")) {
        if (peek().kind == TokenKind::End) fail("dialog not closed with END");
        dialog.controls.push_back(readControl());
    }
    take();
    script.dialogs.push_back(std::move(dialog));
}

// CONTROL "text", id, class, style, x, y, w, h [, exstyle], or a short form:
// [text,] id, x, y, w, h [, style [, exstyle]], its style added to the
// one the form implies.
ControlTemplate Parser::readControl() {
    if (peek().kind != TokenKind::Name) fail("expected a control statement but found " + found());
    const std::string word = upper(take().text);
    ControlTemplate control;
    const DWORD implied = WS_CHILD | WS_VISIBLE;
    const bool generic = word == "CONTROL";
    const auto form = std::find_if(std::begin(kShortForms), std::end(kShortForms),
                                   [&](const ShortForm& f) { return f.word == word; });
    if (!generic && form == std::end(kShortForms)) fail("unsupported control statement " + word);
    if (generic || form->hasText) {
        control.text = string();
        expect(',');
    }
    control.id = number();
    expect(',');
    if (generic) {
        control.className = upper(peek().kind == TokenKind::String ? string() : take().text);
        expect(',');
        control.style = implied | style();
        expect(',');
    } else {
        control.className = form->className;
        control.style = implied | form->implied;
    }
    numbers({&control.x, &control.y, &control.width, &control.height});
    if (!generic && takeComma()) control.style |= style();
    if (takeComma()) control.exStyle = style();
    return control;
}

// BEGIN items END, the items possibly pop-ups with items of their own.
std::vector<MenuItemTemplate> Parser::readMenuItems() {
    std::vector<MenuItemTemplate> items;
    expectWord("BEGIN");
    while (!atWord("END")) {
        MenuItemTemplate item;
        if (atWord("MENUITEM")) {
            take();
            item.text = string();
            expect(',');
            item.id = number();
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

ScriptReading readResourceScript(std::string_view text, std::string_view fileName, const IncludeReader& includes) {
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

}  // namespace tarvek::layer
