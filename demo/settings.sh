# The demo's settings, sourced by scripts/demo, which defines reg_set NAME VALUE (one one-shot
# "qzhost reg set" on the demo's own hive) and SOURCES (the absolute path of demo/sources).
#
# Three directory menus, placed below "&Reopen" in the File menu:
#   Projects  the whole sample tree: nested sub-directories, a package, two projects, and a
#             Library sub-directory of 24 units that wraps into a second column; Docs holds
#             nothing that is listed and is pruned; the hidden .Scratch.pas is not listed
#   Library   units only (FileTypes 0010), no sub-directories: a root with a column break
#   Empty     a directory that lists nothing: a greyed root without a submenu
reg_set Directory1 "$SOURCES/Projects"
reg_set Caption1 "&Projects"
reg_set FileTypes1 1111
reg_set Directory2 "$SOURCES/Projects/Library"
reg_set Caption2 "&Library units"
reg_set FileTypes2 0010
reg_set Directory3 "$SOURCES/Empty"
reg_set Caption3 "&Empty"
reg_set FileTypes3 1111
# With a ParentMenu text, Configure, Refresh and the three directory menus go into a top-level
# menu of their own, right of File, captioned with that text:
# reg_set ParentMenu "QZ E&xpert"
