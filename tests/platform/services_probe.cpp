// services_probe - shows one real message box or folder browser of the
// layer and prints the answer, for the end-to-end test that answers it by
// keyboard under Xvfb.
//
//   platform_services_probe message-box <caption> <text> [information | <type>]
//       prints "result <n>" (1 is IDOK); <type> the MB_ flags in hex, and
//       "\n" in <text> a line break, as message_box_probe.exe takes them
//   platform_services_probe folder <title>
//       prints "cancelled", "folder <path>" or "not a file-system folder"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "windows_api.h"

namespace {

int showMessageBox(const char* caption, const char* escapedText, const char* kind) {
    std::string text;
    for (const char* c = escapedText; *c; ++c) {
        if (c[0] == '\\' && c[1] == 'n') {
            text += '\n';
            ++c;
        } else {
            text += *c;
        }
    }
    UINT type = MB_OK;
    if (kind) type = std::strcmp(kind, "information") == 0 ? MB_ICONINFORMATION : std::strtoul(kind, nullptr, 16);
    int result = MessageBoxA(nullptr, text.c_str(), caption, type);
    std::printf("result %d\n", result);
    return 0;
}

int showFolderBrowser(const char* title) {
    BROWSEINFOA info{};
    info.lpszTitle = title;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&info);
    if (!chosen) {
        std::printf("cancelled\n");
        return 0;
    }
    char path[MAX_PATH];
    if (SHGetPathFromIDListA(chosen, path))
        std::printf("folder %s\n", path);
    else
        std::printf("not a file-system folder\n");
    CoTaskMemFree(chosen);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "message-box") == 0)
        return showMessageBox(argv[2], argv[3], argc >= 5 ? argv[4] : nullptr);
    if (argc == 3 && std::strcmp(argv[1], "folder") == 0) return showFolderBrowser(argv[2]);
    std::fprintf(stderr,
                 "usage: %s message-box <caption> <text> [information | <type>]\n"
                 "       %s folder <title>\n",
                 argv[0], argv[0]);
    return 2;
}
