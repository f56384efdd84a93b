// patch_apply.h - a patch applied to a handling file, changing only the
// lines it must.
//
// A value whose text in the file (as the writer writes it) is the patch's
// old one takes the new one; a value already at the new one is left; any
// other is a conflict. Flags go bit by bit: each bit the patch changes
// takes its new state, and the others stay. A changed value replaces only
// its own token, so the line's spacing and its other tokens stay as they
// were. An added line goes in where the newer file had it (after the line
// it followed, among lines other patches added there in identifier order);
// the same line already there is left, another of that vehicle is a
// conflict. A removed line goes only when the file holds it with the values
// the patch removed; one already gone is left.
//
// Every line of the file is looked up as the file was before the patch;
// applying a patch twice changes nothing the second time.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "document.h"
#include "patch.h"

struct PatchOutcome {
    std::string bytes;  // the file with every change that applies
    // "mod.patch line 3: SKARVEL fMass: the patch changes 1500.0 to 1700.0,
    // the file has 1600.0"
    std::vector<std::string> conflicts;
    // What a change leaves behind that the modder should hear of: "ALDER
    // boat line (line 9) stays without its vehicle, which mod.patch line 4
    // removed"
    std::vector<std::string> notes;
    std::size_t applied = 0;  // changes made
    std::size_t already = 0;  // changes the file held already
};

// Applies every change of `patch` that does not conflict to `file`.
PatchOutcome applyPatch(const HandlingDocument& file, const Patch& patch);
