// main.cpp - tarvek-cfg, the command-line companion of the Tarvek editor:
// reads and rewrites handling files exactly as the editor does.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"

namespace {

// One row per command: its name, its usage line, its part of --help and
// the function that runs it with the arguments after its name.
struct Command {
    // Compared whole and case-sensitively with the first argument. runCommand takes the first row
    // that matches, so each name has to be unique in the table.
    std::string_view name;
    // usageText puts the program name in front and the line end behind, so the text carries
    // neither.
    std::string_view usage;  // after "tarvek-cfg "
    // helpText joins these with nothing in between: a row whose last line lacked its '\n' would
    // run into the next command's help.
    std::string_view help;   // whole lines, each ending in '\n'
    // Gets the arguments without the command's name; what it returns becomes the exit status of
    // the process, by way of runCommand and main.
    int (*run)(const std::vector<std::string>& args);
};

// The table drives the dispatch, the usage lines and the help alike, so a new command needs just
// one row here besides its function. The order of the rows is the order in which both texts show
// the commands. A row states its syntax twice, in the usage and at the head of the help, and
// nothing checks that the two agree, or that they agree with the command's own argument parser.
constexpr Command kCommands[] = {
    {"normalize", "normalize [--force] IN OUT",
     "  normalize [--force] IN OUT\n"
     "                    Read IN as the editor loads it and write what the\n"
     "                    editor's Save writes (CR LF line ends) to OUT; OUT may\n"
     "                    be IN itself, '-' writes to standard output. OUT is\n"
     "                    replaced only once the whole text has been written.\n"
     "                    When that text leaves lines of IN out or writes\n"
     "                    values differently, OUT is written all the same, one\n"
     "                    line on standard error says how many, and the exit\n"
     "                    status is 1; but when OUT is IN itself (also through\n"
     "                    a link), nothing is written unless --force is given.\n",
     runNormalize},
    {"check", "check FILE",
     "  check FILE        Before you save, list every line of FILE that the\n"
     "                    editor's Save would leave out, and why: refused lines\n"
     "                    with each failed field, text after a Ctrl-Z byte or a\n"
     "                    NUL byte, lines longer than 1022 characters, comment\n"
     "                    lines that are not the editor's own, and the marker\n"
     "                    lines of a merge's conflicts (unresolved merge\n"
     "                    conflict); and every value it would write\n"
     "                    differently because it is read only in part or not\n"
     "                    at all ('1,650.0' is read as 1, 'heavy' as 0). As\n"
     "                    warnings: boat, bike and flying lines that no vehicle\n"
     "                    owns or that a later line replaces, identifiers used by\n"
     "                    more than one vehicle, values outside the ranges the\n"
     "                    file's comments document, and IS_BOAT, IS_BIKE,\n"
     "                    IS_HELI or IS_PLANE flags that don't match the extra\n"
     "                    line the vehicle owns.\n",
     runCheck},
    {"diff", "diff [--json | --patch [-o OUT]] OLD NEW",
     "  diff OLD NEW      What changed from OLD to NEW, as the editor loads them:\n"
     "                    vehicle by vehicle in the order of NEW, each value by\n"
     "                    its column's name and as the file writes it, flags by\n"
     "                    name, added and removed vehicles and extra lines.\n"
     "                    --json: the same as one JSON object per line. --patch:\n"
     "                    a patch for apply, one change a line, with the whole\n"
     "                    line of every added and removed line; what it can't\n"
     "                    carry is said on standard error. -o OUT saves the\n"
     "                    patch to OUT (not OLD or NEW) byte for byte, which\n"
     "                    '>' in Windows PowerShell does not. Also takes the\n"
     "                    seven arguments git gives an external diff.\n",
     runDiff},
    {"apply", "apply PATCH... FILE [-o OUT] [--force]",
     "  apply PATCH... FILE [-o OUT] [--force]\n"
     "                    Apply patches made by diff --patch to FILE, one after\n"
     "                    another, changing only the lines they change: a value\n"
     "                    that is the patch's old one takes the new one, one\n"
     "                    already new is left, flags change bit by bit; added\n"
     "                    lines are added, removed ones removed where FILE\n"
     "                    holds them as the patch removed them. Anything else\n"
     "                    is a conflict, listed with the patch's old and new\n"
     "                    text and FILE's: nothing is written unless --force,\n"
     "                    which applies every other change. The result replaces\n"
     "                    FILE (or goes to OUT, '-' standard output) only once\n"
     "                    it is whole.\n",
     runApply},
    {"merge", "merge BASE OURS THEIRS -o OUT [--prefer ours|theirs] [--path NAME]",
     "  merge BASE OURS THEIRS -o OUT [--prefer ours|theirs] [--path NAME]\n"
     "                    Merge two versions of BASE into OUT as a text merge\n"
     "                    would, line by line, with vehicles matched by\n"
     "                    identifier: OUT is OURS' text with THEIRS' changes,\n"
     "                    every line nobody changed byte for byte as it was. A\n"
     "                    vehicle changed on both sides merges value by value\n"
     "                    (flags bit by bit). A value changed on both sides to\n"
     "                    different values, or a vehicle removed on one side and\n"
     "                    changed on the other, is a conflict: OUT is written\n"
     "                    with OURS' value and a marker comment line above the\n"
     "                    vehicle, and the conflicts are listed on standard\n"
     "                    error (the file named NAME, git's %P), unless --prefer\n"
     "                    settles every conflict for that side.\n",
     runMerge},
    {"textconv", "textconv FILE",
     "  textconv FILE     Print FILE with each value of every vehicle the editor\n"
     "                    reads on a line of its own, named by its column:\n"
     "                    'SKARVEL fMass 1200.0', 'SILTSKIFF boat ThrustY 0.650'.\n"
     "                    Every other line (comments, refused lines) is printed\n"
     "                    as it is, so any file is shown; for git's textconv.\n",
     runTextconv},
    {"export", "export FILE [-o OUT] [--json]",
     "  export FILE [-o OUT] [--json]\n"
     "                    Write FILE's vehicles as a table for a spreadsheet\n"
     "                    (CSV, to standard output or OUT): a header of column\n"
     "                    names as diff gives them, one row per vehicle, each\n"
     "                    value as the file writes it, the flags as one 0/1\n"
     "                    column each (bit27 for the bit without a name), then\n"
     "                    the boat, bike and flying values. Identifiers a\n"
     "                    spreadsheet would read as numbers, dates or truth\n"
     "                    values are written so they stay text. What the table\n"
     "                    leaves out is listed on standard error. --json: one\n"
     "                    JSON object per vehicle and line.\n",
     runExport},
    {"import", "import TABLE FILE [-o OUT] [--add]",
     "  import TABLE FILE [-o OUT] [--add]\n"
     "                    Take a table as export writes it, or as a spreadsheet\n"
     "                    saves it again, back into FILE (or into OUT): each\n"
     "                    value that differs is changed in place, every other\n"
     "                    byte of FILE stays as it was, and the changes are\n"
     "                    listed. A row whose vehicle FILE lacks is an error,\n"
     "                    unless --add adds it. Any error (a column, a cell that\n"
     "                    is not a number, a row too short) is named by row and\n"
     "                    column, and nothing is written.\n",
     runImport},
    {"get", "get FILE VEHICLE [COLUMN...] [--json]",
     "  get FILE VEHICLE [COLUMN...] [--json]\n"
     "                    Print the vehicle's values, one 'COLUMN VALUE' a line\n"
     "                    (all of them, or the columns named: the table's, or\n"
     "                    nFlags in hex). --json: one JSON object.\n",
     runGet},
    {"set", "set FILE VEHICLE COLUMN=VALUE... [-o OUT]",
     "  set FILE VEHICLE COLUMN=VALUE... [-o OUT]\n"
     "                    Change the vehicle's values in FILE (or write OUT),\n"
     "                    only their text on its lines; refuses a value the\n"
     "                    editor would not read whole, and writes nothing then.\n",
     runSet},
    {"copy", "copy FILE FROM NEW [-o OUT]",
     "  copy FILE FROM NEW [-o OUT]\n"
     "                    Add the vehicle NEW to FILE (or write OUT) as a copy of\n"
     "                    FROM, each of its lines, boat, bike and flying lines\n"
     "                    too, right below FROM's.\n",
     runCopy},
};

// Ends in an empty line, which sets it off from the first command's help; helpText adds no
// separator of its own.
constexpr std::string_view kAbout =
    "Reads and rewrites the vehicle handling file of Corvale (data\\handling.cfg)\n"
    "exactly as the Tarvek editor does, without a window.\n"
    "\n";

// Not a row of the table, because main answers --version itself and no command function stands
// behind it.
constexpr std::string_view kVersionHelp = "  --version         Print the program's name and version.\n";

// The statuses are spelled out here as plain numbers, with nothing that ties them to the kExit
// constants the commands return: change a constant, or when a command returns it, and this text
// has to change too. The leading '\n' leaves an empty line after the --version line.
constexpr std::string_view kExitStatusHelp =
    "\n"
    "Exit status: 0 done: nothing of the file would be left out, diff found\n"
    "               no change, merge wrote OUT without conflicts, apply\n"
    "               applied every change;\n"
    "             1 check found, or normalize left out, lines that the\n"
    "               editor's Save would leave out or values it would\n"
    "               write differently; diff found changes;\n"
    "               merge wrote OUT with conflicts marked in it; apply\n"
    "               found conflicts (and wrote nothing, or with --force\n"
    "               every other change);\n"
    "             2 usage error, a file that can't be read or written, or\n"
    "               import, set or copy refused a value or a row (nothing\n"
    "               is written then).\n"
    "             diff in git's external diff form exits 0 on changes: git\n"
    "             takes any other status as a failure.\n";

// Builds one line per command, then the line for the two options main handles. Used both by
// --help, on standard output, and by usageError, on standard error, so it returns text and prints
// nothing itself.
std::string usageText() {
    std::string text;
    for (const Command& command : kCommands) {
        // The text is empty only before the first row, which therefore gets "usage: ". The other
        // rows get seven blanks instead; both prefixes are 18 characters long, so the commands
        // line up.
        text += text.empty() ? "usage: tarvek-cfg " : "       tarvek-cfg ";
        text += command.usage;
        text += '\n';
    }
    // Indented like a later row, which relies on the table having at least one row to carry the
    // "usage: " prefix.
    return text + "       tarvek-cfg --help | --version\n";
}

// Sticks the blocks together in the order a reader sees them. The spacing between them comes from
// the line ends inside the blocks, so each must end in '\n'.
std::string helpText() {
    std::string text(kAbout);
    for (const Command& command : kCommands) text += command.help;
    return text + std::string(kVersionHelp) + std::string(kExitStatusHelp);
}

// "/?" is how Windows programs are asked for help.
bool isHelp(std::string_view argument) {
#ifdef _WIN32
    // Tested on Windows alone: elsewhere "/?" can be an ordinary path and has to reach the command
    // as an argument.
    if (argument == "/?") return true;
#endif
    return argument == "-h" || argument == "--help";
}

// Needs at least one argument, since it reads args[0] and starts the copy at begin() + 1; main has
// turned an empty list away before.
int runCommand(const std::vector<std::string>& args) {
    // For 'merge A B C -o D' the command gets the five strings A, B, C, -o and D, so its own
    // positions count from 0.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const Command& command : kCommands) {
        if (args[0] == command.name) return command.run(rest);
    }
    // Reached when no row matches, which also covers an option in the command's place, such as
    // '--force' put first.
    return usageError("unknown command '" + args[0] + "'");
}

}  // namespace

