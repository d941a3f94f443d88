#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace glimra::ui {
class Window;
}

// Choosing files and folders with the desktop's chooser (zenity, else kdialog).
// Each call returns when the chooser closes, or at once when the application
// quits, which ends the chooser; meanwhile the UI loop keeps turning (windows
// paint, timers fire) and the owner window takes no input.
// An empty result means nothing was chosen: the user cancelled, or no chooser
// could be shown, which is logged and, with an owner, told in a message box.
// Call them from UI handlers.

namespace vantor {

struct FileDialogFilter {
    std::string name;                  // shown for the choice, UTF-8
    std::vector<std::string> patterns; // such as "*.png"
};

struct FileDialogOptions {
    std::string title;                      // empty: the chooser's own title
    std::filesystem::path initialDirectory; // empty, or a folder that does not exist: the chooser's choice
    std::vector<FileDialogFilter> filters;  // in display order; empty: no file-type list
    bool allowMultiple = false;             // open and folder choosers
    std::string defaultFileName;            // save chooser only
};

/** Existing files, in the order the chooser reports them. `owner` may be null. */
std::vector<std::filesystem::path> openFileDialog(glimra::ui::Window* owner, const FileDialogOptions& options);

/** Folders; kdialog offers only one at a time. */
std::vector<std::filesystem::path> pickFolderDialog(glimra::ui::Window* owner, const FileDialogOptions& options);

/** The file to write; the chooser asks before an existing file is overwritten. */
std::filesystem::path saveFileDialog(glimra::ui::Window* owner, const FileDialogOptions& options);

} // namespace vantor
