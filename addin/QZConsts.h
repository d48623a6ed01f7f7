// Constants shared by the add-in's units: the settings key and its value names, the component
// names of the menu items the add-in looks up or creates, the kinds of directory-menu items and
// the file-type flags of one directory menu.
#pragma once

#include <string_view>

#include "ide/MenuNames.h"

namespace qz {

// The settings key under the current user's root, and its value names. "Directory",
// "Caption" and "FileTypes" are followed by the entry's number in decimal, from 1.
inline constexpr std::string_view kRegistryKey = "Software\\Marhaven\\QZ Expert\\Delphi 4";
inline constexpr std::string_view kParentMenuValue = "ParentMenu";
inline constexpr std::string_view kDirectoryValue = "Directory";
inline constexpr std::string_view kCaptionValue = "Caption";
inline constexpr std::string_view kFileTypesValue = "FileTypes";

// Menu items of the IDE that the add-in finds by component name (the SDK's names).
inline constexpr std::string_view kFileMenu = ide::menu::kFileMenu;
inline constexpr std::string_view kFileClosedFilesItem = ide::menu::kFileClosedFilesItem;
inline constexpr std::string_view kToolsMenu = ide::menu::kToolsMenu;
inline constexpr std::string_view kToolsToolsItem = ide::menu::kToolsToolsItem;

// Menu items the add-in creates.
inline constexpr std::string_view kQZExpertParentMenu = "QZExpertParentMenu";
inline constexpr std::string_view kConfigQZExpertItem = "ConfigQZExpertItem";
inline constexpr std::string_view kRefreshQZExpertItem = "RefreshQZExpertItem";
inline constexpr std::string_view kSeparatorItem1 = "SeparatorItem1";
inline constexpr std::string_view kSeparatorItem2 = "SeparatorItem2";
inline constexpr std::string_view kSeparatorItem3 = "SeparatorItem3";

// Captions of the add-in's own entries.
inline constexpr std::string_view kConfigureCaption = "Configure Q&Z Expert...";
inline constexpr std::string_view kRefreshCaption = "Re&fresh QZ Expert";
inline constexpr std::string_view kSeparatorCaption = "-";

// The context value of every item a directory menu inserts: what the item stands for.
enum ItemKind : int {
  ikDirectory = 0,  // a sub-directory item, and the root item
  ikUnit = 666,     // a unit source (.PAS)
  ikProject = 777,  // a project file (.DPR)
  ikPackage = 888,  // a package source (.DPK)
};

// Which entries one directory menu lists.
struct TFileTypes {
  bool ShowPas = false;
  bool ShowDpk = false;
  bool ShowDpr = false;
  bool ShowSubDirs = false;
  friend bool operator==(const TFileTypes&, const TFileTypes&) = default;
};

}  // namespace qz
