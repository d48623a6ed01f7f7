/*
 * Lets typed commands drive the folder dialog that a program opens. Install registers the object
 * with the os layer, which then calls RunFolderDialog for a dialog; that describes it, runs a
 * nested command loop over commands_ and reports how it closed. Within the loop, Browse turns user
 * steps into calls on the dialog and emits what changed. An exception from the program's callback
 * is kept in the scope during the loop and thrown on after it.
 */
#include "qzhost/modal/FolderDialogUi.h"

#include <cstddef>

namespace qzhost {

namespace {

Json PathJson(const std::optional<std::string>& path) {
  return path ? JsonText(*path) : Json(nullptr);
}

Json StatusJson(const std::string& text) {
  return {{"type", "folder-status"}, {"text", JsonText(text)}};
}

// "done" is fixed at true because a refused step throws CommandError in Browse before it gets
// here.
Json BrowseAction(const char* step, const std::optional<std::string>& path) {
  return {{"type", "action"},
          {"action", step},
          {"control", nullptr},
          {"path", PathJson(path)},
          {"done", true}};
}

}  // namespace

// "status" is the current text or null; RunFolderDialog emits earlier texts separately.
Json DescribeFolderDialog(const FolderDialogScope& scope) {
  const os::FolderDialog& dialog = scope.dialog;
  return {{"type", "folder-dialog"},
          {"caption", JsonText(dialog.caption())},
          {"title", JsonText(dialog.title())},
          {"flags", dialog.flags()},
          {"owner", dialog.owner()},
          {"initialFolder", PathJson(scope.initialFolder)},
          {"selection", PathJson(dialog.SelectedPath())},
          {"status", dialog.statusTexts().empty() ? Json(nullptr) : JsonText(dialog.statusText())}};
}

FolderDialogUi::FolderDialogUi(Output& out, Interpreter& interpreter)
    : out_(out), interpreter_(interpreter) {
  // The casts to FolderDialogScope hold because RunFolderDialog runs commands_ with a scope of
  // that type. Other scopes must not be given this table.
  commands_.Add(
      {"browse", "browse [select PATH|ok|cancel]",
       "selects a folder, closes the folder dialog with OK or Cancel, or shows it", true,
       [this](CommandCall& call) { Browse(static_cast<FolderDialogScope&>(*call.scope), call); }});
  commands_.Add({"close", "close", "closes the folder dialog with its close button (cancel)", true,
                 [](CommandCall& call) {
                   if (!call.args().empty()) throw CommandError("usage: close");
                   static_cast<FolderDialogScope&>(*call.scope).dialog.Cancel();
                 }});
  AddDialogCommand(commands_, out_);
}

// Clears a registration only if it still points here, so that another object installed since keeps
// its own.
FolderDialogUi::~FolderDialogUi() {
  if (os::GetFolderDialogHandler() == this) os::SetFolderDialogHandler(nullptr);
  if (os::GetNativeFolderDialogDriver() == this) os::SetNativeFolderDialogDriver(nullptr);
}

// With native dialogs the handler is removed first, and this object acts as the driver instead.
void FolderDialogUi::Install(bool nativeDialogs) {
  if (nativeDialogs) {
    os::SetFolderDialogHandler(nullptr);
    os::SetNativeFolderDialogDriver(this);
  } else {
    os::SetFolderDialogHandler(this);
  }
}

void FolderDialogUi::RunFolderDialog(os::FolderDialog& dialog) {
  // Looks up the form before RunModal starts, while the current scope is still the one below the
  // dialog.
  FolderDialogScope scope(commands_, dialog, FormUnder(interpreter_.currentScope()));
  out_.Emit(DescribeFolderDialog(scope));
  // Texts set before the loop starts are replayed in order, since the description shows just one.
  for (const std::string& text : dialog.statusTexts()) out_.Emit(StatusJson(text));

  if (!interpreter_.RunModal(scope)) {
    // With no more input nobody can answer, so the dialog is cancelled to give the caller a
    // result, and the run is marked as failed.
    dialog.Cancel();
    interpreter_.MarkFailed();
    out_.Error("the input ended while the folder dialog was open; cancelled it");
  }
  const bool ok = dialog.state() == os::FolderDialog::State::kOk;
  out_.Emit({{"type", "folder-dialog-close"},
             {"result", ok ? "ok" : "cancel"},
             {"path", ok ? PathJson(dialog.SelectedPath()) : Json(nullptr)}});
  // Comes last, so the closing line is printed even when a callback failed.
  if (scope.failure != nullptr) std::rethrow_exception(scope.failure);
}

void FolderDialogUi::Browse(FolderDialogScope& scope, const CommandCall& call) {
  static const char* const kUsage = "usage: browse [select PATH|ok|cancel]";
  os::FolderDialog& dialog = scope.dialog;
  const auto args = call.args();
  if (args.empty()) {
    out_.Emit(DescribeFolderDialog(scope));
    return;
  }
  if (args[0] == "select" && args.size() == 2) {
    // State before the step, to compare with afterwards: Select can run the program's callback,
    // which may change the selection or add status texts.
    const bool had = dialog.hasSelection();
    const std::optional<std::string> before = dialog.SelectedPath();
    const std::string beforeName = dialog.SelectedName();
    const std::size_t known = dialog.statusTexts().size();
    std::optional<std::string> refused;
    try {
      refused = dialog.Select(args[1]);
    } catch (...) {
      // The callback failed: the dialog ends and the exception leaves through
      // SHBrowseForFolderA once the loop is over.
      scope.failure = std::current_exception();
    }
    if (refused) throw CommandError("the folder dialog refuses the selection: " + *refused);
    // The name is compared too, because two folders without a path would otherwise look the same.
    if (dialog.hasSelection() != had || dialog.SelectedPath() != before ||
        dialog.SelectedName() != beforeName)
      out_.Emit({{"type", "folder-selection"},
                 {"path", PathJson(dialog.SelectedPath())},
                 {"name", JsonText(dialog.SelectedName())}});
    // Emits just the texts added by this step: with 2 known and 3 now, the one at index 2.
    for (std::size_t i = known; i < dialog.statusTexts().size(); ++i)
      out_.Emit(StatusJson(dialog.statusTexts()[i]));
    out_.Emit(BrowseAction("browse-select", args[1]));
  } else if (args[0] == "ok" && args.size() == 1) {
    if (const std::optional<std::string> refused = dialog.Ok())
      throw CommandError("the folder dialog refuses OK: " + *refused);
    out_.Emit(BrowseAction("browse-ok", dialog.SelectedPath()));
  } else if (args[0] == "cancel" && args.size() == 1) {
    if (const std::optional<std::string> refused = dialog.Cancel())
      throw CommandError("the folder dialog refuses Cancel: " + *refused);
    out_.Emit(BrowseAction("browse-cancel", std::nullopt));
  } else {
    throw CommandError(kUsage);
  }
}

}  // namespace qzhost
