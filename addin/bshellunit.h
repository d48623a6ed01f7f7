// The folder browser: lets the user pick a directory in the shell's folder-browse dialog
// (os/ShellFolder.h) and gives back its file-system path. The configuration dialog's Browse
// button uses it.
//
// The dialog's caption and initial folder travel to BrowseCallback in two unit-level texts,
// BrowseCaption and BrowseInitialDir, set just before the dialog opens and emptied when
// BrowseForFolder ends, on every path: so only one folder dialog can be open at a time, and
// both texts are empty whenever none is. Every item-id list the shell hands out is freed here.
//
// The dialog's owner window is the application's main form; 0 when there is no application
// object or no main form. The class library's forms have no native window handle, so a form's
// handle here is the address of the form object, which identifies it while it lives.
//
// Borrows the class library's Application; runs on the user-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "os/ShellFolder.h"

namespace qz {

// Shows the folder dialog with caption (an empty text keeps the shell's own caption) and title
// (the text above the folder tree; a non-empty title also turns on the status line, which then
// shows the path of each selected folder), with folder preselected when it names an existing
// directory. Returns true when the user chose a folder and its file-system path was obtained;
// then folder is that path, exactly as the shell gives it. Otherwise returns false and leaves
// folder unchanged. An exception from the dialog passes on, with everything freed.
bool BrowseForFolder(const std::string& caption, const std::string& title, std::string& folder);

// The dialog's callback. On kBffmInitialized it sets the caption and preselects the initial
// folder; on kBffmSelChanged, when data is 1, it shows the selected item's path as status text.
// Always returns 0.
int BrowseCallback(os::HWND wnd, unsigned msg, std::intptr_t lParam, std::intptr_t data);

// Read-only views of the unit-level texts.
extern const std::string& BrowseCaption;
extern const std::string& BrowseInitialDir;

}  // namespace qz
