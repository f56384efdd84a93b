#include "handling_save.h"

#include <string>

#include "file_io.h"

namespace {

constexpr UINT kErrorBox = MB_OK | MB_ICONINFORMATION;

}  // namespace

void writeHandlingFile(const HandlingSet& set, const char* path, HWND owner) {
    const SaveResult result = saveHandlingFile(hostFilePath(path), set);
    switch (result.status) {
    case SaveStatus::Saved:
        MessageBoxA(owner, "Saved handling.cfg", "Info", MB_OK);
        return;
    case SaveStatus::CannotOpen:
        MessageBoxA(owner, "Unable to open handling file for writing", "Error", kErrorBox);
        return;
    case SaveStatus::WriteFailed:
    case SaveStatus::ReplaceFailed:
    case SaveStatus::RestoreFailed:
    case SaveStatus::AlreadyExists:
        break;
    }
    const std::string text = "Unable to save handling.cfg.\n\n" + result.describe();
    MessageBoxA(owner, text.c_str(), "Error", kErrorBox);
}
