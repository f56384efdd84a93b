// folder_chooser.cpp - the folder browser's window.
//
// Our own window rather than Fl_File_Chooser: that one stores its settings
// under ~/.fltk even when cancelled, offers files and a preview, and is
// not keyboard-friendly for folders.
#include "folder_chooser.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_ask.H>
#include <FL/filename.H>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "layer.h"
#include "plain_text.h"

namespace tarvek::layer {

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 360;
constexpr int kMargin = 11;
constexpr int kRowHeight = 23;
constexpr int kFieldLabelWidth = 45;

bool isReadableFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(path.c_str(), R_OK | X_OK) == 0;
}

// `path` made absolute and normal, without a trailing '/' except for "/".
std::string normalFolderPath(const std::string& path) {
    std::error_code error;
    std::string normal = std::filesystem::absolute(path, error).lexically_normal().string();
    if (error) return path;
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

// The list of subfolders: Enter and a double click open the chosen entry.
class FolderList : public Fl_File_Browser {
public:
    FolderList(int x, int y, int w, int h, std::function<void()> onOpen)
        : Fl_File_Browser(x, y, w, h), onOpen_(std::move(onOpen)) {}

    int handle(int event) override {
        const bool enter = event == FL_KEYBOARD &&
                           (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter);
        if (enter && value() > 0) {
            onOpen_();
            return 1;
        }
        const int handled = Fl_File_Browser::handle(event);
        if (event == FL_PUSH && Fl::event_clicks() > 0 && value() > 0) onOpen_();
        return handled;
    }

private:
    std::function<void()> onOpen_;
};

FolderChooserWindow& chooserOf(Fl_Widget* widget) {
    Fl_Window* window = widget->as_window() ? widget->as_window() : widget->window();
    return *static_cast<FolderChooserWindow*>(window);
}

}  // namespace

FolderChooserWindow::FolderChooserWindow(const std::string& promptUtf8,
                                         const std::string& startFolder)
    : Fl_Double_Window(scaled(kWidth), scaled(kHeight), kCaption) {
    const int margin = scaled(kMargin), rowH = scaled(kRowHeight), labelW = scaled(kFieldLabelWidth);
    const int buttonW = scaled(kButtonWidth), buttonH = scaled(kButtonHeight);
    prompt_ = new PlainText(margin, margin, w() - 2 * margin, rowH, promptUtf8);
    useDialogFont(*prompt_);

    const int listY = margin + rowH;
    const int fieldY = h() - 2 * margin - buttonH - rowH;
    list_ = new FolderList(margin, listY, w() - 2 * margin, fieldY - margin - listY, [this] { entryOpened(); });
    list_->type(FL_HOLD_BROWSER);
    list_->filetype(Fl_File_Browser::DIRECTORIES);
    list_->textfont(kDialogFont);
    list_->textsize(dialogFontSize());
    list_->when(FL_WHEN_CHANGED);
    list_->callback([](Fl_Widget* w, void*) { chooserOf(w).entrySelected(); });

    field_ = new Fl_Input(margin + labelW, fieldY, w() - 2 * margin - labelW, rowH, "Folder:");
    useDialogFont(*field_);
    field_->textfont(kDialogFont);
    field_->textsize(dialogFontSize());
    field_->when(FL_WHEN_ENTER_KEY_ALWAYS);
    field_->callback([](Fl_Widget* w, void*) {
        auto& chooser = chooserOf(w);
        if (!chooser.openFolder(chooser.choice())) fl_beep();
    });

    const int buttonY = h() - margin - buttonH;
    auto* ok = new Fl_Return_Button(w() - 2 * (margin + buttonW), buttonY, buttonW, buttonH, "&OK");
    useDialogFont(*ok);
    ok->callback([](Fl_Widget* w, void*) { chooserOf(w).choose(); });
    auto* cancelButton = new Fl_Button(w() - margin - buttonW, buttonY, buttonW, buttonH, "&Cancel");
    useDialogFont(*cancelButton);
    cancelButton->callback([](Fl_Widget* w, void*) { chooserOf(w).cancel(); });
    end();

    callback([](Fl_Widget* w, void*) { chooserOf(w).cancel(); });  // the close box
    size_range(w(), h(), w(), h());
    if (!openFolder(startFolder)) openFolder("/");
}

int FolderChooserWindow::handle(int event) {
    if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && Fl::event_key() == FL_Escape) {
        cancel();
        return 1;
    }
    return Fl_Double_Window::handle(event);
}

bool FolderChooserWindow::openFolder(const std::string& folder) {
    const std::string path = normalFolderPath(folder);
    if (!isReadableFolder(path)) return false;
    listed_ = path;
    list_->load(path == "/" ? "/" : (path + "/").c_str());
    // The root has no parent to go up to.
    if (path == "/" && list_->size() > 0 && std::string(list_->text(1)) == "../") list_->remove(1);
    field_->value(path.c_str());
    list_->take_focus();
    return true;
}

std::string FolderChooserWindow::choice() const { return field_->value(); }

void FolderChooserWindow::choose() {
    const std::string chosen = normalFolderPath(choice());
    if (!isReadableFolder(chosen)) {
        fl_beep();
        return;
    }
    field_->value(chosen.c_str());
    outcome_ = Outcome::Chosen;
    hide();
}

void FolderChooserWindow::cancel() {
    outcome_ = Outcome::Cancelled;
    hide();
}

// The folder an entry of the list stands for: "../" the parent, "name/" the
// subfolder.
std::string FolderChooserWindow::folderOfLine(int line) const {
    std::string entry = list_->text(line);
    if (!entry.empty() && entry.back() == '/') entry.pop_back();
    if (entry == "..") return std::filesystem::path(listed_).parent_path().string();
    return listed_ == "/" ? "/" + entry : listed_ + "/" + entry;
}

void FolderChooserWindow::entrySelected() {
    if (list_->value() > 0) field_->value(folderOfLine(list_->value()).c_str());
}

void FolderChooserWindow::entryOpened() {
    if (list_->value() > 0 && !openFolder(folderOfLine(list_->value()))) fl_beep();
}

}  // namespace tarvek::layer
