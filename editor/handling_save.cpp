#include "handling_save.h"

#include <string>

#include "file_io.h"

namespace {

constexpr UINT kErrorBox = MB_OK | MB_ICONINFORMATION;

}  // namespace

bool writeHandlingFile(const HandlingSet& set, const char* path, HWND owner, FileStamp& written) {
    const SaveResult result = saveHandlingFile(hostFilePath(path), set, &written);
    if (result.ok()) {
        std::string text = "Saved handling.cfg";
        if (result.inPlace) text += "\n\n" + result.inPlaceNote();
        if (!result.warning.empty()) text += (result.inPlace ? " " : "\n\n") + result.warning;
        MessageBoxA(owner, text.c_str(), "Info", MB_OK);
        return true;
    }
    // The first line is the box's fixed text; the path and the reason below it.
    const char* first = result.status == SaveStatus::CannotOpen ? "Unable to open handling file for writing"
                                                                 : "Unable to save handling.cfg";
    const std::string text = std::string(first) + "\n\n" + hostFilePath(path) + "\n" + result.describe();
    MessageBoxA(owner, text.c_str(), "Error", kErrorBox);
    return false;
}
