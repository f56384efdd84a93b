// atomic_file_common.cpp - the parts of the atomic file that are the same on
// every system: the words of a result, the folder of a path and the names of
// temporary files.
#include "atomic_file.h"

namespace {

// The folder a path sits in, for a sentence: without its trailing separator
// ("/" and "C:\" stay as they are).
std::string folderForPeople(const std::string& path) {
    std::string folder = atomic_file_detail::folderOf(path);
    if (folder.empty()) return "the current folder";
    if (folder.size() > 1 && folder.back() != ':' && folder[folder.size() - 2] != ':') folder.pop_back();
    return "'" + folder + "'";
}

// The first sentence of a failure, without its full stop.
std::string whatFailed(const SaveResult& result) {
    if (result.refuser == Refuser::FileInUse) return "Another program has the file open (" + result.reason + ")";
    switch (result.status) {
    case SaveStatus::Saved: break;
    case SaveStatus::CannotOpen:
        switch (result.refuser) {
        case Refuser::Folder:
            return "The folder " + folderForPeople(result.path) + " doesn't let Tarvek create files: " +
                   result.reason;
        case Refuser::InterruptedSave:
            return "An earlier save of this file did not finish: " + result.sideFile +
                   " holds the file as it was before it";
        case Refuser::ReadOnlyFile: return "The file is marked read-only (" + result.reason + ")";
        case Refuser::FileInUse:
        case Refuser::None:
        case Refuser::File: break;
        }
        return "The file can't be opened for writing: " + result.reason;
    case SaveStatus::WriteFailed:
        return (result.inPlace ? "Writing the file in place failed: " : "Writing the file failed: ") + result.reason;
    case SaveStatus::ReplaceFailed:
        return "The new file could not replace the old one: " + result.reason;
    case SaveStatus::RestoreFailed:
        return "Writing the file in place failed and its old contents could not be put back: " + result.reason;
    case SaveStatus::AlreadyExists:
        return "A file of that name already exists";
    }
    return result.reason;
}

// What became of the file after a failure, and what to do.
std::string whatNow(const SaveResult& result) {
    if (result.refuser == Refuser::FileInUse) {
        return result.status == SaveStatus::CannotOpen ? "Close it, then save again. Nothing was changed."
                                                        : "Close it, then save again. The old file is unchanged.";
    }
    if (result.refuser == Refuser::InterruptedSave) {
        return "Compare the two, keep the right one as the file and remove the other, then save again. Nothing "
               "was changed.";
    }
    if (result.refuser == Refuser::ReadOnlyFile) {
#ifdef _WIN32
        return "Clear its Read-only box in the file's Properties, then save again. Nothing was changed.";
#else
        return "Let its owner write it (chmod u+w on the file), then save again. Nothing was changed.";
#endif
    }
    switch (result.status) {
    case SaveStatus::Saved: break;
    case SaveStatus::CannotOpen: return "Nothing was changed.";
    case SaveStatus::WriteFailed:
        return result.inPlace ? "Its old contents were put back." : "The old file is unchanged.";
    case SaveStatus::ReplaceFailed: return "The old file is unchanged.";
    case SaveStatus::RestoreFailed:
        if (!result.sideFile.empty()) return "Its old contents are in " + result.sideFile + ".";
        return "The file on disk is damaged: save again, or put back a copy of it.";
    case SaveStatus::AlreadyExists: return "It was left as it was.";
    }
    return "";
}

constexpr std::string_view kNameLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

}  // namespace

std::string SaveResult::inPlaceNote() const {
    if (!inPlace) return "";
    std::string why;
    switch (inPlaceReason) {
    case InPlaceReason::HardLinks:
        why = "it has more than one name (hard links), and each of them sees the new contents";
        break;
    case InPlaceReason::FolderRefusesNewFiles: why = "its folder doesn't let Tarvek create files"; break;
    case InPlaceReason::OwnerNotKept: why = "a new file could not be given its owner and group"; break;
    case InPlaceReason::AttributesNotCopied:
        why = "a new file could not be given its extended attributes or access control lists";
        break;
    case InPlaceReason::None: return "It was written in place.";
    }
    return "It was written in place: " + why + ".";
}

std::string SaveResult::describe() const {
    if (ok()) {
        std::string text = "The file was saved.";
        if (inPlace) text += " " + inPlaceNote();
        return warning.empty() ? text : text + " " + warning;
    }
    std::string text = whatFailed(*this);
    if (!leftover.empty()) text += "; a temporary file " + leftover + " could not be removed";
    return text + ". " + whatNow(*this);
}

std::string beforeSavePath(const std::string& path) { return path + ".before-save"; }

namespace atomic_file_detail {

std::string folderOf(const std::string& path) {
#ifdef _WIN32
    std::size_t slash = path.find_last_of("\\/:");
#else
    std::size_t slash = path.rfind('/');
#endif
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The name keeps its length and its end ("handling.cfg" becomes
// "~k2J9sQg.cfg"): up to seven characters at its start are replaced, the
// first by '~' when the name is long enough to stay unique without it.
std::string temporaryNameFor(const std::string& path, unsigned long long random) {
    const std::string folder = folderOf(path);
    std::string name = path.substr(folder.size());
    if (name.empty()) name = "~";
    const std::size_t replaced = name.size() < 7 ? name.size() : 7;
    for (std::size_t i = 0; i < replaced; ++i) {
        name[i] = kNameLetters[random % kNameLetters.size()];
        random /= kNameLetters.size();
    }
    if (name.size() >= 4) name[0] = '~';
    return folder + name;
}

}  // namespace atomic_file_detail
