// MenuNames: component names of the IDE's own menus, the anchors an add-in finds with
// TIMainMenuIntf::FindMenuItem. Component names never change with the user's language, unlike
// captions; look items up by these names, never by caption.
//
// The names of the menus on the menu bar, and the items most add-ins anchor to. An IDE may
// lack any of them (a lookup then gives an empty Ref, and the add-in skips what needed it).
#pragma once

namespace ide::menu {

// Menus of the menu bar, left to right.
inline constexpr const char* kFileMenu = "FileMenu";
inline constexpr const char* kEditMenu = "EditMenu";
inline constexpr const char* kSearchMenu = "SearchMenu";
inline constexpr const char* kViewMenu = "ViewMenu";
inline constexpr const char* kProjectMenu = "ProjectMenu";
inline constexpr const char* kRunMenu = "RunMenu";
inline constexpr const char* kComponentMenu = "ComponentMenu";
inline constexpr const char* kDatabaseMenu = "DatabaseMenu";
inline constexpr const char* kToolsMenu = "ToolsMenu";
inline constexpr const char* kHelpMenu = "HelpMenu";

// Items of the File menu.
inline constexpr const char* kFileOpenItem = "FileOpenItem";
inline constexpr const char* kFileClosedFilesItem = "FileClosedFilesItem";  // "&Reopen"
inline constexpr const char* kFileExitItem = "FileExitItem";

// Items of the Tools menu.
inline constexpr const char* kToolsOptionsItem = "ToolsOptionsItem";
inline constexpr const char* kToolsToolsItem = "ToolsToolsItem";  // "&Configure Tools..."

// Items of the Help menu.
inline constexpr const char* kHelpAboutItem = "HelpAboutItem";

}  // namespace ide::menu