// Stands outside the unnamed namespace because commands in other files call it, runMerge for one.
// It returns the error status so that a caller can write 'return usageError(...)'. Message and
// usage go to standard error, which keeps them out of a result that a command sends to standard
// output.
int usageError(const std::string& message) {
    printError(message);
    std::cerr << usageText();
    return kExitError;
}

// The tests run from general to particular: no arguments, help anywhere, --version alone, and then
// a command. Only the last step reaches code that reads or writes handling files.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usageError("no command given");
    // Looks through all the arguments before a command starts, so 'merge A B C -o D --help' prints
    // the help and leaves D alone. It knows nothing of options that take a value: an argument
    // spelled exactly -h or --help counts as a request for help wherever it stands.
    for (const std::string& argument : args) {
        if (isHelp(argument)) {
            // The usage text already ends its last line, so the extra '\n' makes an empty line
            // before the help. Text that can't be written, to a full disk for example, gives the
            // error status even though the request itself was fine.
            return writeStandardOutput("the help", usageText() + '\n' + helpText()) ? kExitClean : kExitError;
        }
    }
    // Only counts as the sole argument. With anything after it, '--version' goes on to runCommand
    // and is refused there as an unknown command.
    if (args.size() == 1 && args[0] == "--version") {
        // TARVEK_VERSION is joined to its neighbours by the compiler as adjacent string literals,
        // so the macro must expand to a quoted literal, not to a bare number or a variable.
        return writeStandardOutput("the version", "tarvek-cfg " TARVEK_VERSION "\n") ? kExitClean : kExitError;
    }
    return runCommand(args);
}
