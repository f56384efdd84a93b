#include "join_path.h"

#include <cassert>

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

bool joinPath(char* out, std::size_t outSize, std::initializer_list<const char*> pieces) {
    assert(out != nullptr && outSize > 0 && "joinPath needs room for at least the NUL");
    std::size_t length = 0;
    for (const char* piece : pieces) {
        assert(piece != nullptr && "joinPath pieces are texts, never null");
        for (const char* c = piece; *c != '\0'; ++c) {
            const bool separator = isSeparator(*c);
            // The last written character carries over from piece to piece,
            // so a run split across pieces still collapses.
            if (separator && length > 0 && out[length - 1] == '\\') continue;
            if (length + 1 >= outSize) {
                out[0] = '\0';
                return false;
            }
            out[length++] = separator ? '\\' : *c;
        }
    }
    out[length] = '\0';
    return true;
}
