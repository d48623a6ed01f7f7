// The ordinary commands of the command language.
#include <cctype>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Forms.h"
#include "qzhost/ide/Ide.h"
#include "qzhost/menu/MenuDump.h"
#include "qzhost/modal/Splash.h"
#include "qzhost/registry/RegistryCommands.h"
#include "qzhost/script/Console.h"

namespace qzhost {

namespace {

Json PathJson(std::span<const std::string> path) {
  Json words = Json::array();
  for (const std::string& w : path) words.push_back(JsonText(w));
  return words;
}

// Joins captions for messages: "File" and "Open" give "File > Open", and an empty path gives an
// empty text.
std::string PathText(std::span<const std::string> path) {
  std::string text;
  for (const std::string& w : path) text += (text.empty() ? "" : " > ") + w;
  return text;
}

// A caption as a person may type it: without its "&" and in lower case.
std::string Loosely(std::string_view caption) {
  std::string loose;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char holding a non-ASCII byte can have. "&Open" becomes "open".
  for (const char c : caption)
    if (c != '&') loose += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return loose;
}

// Why caption is not found below parent: what is there, and the item meant when the caption
// differs from one only by "&" or letter case.
std::string MissText(const MenuNode* parent, const std::string& caption, const std::string& where) {
  // Caps the names listed in the message. The loop still visits the children after that, both to
  // count them and to look for the item meant.
  constexpr int kShown = 20;
  std::string text = "no item '" + caption + "' in " + where;
  const int count = MenuTree::ChildCount(parent);
  std::string items, meant;
  int shown = 0;
  for (int i = 0; i < count; ++i) {
    const MenuNode* child = MenuTree::Child(parent, i);
    if (child == nullptr || child->IsSeparator()) continue;
    const std::string_view name = child->texts.caption();
    // The first near match wins. Typing "file" where the menu has "&File" suggests "&File", since
    // both reduce to "file".
    if (meant.empty() && Loosely(name) == Loosely(caption)) meant = name;
    if (shown < kShown) items += (shown == 0 ? "" : ", ") + std::string(name);
    // Counts past kShown on purpose: with 23 items, 20 are named and the text ends in "and 3
    // more".
    ++shown;
  }
  // Separators were not counted, so a menu holding nothing but separators is also said to have no
  // items.
  if (shown == 0) return text + ", which has no items";
  text += "; its items: " + items;
  if (shown > kShown) text += ", and " + std::to_string(shown - kShown) + " more";
  if (!meant.empty()) text += "; did you mean '" + meant + "'?";
  return text;
}

// The item at a path of captions from the menu bar (first match at each level; the captions
// keep their "&").
MenuNode* Resolve(MenuTree& tree, std::span<const std::string> path) {
  // An empty path returns the bar itself, which is how the menu command without arguments shows
  // the whole tree. Click and ParseExpectation turn an empty path away for themselves.
  MenuNode* node = tree.Bar();
  for (std::size_t i = 0; i < path.size(); ++i) {
    MenuNode* child = MenuTree::FindChildByCaption(node, path[i]);
    if (child == nullptr) {
      // Names the parent searched, not the missing item: for "File", "Foo" with "Foo" missing, i
      // is 1 and path.first(1) gives "File".
      const std::string where = i == 0 ? std::string("the menu bar") : PathText(path.first(i));
      throw CommandError(MissText(node, path[i], where));
    }
    node = child;
  }
  return node;
}

// The captions that may follow a path of captions (options, as expect has them, skipped).
std::vector<std::string> CaptionsAfter(MenuTree& tree, std::span<const std::string> args) {
  std::vector<std::string> captions;
  const MenuNode* node = tree.Bar();
  bool options = true;
  for (const std::string& word : args) {
    if (options && word.starts_with("--")) {
      // A "--" is skipped like an option but ends them, so a later word starting with "--" is
      // looked up as a caption.
      options = word != "--";
      continue;
    }
    node = MenuTree::FindChildByCaption(node, word);
    // Unlike Resolve, a caption that is not found is no error here: there is simply nothing to
    // offer.
    if (node == nullptr) return captions;
  }
  const int count = MenuTree::ChildCount(node);
  for (int i = 0; i < count; ++i)
    if (const MenuNode* child = MenuTree::Child(node, i); child != nullptr && !child->IsSeparator())
      captions.emplace_back(child->texts.caption());
  return captions;
}

void Menu(Ide& ide, CommandCall& call) {
  // Resolved before the streaming starts, so a wrong path throws while nothing of the document has
  // been written yet.
  const MenuNode* node = Resolve(ide.menu(), call.args());
  // Written while walking: a menu of a million items is never held as one document.
  ide.output().EmitStreamed([&](std::ostream& out, bool json) {
    if (json) {
      WriteMenuJson(out, PathJson(call.args()), *node);
    } else {
      WriteMenuText(out, *node);
    }
  });
}

// What expect asks of an item: each state given, or nothing.
struct Expectation {
  bool absent = false;
  std::optional<bool> enabled, visible, checked;
  std::vector<std::string> path;
};

// Options may stand before, between or after the captions, until a "--" ends them. The result has
// a path of at least one caption, and absent is never combined with a state.
Expectation ParseExpectation(std::span<const std::string> args) {
  static const char* const kUsage =
      "usage: expect [--absent | --enabled|--disabled --visible|--hidden --checked|--unchecked] "
      "[--] PATH...";
  Expectation wanted;
  bool options = true;
  auto set = [&](std::optional<bool>& state, bool value) {
    // Repeating an option is accepted, but contradicting it is not: "--enabled --enabled" passes,
    // while "--enabled --disabled" throws the usage text.
    if (state && *state != value) throw CommandError(kUsage);
    state = value;
  };
  for (const std::string& word : args) {
    if (options && word == "--") {
      options = false;
    } else if (options && word == "--absent") {
      wanted.absent = true;
    } else if (options && (word == "--enabled" || word == "--disabled")) {
      set(wanted.enabled, word == "--enabled");
    } else if (options && (word == "--visible" || word == "--hidden")) {
      set(wanted.visible, word == "--visible");
    } else if (options && (word == "--checked" || word == "--unchecked")) {
      set(wanted.checked, word == "--checked");
    } else if (options && word.starts_with("--")) {
      // A mistyped option is refused rather than taken for a caption, so a caption that starts
      // with "--" has to come after a "--" of its own.
      throw CommandError("unknown option " + word + "; " + kUsage);
    } else {
      wanted.path.push_back(word);
    }
  }
  // Tests whether each state was given, not its value: "--disabled" stores false and still counts
  // as a state here.
  const bool states = wanted.enabled || wanted.visible || wanted.checked;
  if (wanted.path.empty() || (wanted.absent && states)) throw CommandError(kUsage);
  return wanted;
}

std::string StateText(const MenuNode& node) {
  return std::string(node.Enabled() ? "enabled" : "disabled") + ' ' +
         (node.Visible() ? "visible" : "hidden") + ' ' +
         ((node.flags & ide::mfChecked) != 0 ? "checked" : "unchecked");
}

// Success emits one result; a failed expectation is thrown as a CommandError, with the found state
// in its message.
void Expect(Ide& ide, CommandCall& call) {
  const Expectation wanted = ParseExpectation(call.args());
  const std::string where = PathText(wanted.path);
  Json result = {{"type", "expect"}, {"path", PathJson(wanted.path)}};
  MenuNode* node = nullptr;
  try {
    node = Resolve(ide.menu(), wanted.path);
  } catch (const CommandError& missing) {
    // Resolve throws whichever caption on the path is missing, so --absent is also met when a
    // parent menu of the item is not there.
    if (!wanted.absent) throw CommandError(where + " is missing: " + missing.what());
    result["present"] = false;
    ide.output().Emit(result);
    return;
  }
  if (wanted.absent) throw CommandError(where + " is there (" + StateText(*node) + ")");
  const bool checked = (node->flags & ide::mfChecked) != 0;
  std::string expected, found;
  // Collects just the states that differ, in the same order in both texts. With "--enabled
  // --checked" on an item that is disabled, visible and unchecked, the message reads "is disabled
  // unchecked, not enabled checked", followed by the full state in parentheses.
  auto compare = [&](const std::optional<bool>& want, bool have, const char* yes, const char* no) {
    if (!want || *want == have) return;
    expected += std::string(expected.empty() ? "" : " ") + (*want ? yes : no);
    found += std::string(found.empty() ? "" : " ") + (have ? yes : no);
  };
  compare(wanted.enabled, node->Enabled(), "enabled", "disabled");
  compare(wanted.visible, node->Visible(), "visible", "hidden");
  compare(wanted.checked, checked, "checked", "unchecked");
  if (!expected.empty())
    throw CommandError(where + " is " + found + ", not " + expected + " (" + StateText(*node) +
                       ")");
  result["present"] = true;
  result["enabled"] = node->Enabled();
  result["visible"] = node->Visible();
  result["checked"] = checked;
  ide.output().Emit(result);
}

void RenderExpect(std::ostream& out, const Json& o) {
  out << "as expected: " << MenuPathText(o["path"]);
  // The result for an absent item carries no states, so the line ends before they would be read.
  if (!o.value("present", false)) {
    out << " is absent\n";
    return;
  }
  out << " is " << (o.value("enabled", false) ? "enabled" : "disabled") << ' '
      << (o.value("visible", false) ? "visible" : "hidden") << ' '
      << (o.value("checked", false) ? "checked" : "unchecked") << '\n';
}

void Click(Ide& ide, CommandCall& call) {
  // Without this check an empty path would resolve to the menu bar, which is not an item to click.
  if (call.args().empty()) throw CommandError("usage: click PATH...");
  ClickMenuItem(ide, Resolve(ide.menu(), call.args()));
}

}  // namespace

// A click that a user could not make is not an error: it gives a result with "clicked" false and
// the reason. The walks up through the parents end on reaching the bar, so node must hang below
// it.
void ClickMenuItem(Ide& ide, MenuNode* node) {
  // The path of captions from the bar, as the click command names the item.
  std::vector<std::string> path;
  for (const MenuNode* n = node; n != ide.menu().Bar(); n = n->parent)
    path.insert(path.begin(), std::string(n->texts.caption()));
  // What stops a user: a hidden item on the way, then a disabled one, then a submenu.
  const char* reason = nullptr;
  for (const MenuNode* n = node; n != ide.menu().Bar(); n = n->parent)
    if (!n->Visible()) reason = "hidden";
  // Each later test runs only while no reason is found, so a disabled item inside a hidden menu is
  // reported as hidden, not disabled.
  if (reason == nullptr)
    for (const MenuNode* n = node; n != ide.menu().Bar(); n = n->parent)
      if (!n->Enabled()) reason = "disabled";
  if (reason == nullptr && MenuTree::ChildCount(node) > 0) reason = "submenu";
  if (reason == nullptr && node->IsSeparator()) reason = "separator";

  Json result = {{"type", "click"}, {"path", PathJson(path)}, {"clicked", reason == nullptr}};
  if (reason != nullptr) {
    result["reason"] = reason;
    ide.output().Emit(result);
    return;
  }
  // Emitted before the handler runs, so the handler's own output follows the click that caused it.
  ide.output().Emit(result);
  // A copy: the handler may remove its own item (a rebuild does).
  const ide::TIMenuClickEvent handler = node->onClick;
  // An item without a handler still counts as clicked; there is just nothing to run, and no
  // application object is needed.
  if (!handler) return;
  // Looked up before the handler runs, because node may be gone afterwards; nothing below reads
  // node again.
  ide::Ref<ide::TIMenuItemIntf> sender = ide.menuServices().Lookup(node, node->owner);
  if (classlib::Application == nullptr) throw CommandError("the IDE has not started");
  classlib::Application->Guard([&] { handler(sender.get()); });
}

namespace {

void Help(Ide& ide, CommandCall& call) {
  Json commands = Json::array();
  auto add = [&](const Command& c) {
    commands.push_back({{"name", c.name}, {"usage", c.usage}, {"summary", c.summary}});
  };
  // Names already listed from the modal scope. Where a general command has the same name, only the
  // scope's entry is shown.
  std::vector<std::string> seen;
  if (call.scope != nullptr) {
    for (const Command& c : call.scope->commands().commands()) {
      add(c);
      seen.push_back(c.name);
    }
  }
  for (const Command& c : ide.interpreter().commands().commands()) {
    if (!c.listed || std::find(seen.begin(), seen.end(), c.name) != seen.end()) continue;
    // While a modal scope is open, only the general commands marked for use in it are listed.
    if (call.scope != nullptr && !c.inModal) continue;
    add(c);
  }
  ide.output().Emit({{"type", "help"}, {"commands", commands}});
}

void RenderClick(std::ostream& out, const Json& o) {
  if (o.value("clicked", false))
    out << "clicked " << MenuPathText(o["path"]) << '\n';
  else
    out << "not clicked (" << PlainText(o["reason"]) << "): " << MenuPathText(o["path"]) << '\n';
}

// text as lines of at most width columns, broken between words: the first line indented by
// indent spaces, the others by next.
void WriteWrapped(std::ostream& out, const std::string& text, std::size_t indent, std::size_t next,
                  std::size_t width) {
  // Column 0 means that nothing is written yet. With indent 2 and width 20, "menu" ends at column
  // 6, and "[PATH...]" would end at 6 + 1 + 9 = 16, so it stays on the line; with width 12 it
  // moves to the next one.
  std::size_t column = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::size_t length = end - start;
    if (column == 0) {
      out << std::string(indent, ' ');
      // The width is not tested for the first word, and no word is ever split, so a long one may
      // run past the width.
      column = indent;
    } else if (column + 1 + length > width) {
      out << '\n' << std::string(next, ' ');
      column = next;
    } else {
      out << ' ';
      ++column;
    }
    out << std::string_view(text).substr(start, length);
    column += length;
    // Steps over the one space found. After the last word this lies beyond the text, which ends
    // the loop.
    start = end + 1;
  }
  out << '\n';
}

void RenderHelp(std::ostream& out, const Json& o) {
  const std::size_t width = OutputColumns();
  for (const Json& c : o["commands"]) {
    WriteWrapped(out, PlainText(c["usage"]), 2, 4, width);
    WriteWrapped(out, PlainText(c["summary"]), 6, 6, width);
  }
}

}  // namespace

