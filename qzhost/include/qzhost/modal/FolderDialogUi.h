// FolderDialogUi: the host's os::FolderDialogHandler. An open folder dialog is modal for the
// host's user: it prints folder-dialog (caption, title, flags, owner and the folder the
// callback selected when the dialog was initialised) and a folder-status event for each
// status text set so far, then reads lines until the dialog closes:
//
//   browse select PATH   the user selects a folder (FolderDialog::Select): prints the
//                        selection and the status texts that the callback set in reply
//   browse ok            closes with OK; a refusal is an error and the dialog stays open
//   browse cancel        closes with Cancel
//   close                the window's close button: as browse cancel
//   browse               prints the folder-dialog object again, with the current selection
//
// "dialog" (the form under the folder dialog) and the ordinary commands usable in a modal
// state work too. folder-dialog-close ends it. An exception from the callback ends the
// dialog and leaves through SHBrowseForFolderA. The input ending while a dialog is open
// cancels it, reports that and fails the session.
//
// Borrows the Output and the Interpreter. Install makes it the OS layer's handler (or the
// driver of the shell's own dialogs); the destructor removes it again when it is still installed.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "os/ShellFolder.h"
#include "qzhost/modal/OverlayScope.h"
#include "qzhost/script/Interpreter.h"

namespace qzhost {

// An open folder dialog, for the commands of FolderDialogUi.
class FolderDialogScope final : public OverlayScope {
 public:
  FolderDialogScope(const CommandTable& commands, os::FolderDialog& folderDialog,
                    classlib::TCustomForm* form)
      : OverlayScope(commands, form),
        dialog(folderDialog),
        initialFolder(folderDialog.SelectedPath()) {}
  bool Finished() const override {
    return dialog.state() != os::FolderDialog::State::kOpen || failure != nullptr;
  }
  std::string Description() const override { return "the folder dialog"; }

  os::FolderDialog& dialog;
  const std::optional<std::string> initialFolder;  // selected when the dialog opened
  std::exception_ptr failure;                      // thrown by the callback
};

class FolderDialogUi final : public os::FolderDialogHandler {
 public:
  FolderDialogUi(Output& out, Interpreter& interpreter);
  FolderDialogUi(const FolderDialogUi&) = delete;
  FolderDialogUi& operator=(const FolderDialogUi&) = delete;
  ~FolderDialogUi() override;

  // Makes this the OS layer's handler: folder dialogs are the OS layer's stand-in. With
  // nativeDialogs, it drives the shell's own dialog window instead
  // (os::SetNativeFolderDialogDriver).
  void Install(bool nativeDialogs = false);
  void RunFolderDialog(os::FolderDialog& dialog) override;

 private:
  void Browse(FolderDialogScope& scope, const CommandCall& call);

  Output& out_;
  Interpreter& interpreter_;
  CommandTable commands_;
};

// {"type":"folder-dialog",...} for an open dialog.
Json DescribeFolderDialog(const FolderDialogScope& scope);

}  // namespace qzhost
