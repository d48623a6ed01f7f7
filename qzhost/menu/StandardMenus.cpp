/*
 * Keeps a fixed table of menu captions and names and uses it in two ways: to fill the menu bar of
 * a MenuTree, and to tell whether a name belongs to the table. The table is a flat list in which a
 * level number stands for the nesting, so a row's parent is the nearest row above it that is one
 * level up. The build walks the list once, top to bottom, with a stack of open parents. The name
 * test reads the same table and not a tree, so it works before a build and takes no notice of
 * later changes to a tree.
 */
#include "qzhost/menu/StandardMenus.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "ide/MenuNames.h"

namespace qzhost {

namespace {

namespace menu = ide::menu;

// One row of kMenus. Its place in the table matters as much as its contents: a level 0 row starts
// a new menu, and the rows after it hang below it until the next level 0 row.
struct Entry {
  // A row may go at most one level deeper than the row before it, while going back up may skip
  // levels. A jump from 0 straight to 2 would leave BuildStandardMenus with a null parent.
  int level;  // 0: a menu of the bar; 1: its item; 2: an item of a submenu
  // An ampersand marks the letter after it as the access key, and a lone "-" stands for a
  // separator line.
  const char* caption;
  // Must not be null, since IsStandardMenuName turns it into a string_view.
  const char* name;
};

// The menus of a late-1990s Pascal IDE. Separators carry names too, as the IDE's do. The
// names add-ins anchor to come from the SDK, so that the two cannot drift apart.
constexpr Entry kMenus[] = {
    {0, "&File", menu::kFileMenu},
    {1, "&New...", "FileNewItem"},
    {1, "New Applica&tion", "FileNewApplicationItem"},
    {1, "New &Form", "FileNewFormItem"},
    {1, "New &Data Module", "FileNewDataModuleItem"},
    {1, "&Open...", menu::kFileOpenItem},
    {1, "Open P&roject...", "FileOpenProjectItem"},
    {1, "&Reopen", menu::kFileClosedFilesItem},
    {1, "-", "FileN1"},
    {1, "&Save", "FileSaveItem"},
    {1, "Save &As...", "FileSaveAsItem"},
    {1, "Save Projec&t As...", "FileSaveProjectAsItem"},
    {1, "Save A&ll", "FileSaveAllItem"},
    {1, "&Close", "FileCloseItem"},
    {1, "C&lose All", "FileCloseAllItem"},
    {1, "-", "FileN2"},
    {1, "&Use Unit...", "FileUseUnitItem"},
    {1, "&Print...", "FilePrintItem"},
    {1, "-", "FileN3"},
    {1, "E&xit", menu::kFileExitItem},

    {0, "&Edit", menu::kEditMenu},
    {1, "&Undo", "EditUndoItem"},
    {1, "&Redo", "EditRedoItem"},
    {1, "-", "EditN1"},
    {1, "Cu&t", "EditCutItem"},
    {1, "&Copy", "EditCopyItem"},
    {1, "&Paste", "EditPasteItem"},
    {1, "&Delete", "EditDeleteItem"},
    {1, "Se&lect All", "EditSelectAllItem"},
    {1, "-", "EditN2"},
    {1, "Align to &Grid", "EditAlignGridItem"},
    {1, "Bring to &Front", "EditFrontItem"},
    {1, "Send to &Back", "EditBackItem"},
    {1, "&Align...", "EditAlignItem"},
    {1, "&Size...", "EditSizeItem"},
    {1, "Scal&e...", "EditScaleItem"},
    {1, "Tab &Order...", "EditTabOrderItem"},
    {1, "Creati&on Order...", "EditCreationOrderItem"},
    {1, "Loc&k Controls", "EditLockControlsItem"},

    {0, "&Search", menu::kSearchMenu},
    {1, "&Find...", "SearchFindItem"},
    {1, "&Replace...", "SearchReplaceItem"},
    {1, "&Search Again", "SearchAgainItem"},
    {1, "&Incremental Search", "SearchIncrementalItem"},
    {1, "-", "SearchN1"},
    {1, "&Go to Line Number...", "SearchGoToItem"},
    {1, "Find &Error...", "SearchFindErrorItem"},
    {1, "Browse Symbo&l...", "SearchSymbolItem"},

    {0, "&View", menu::kViewMenu},
    {1, "&Project Manager", "ViewPrjMgrItem"},
    {1, "Object &Inspector", "ViewObjInspItem"},
    {1, "&Alignment Palette", "ViewAlignPaletteItem"},
    {1, "&Browser", "ViewBrowserItem"},
    {1, "Code &Explorer", "ViewCodeExplorerItem"},
    {1, "&Component List", "ViewComponentListItem"},
    {1, "&Window List...", "ViewWindowListItem"},
    {1, "&Debug Windows", "ViewDebugItem"},
    {2, "&Breakpoints", "ViewBreakpointsItem"},
    {2, "Call &Stack", "ViewCallStackItem"},
    {2, "&Watches", "ViewWatchesItem"},
    {2, "&Threads", "ViewThreadsItem"},
    {2, "&Modules", "ViewModulesItem"},
    {2, "&CPU", "ViewCPUItem"},
    {2, "&Event Log", "ViewEventLogItem"},
    {1, "-", "ViewN1"},
    {1, "Toggle Form/&Unit", "ViewSwapSourceFormItem"},
    {1, "&Units...", "ViewUnitsItem"},
    {1, "&Forms...", "ViewFormsItem"},
    {1, "-", "ViewN2"},
    {1, "&New Edit Window", "ViewNewEditorItem"},
    {1, "&Toolbars", "ViewToolbarsItem"},

    {0, "&Project", menu::kProjectMenu},
    {1, "&Add to Project...", "ProjectAddItem"},
    {1, "&Remove from Project...", "ProjectRemoveItem"},
    {1, "&Import Type Library...", "ProjectImportTypeLibraryItem"},
    {1, "Add to Re&pository...", "ProjectAddRepositoryItem"},
    {1, "-", "ProjectN1"},
    {1, "&Compile", "ProjectCompileItem"},
    {1, "&Build", "ProjectBuildItem"},
    {1, "&Syntax Check", "ProjectSyntaxItem"},
    {1, "I&nformation...", "ProjectInformationItem"},
    {1, "-", "ProjectN2"},
    {1, "C&ompile All Projects", "ProjectCompileAllItem"},
    {1, "B&uild All Projects", "ProjectBuildAllItem"},
    {1, "-", "ProjectN3"},
    {1, "&Options...", "ProjectOptionsItem"},

    {0, "&Run", menu::kRunMenu},
    {1, "&Run", "RunRunItem"},
    {1, "&Parameters...", "RunParametersItem"},
    {1, "-", "RunN1"},
    {1, "&Step Over", "RunStepOverItem"},
    {1, "&Trace Into", "RunTraceIntoItem"},
    {1, "Trace to &Next Source Line", "RunTraceToSourceItem"},
    {1, "Run to &Cursor", "RunGotoCursorItem"},
    {1, "Show E&xecution Point", "RunShowCSIPItem"},
    {1, "Program P&ause", "RunPauseItem"},
    {1, "Program R&eset", "RunResetItem"},
    {1, "-", "RunN2"},
    {1, "&Inspect...", "RunInspectItem"},
    {1, "Evaluate/&Modify...", "RunEvalModItem"},
    {1, "Add &Watch...", "RunAddWatchItem"},
    {1, "Add &Breakpoint", "RunAddBreakpointItem"},

    {0, "&Component", menu::kComponentMenu},
    {1, "&New Component...", "ComponentNewItem"},
    {1, "&Install Component...", "ComponentInstallItem"},
    {1, "Import Active&X Control...", "ComponentImportAXCItem"},
    {1, "&Create Component Template...", "ComponentTemplateItem"},
    {1, "Install &Packages...", "ComponentPackagesItem"},
    {1, "Configure &Palette...", "ComponentPaletteItem"},

    {0, "&Database", menu::kDatabaseMenu},
    {1, "&Explore", "DatabaseExplorerItem"},
    {1, "&SQL Monitor", "DatabaseSQLMonitorItem"},
    {1, "&Form Wizard...", "DatabaseFormWizardItem"},

    {0, "&Tools", menu::kToolsMenu},
    {1, "&Environment Options...", menu::kToolsOptionsItem},
    {1, "E&ditor Options...", "ToolsEditorOptionsItem"},
    {1, "De&bugger Options...", "ToolsDebuggerOptionsItem"},
    {1, "&Repository...", "ToolsRepositoryItem"},
    {1, "&Configure Tools...", menu::kToolsToolsItem},
    {1, "-", "ToolsN1"},
    {1, "Database Des&ktop", "ToolsDatabaseDesktopItem"},
    {1, "&Image Editor", "ToolsImageEditorItem"},

    {0, "&Help", menu::kHelpMenu},
    {1, "&Contents", "HelpContentsItem"},
    {1, "&Tools Help", "HelpToolsItem"},
    {1, "&Windows SDK", "HelpWinSDKItem"},
    {1, "-", "HelpN1"},
    {1, "Customi&ze...", "HelpCustomizeItem"},
    {1, "-", "HelpN2"},
    {1, "&About...", menu::kHelpAboutItem},
};

// Folds ASCII letters only, so "EditCutItem" equals "EDITCUTITEM" but not "EditCut". Pascal
// identifiers ignore case in the same way.
bool EqualNoCase(std::string_view a, std::string_view b) {
  const auto fold = [](char c) {
    // Other bytes pass through unchanged and no locale plays a part. For example 'C' becomes 'C' -
    // 'A' + 'a', which is 'c'.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  // The sizes have to be compared first: this form of std::equal is given no end for b and would
  // read past a shorter one.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return fold(x) == fold(y); });
}

}  // namespace

// Separator names such as FileN1 count as well, and captions are not looked at. The scan stops at
// the first match.
bool IsStandardMenuName(std::string_view name) {
  return std::any_of(std::begin(kMenus), std::end(kMenus),
                     [&](const Entry& entry) { return EqualNoCase(entry.name, name); });
}

// Does not look at what the tree already holds, so it is meant to run once for a tree.
void BuildStandardMenus(MenuTree& tree) {
  // parents[n] is the node that a row of level n goes under. Slot 0 is the bar and stays there for
  // the whole loop.
  std::vector<MenuNode*> parents{tree.Bar()};
  for (const Entry& entry : kMenus) {
    // Drops the nodes deeper than this row's parent. After "&CPU" (level 2) the stack is bar,
    // View, Debug Windows, CPU; the next level 2 row cuts it to three and lands under Debug
    // Windows, and the level 1 separator after that cuts it to two and lands under View.
    parents.resize(static_cast<std::size_t>(entry.level) + 1);
    NewItem item;
    item.caption = entry.caption;
    item.name = entry.name;
    item.flags = ide::mfEnabled | ide::mfVisible;
    // The new node is pushed whether or not it has children; if it has none, the next resize
    // removes it again.
    parents.push_back(tree.Insert(parents.back(), -1, std::move(item)));
  }
}

}  // namespace qzhost