void RegisterStandardCommands(Ide& ide) {
  Output& output = ide.output();
  AddMenuText(output);
  AddSplashText(output);
  // The names must equal the "type" of the results that the handlers emit, as they choose the
  // renderer.
  output.AddRenderer("click", RenderClick);
  output.AddRenderer("help", RenderHelp);
  output.AddRenderer("expect", RenderExpect);
  CommandTable& table = ide.interpreter().commands();
  // The handlers are stored in the table and run after this function has returned, so they capture
  // this pointer by value; the Ide must live as long as they can be called.
  Ide* self = &ide;
  const auto captions = [self](std::span<const std::string> args) {
    return CaptionsAfter(self->menu(), args);
  };
  table.Add(
      {"menu", "menu [PATH...]",
       "shows the menu tree below the bar, or below the item at PATH (captions, '&' included)",
       true, [self](CommandCall& call) { Menu(*self, call); }, true, captions});
  table.Add({"click", "click PATH...", "clicks the menu item at PATH as a user would", false,
             [self](CommandCall& call) { Click(*self, call); }, true, captions});
  table.Add({"expect",
             "expect [--absent | --enabled|--disabled --visible|--hidden --checked|--unchecked] "
             "[--] PATH...",
             "fails unless the menu item at PATH is there (or, with --absent, is not) in the "
             "states given",
             true, [self](CommandCall& call) { Expect(*self, call); }, true,
             [self](std::span<const std::string> args) {
               // The captions come first, then the options, unless a "--" among the words has
               // already ended them.
               std::vector<std::string> words = CaptionsAfter(self->menu(), args);
               if (std::find(args.begin(), args.end(), "--") == args.end())
                 for (const char* option : {"--absent", "--enabled", "--disabled", "--visible",
                                            "--hidden", "--checked", "--unchecked"})
                   words.emplace_back(option);
               return words;
             }});
  table.Add({"splash", "splash", "shows the splash form and the components on it", true,
             [self](CommandCall& call) {
               if (!call.args().empty()) throw CommandError("usage: splash");
               // DescribeSplash takes the application object by reference, so there has to be one
               // before it is called.
               if (classlib::Application == nullptr) throw CommandError("the IDE has not started");
               self->output().Emit(DescribeSplash(*classlib::Application));
             }});
  table.Add({"editor", "editor", "shows the files open in the editor and the current project", true,
             [self](CommandCall& call) {
               if (!call.args().empty()) throw CommandError("usage: editor");
               // The text form of this result is registered by the constructor of Editor, not
               // here.
               self->output().Emit(self->editor().Describe());
             }});
  AddRegistryCommand(table, ide.output());
  table.Add({"release", "release", "releases the experts (last registered first)", false,
             [self](CommandCall& call) {
               if (!call.args().empty()) throw CommandError("usage: release");
               self->ReleaseExperts();
             }});
  table.Add({"quit", "quit", "releases the experts and ends the session", false,
             [self](CommandCall& call) {
               if (!call.args().empty()) throw CommandError("usage: quit");
               // Calls no ReleaseExperts itself, unlike the release command; it only asks the
               // interpreter to quit.
               self->interpreter().RequestQuit();
             }});
  // Help reads the table when it runs, so commands added after this call are listed too.
  table.Add({"help", "help", "lists the commands", true,
             [self](CommandCall& call) { Help(*self, call); }});
}

}  // namespace qzhost
