// message_box_probe - shows one message box of the system, for the Windows
// stage to measure against the Linux layer's: where the text, the icon and
// the buttons lie, and how big the box is.
//
//   message_box_probe.exe <caption> <text> <type>
//       <text> with "\n" for a line break; <type> the MB_ flags in hex
//       (0: OK alone, 40: information icon, 34: warning icon with Yes and
//       No); prints "result <n>" once the box is answered.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <caption> <text> <type>\n", argv[0]);
        return 2;
    }
    std::string text;
    for (const char* c = argv[2]; *c; ++c) {
        if (c[0] == '\\' && c[1] == 'n') {
            text += '\n';
            ++c;
        } else {
            text += *c;
        }
    }
    const UINT type = static_cast<UINT>(std::strtoul(argv[3], nullptr, 16));
    std::printf("result %d\n", MessageBoxA(nullptr, text.c_str(), argv[1], type));
    return 0;
}
