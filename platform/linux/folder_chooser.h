// folder_chooser.h - the window of the folder browser, for the layer and
// its tests.
#pragma once

#include <FL/Fl_Double_Window.H>

#include <memory>
#include <string>

class Fl_File_Browser;
class Fl_Input;

namespace tarvek::layer {

// A window for choosing an existing folder. Its caption is always
// kCaption, as the system's browser has; the caller's title is the prompt
// shown above the list. It lists the
// subfolders of one folder ("../" first for its parent); the folder field
// below always holds what OK would choose:
// - selecting an entry (click, arrows) puts that folder in the field;
// - Enter or a double click on an entry opens it: its subfolders are listed
//   and it is the choice;
// - a path typed into the field and Enter opens that folder;
// - OK (Alt+O, or Enter on the button) chooses the field's folder when it
//   exists; Cancel, Escape and the close box cancel.
// Nothing is written anywhere, and no setting of the toolkit is read.
class FolderChooserWindow : public Fl_Double_Window {
public:
    enum class Outcome { Pending, Chosen, Cancelled };

    // The window's caption, whatever the caller's title.
    static constexpr const char* kCaption = "Browse For Folder";

    // `promptUtf8`: the caller's title, shown above the list; `startFolder`:
    // the folder listed first.
    FolderChooserWindow(const std::string& promptUtf8, const std::string& startFolder);

    int handle(int event) override;

    // Lists `folder` and makes it the choice; false (nothing changed) when
    // it is not a folder that can be read.
    bool openFolder(const std::string& folder);
    // The folder listed now.
    const std::string& listedFolder() const { return listed_; }
    // The folder OK would choose: the field's text.
    std::string choice() const;
    Outcome outcome() const { return outcome_; }

    // OK and Cancel, as the buttons do them.
    void choose();
    void cancel();

    Fl_Widget& prompt() { return *prompt_; }
    Fl_File_Browser& list() { return *list_; }
    Fl_Input& field() { return *field_; }

private:
    void entrySelected();
    void entryOpened();
    std::string folderOfLine(int line) const;

    std::string listed_;
    Outcome outcome_ = Outcome::Pending;
    Fl_Widget* prompt_ = nullptr;
    Fl_File_Browser* list_ = nullptr;
    Fl_Input* field_ = nullptr;
};

}  // namespace tarvek::layer
