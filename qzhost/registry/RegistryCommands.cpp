#include "qzhost/registry/RegistryCommands.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include "os/FileWrite.h"
#include "os/Registry.h"
#include "qzhost/registry/RegFile.h"
#include "qzhost/registry/RegFileHive.h"
#include "qzhost/script/Interpreter.h"

namespace qzhost {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (up(text[i]) != up(prefix[i])) return false;
  }
  return true;
}

// The key's path below HKEY_CURRENT_USER.
std::string KeyPath(const std::string& key) {
  std::string_view path = key;
  bool named = false;  // the key begins with HKEY_CURRENT_USER or HKCU
  for (std::string_view root : {"HKEY_CURRENT_USER", "HKCU"}) {
    if (StartsWithNoCase(path, root) && (path.size() == root.size() || path[root.size()] == '\\')) {
      path.remove_prefix(root.size());
      named = true;
      break;
    }
  }
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  // Another root, by its full name or by the short one that reg.exe and the registry editor
  // take, is never a key below HKEY_CURRENT_USER of that name (unless HKCU\ says so).
  const std::string_view first = path.substr(0, path.find('\\'));
  bool otherRoot = StartsWithNoCase(first, "HKEY_");
  for (std::string_view root : {"HKLM", "HKU", "HKCR", "HKCC"})
    otherRoot = otherRoot || (first.size() == root.size() && StartsWithNoCase(first, root));
  if (otherRoot && !named)
    throw CommandError(
        "only keys under HKEY_CURRENT_USER can be used, since this host keeps only the current "
        "user's registry: " +
        key);
  return std::string(path);
}

os::RegKeyId OpenExisting(os::Hive& hive, const std::string& key) {
  const std::optional<os::RegKeyId> id = hive.OpenKey(KeyPath(key), false);
  if (!id) throw CommandError("no such key: " + key);
  return *id;
}

// The data as JSON: strings as texts, a DWORD as a number, anything else as hex.
Json Data(const os::RegValue& value) {
  switch (value.type) {
    case os::RegType::Sz:
    case os::RegType::ExpandSz:
      return JsonText(value.data);
    case os::RegType::Dword:
      if (const std::optional<std::uint32_t> number = os::DwordFromData(value.data)) return *number;
      return ToHex(value.data);
    default:
      return ToHex(value.data);
  }
}

// "REG_SZ", "REG_MULTI_SZ", or "type 77" for a number without a name.
std::string TypeName(os::RegType type) { return os::RegTypeName(type); }

os::RegType ParseType(const std::string& text) {
  if (text == "sz") return os::RegType::Sz;
  if (text == "expand_sz") return os::RegType::ExpandSz;
  if (text == "dword") return os::RegType::Dword;
  if (text == "binary") return os::RegType::Binary;
  throw CommandError("unknown value type '" + text + "' (sz, expand_sz, dword or binary)");
}

std::string EncodeDword(const std::string& text) {
  std::int64_t number = 0;
  bool ok = false;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::uint32_t hex = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data() + 2, end, hex, 16);
    // At most eight digits, as documented: leading zeros do not make a longer number valid.
    ok = ec == std::errc() && p == end && text.size() <= 2 + 8;
    number = hex;
  } else if (!text.empty()) {
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, number, 10);
    ok = ec == std::errc() && p == end && number >= INT32_MIN && number <= UINT32_MAX;
  }
  if (!ok)
    throw CommandError("'" + text + "' is not a dword (a number from -2147483648 to " +
                       "4294967295, or 0x and up to eight hex digits)");
  return os::DwordData(static_cast<std::uint32_t>(number));
}

void Expect(std::span<const std::string> args, std::size_t count, const char* usage) {
  if (args.size() != count) throw CommandError(std::string("usage: ") + usage);
}

// A command's words sorted into options and positional words. Options may stand anywhere:
// "--NAME VALUE" or "--NAME=VALUE" for the names in valued, "--NAME" for those in flags. A
// word "--" ends the options, so that every word after it is positional, even "--" itself or a
// word that looks like an option. Other words that begin with "--" are positional too.
struct Words {
  std::vector<std::string> positional;
  std::map<std::string, std::string, std::less<>> options;  // flags map to ""
  bool sawDashes = false;  // a positional word begins with "--", or "--" ended the options
  bool Has(std::string_view name) const { return options.contains(name); }
};

Words SplitWords(std::span<const std::string> args, std::initializer_list<std::string_view> valued,
                 std::initializer_list<std::string_view> flags) {
  const auto among = [](std::initializer_list<std::string_view> names, std::string_view word) {
    return std::find(names.begin(), names.end(), word) != names.end();
  };
  Words words;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (optionsEnded || !word.starts_with("--")) {
      words.positional.push_back(word);
      if (word.starts_with("--")) words.sawDashes = true;
      continue;
    }
    const std::size_t eq = word.find('=');
    const std::string_view name = std::string_view(word).substr(0, eq);
    if (word == "--") {
      optionsEnded = words.sawDashes = true;
    } else if (among(valued, name) && eq != std::string::npos) {
      words.options[std::string(name)] = word.substr(eq + 1);
    } else if (among(valued, name)) {
      if (i + 1 >= args.size()) throw CommandError("option " + word + " needs a value");
      words.options[word] = args[++i];
    } else if (among(flags, name) && eq == std::string::npos) {
      words.options[word] = "";
    } else {
      words.positional.push_back(word);
      words.sawDashes = true;
    }
  }
  return words;
}

// The usage error of a command, with a hint when a word that begins with "--" may have been
// taken for an option or for the end of the options.
CommandError UsageError(const char* usage, const Words& words) {
  std::string message = std::string("usage: ") + usage;
  if (words.sawDashes)
    message += " (a word that is or begins with -- goes after a word -- that ends the options)";
  return CommandError(message);
}

// A registry file is the user's settings and nothing else; a file larger than this is refused
// unread rather than read into memory.
constexpr std::uintmax_t kMaxRegistryFileBytes = 64u << 20;

std::string ReadRegistryFile(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error))
    throw CommandError("cannot read " + path + ": it is a directory");
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (!error && size > kMaxRegistryFileBytes)
    throw CommandError("cannot read " + path + ": a registry file of over 64 MiB");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CommandError("cannot read " + path + ": no such file, or no access");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw CommandError("cannot read " + path + ": a read error");
  return bytes;
}

// Whether FILE is the current user's hive file or one of its companions, under any name: an
// export there would replace the very hive it was taken from.
bool IsTheHiveFile(const std::string& file) {
  namespace fs = std::filesystem;
  const std::string hive = os::CurrentUserHivePath();
  std::error_code error;
  if (!fs::is_regular_file(hive, error)) return false;  // the Windows registry itself: no file
  const fs::path target = fs::weakly_canonical(file, error);
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string companion = hive + suffix;
    if (fs::equivalent(file, companion, error)) return true;
    const fs::path canonical = fs::weakly_canonical(companion, error);
    if (!error && !target.empty() && canonical == target) return true;
  }
  return false;
}

Json Export(os::Hive& hive, std::span<const std::string> args) {
  static constexpr const char* kUsage = "reg export KEY FILE [--unicode] [--clean]";
  const Words parsed = SplitWords(args, {}, {"--unicode", "--clean"});
  if (parsed.positional.size() != 2) throw UsageError(kUsage, parsed);
  const std::string& keyText = parsed.positional[0];
  const std::string& file = parsed.positional[1];
  const regfile::Form form =
      parsed.Has("--unicode") ? regfile::Form::kUnicode : regfile::Form::kRegedit4;
  const std::string path = KeyPath(keyText);
  // A restore that deletes HKEY_CURRENT_USER itself cannot be written: no file may delete it.
  if (path.empty() && parsed.Has("--clean"))
    throw CommandError(
        "--clean cannot be used for HKEY_CURRENT_USER itself, which is never deleted");
  const std::optional<regfile::Document> document =
      regfile::CollectKey(hive, path, form, parsed.Has("--clean"));
  if (!document) throw CommandError("no such key: " + keyText);
  std::string bytes;
  try {
    bytes = regfile::Write(*document);
  } catch (const regfile::WriteError& error) {
    throw CommandError(std::string("cannot export ") + keyText + ": " + error.what());
  }
  if (IsTheHiveFile(file))
    throw CommandError("cannot write " + file +
                       ": it is the registry hive itself, and the export would replace every key "
                       "of it (nothing was written)");
  // The file holds the user's settings: readable by the user alone, and never left half
  // written over an older export.
  if (const auto failure = os::WriteFileAtomically(file, bytes, os::FileAccess::kOwnerOnly))
    throw CommandError("cannot write " + file + ": " + failure->error.message +
                       " (nothing was written)");
  int keys = 0;
  int values = 0;
  for (const regfile::Key& key : document->keys) {
    if (key.remove) continue;
    ++keys;
    values += static_cast<int>(key.values.size());
  }
  return {{"type", "reg-export"},
          {"key", JsonText(keyText)},
          {"file", JsonText(file)},
          {"form", std::string(regfile::HeaderOf(form))},
          {"keys", keys},
          {"values", values},
          {"clean", parsed.Has("--clean")}};
}

Json Import(os::Hive& hive, std::span<const std::string> args) {
  static constexpr const char* kUsage = "reg import FILE";
  const Words parsed = SplitWords(args, {}, {});
  if (parsed.positional.size() != 1) throw UsageError(kUsage, parsed);
  const std::string& file = parsed.positional[0];
  regfile::Document document;
  try {
    document = regfile::Parse(ReadRegistryFile(file));
  } catch (const regfile::SyntaxError& error) {
    throw CommandError(file + ": " + error.what() + " (nothing was imported)");
  }
  regfile::ImportCounts counts;
  try {
    counts = regfile::Apply(hive, document);
  } catch (const os::RegistryError& error) {
    throw os::RegistryError(file + ": " + error.what() + " (nothing was imported)");
  }
  return {{"type", "reg-import"},
          {"file", JsonText(file)},
          {"form", std::string(regfile::HeaderOf(document.form))},
          {"keys", counts.keys},
          {"values", counts.values},
          {"deleted-keys", counts.keysDeleted},
          {"deleted-values", counts.valuesDeleted}};
}

}  // namespace

const char* RegistryUsage() {
  return "reg list KEY | reg get KEY NAME | reg set KEY NAME VALUE "
         "[--type sz|expand_sz|dword|binary] | reg delete KEY NAME | reg delete-key KEY | "
         "reg export KEY FILE [--unicode] [--clean] | reg import FILE";
}

Json RunRegistryCommand(std::span<const std::string> words) {
  if (words.empty()) throw CommandError(std::string("usage: ") + RegistryUsage());
  const std::string& verb = words[0];
  const std::span<const std::string> args = words.subspan(1);
  os::Hive& hive = os::CurrentUserHive();

  if (verb == "list") {
    Expect(args, 1, "reg list KEY");
    // The sub-keys and values of one state of the hive, as reg export reads them.
    return os::ReadAsOne(hive, [&]() -> Json {
      const os::RegKeyId key = OpenExisting(hive, args[0]);
      Json keys = Json::array();
      for (const std::string& name : hive.SubKeyNames(key)) keys.push_back(JsonText(name));
      Json values = Json::array();
      for (const os::RegValue& value : hive.Values(key))
        values.push_back({{"name", JsonText(value.name)},
                          {"type", TypeName(value.type)},
                          {"data", Data(value)}});
      return {{"type", "reg-list"}, {"key", JsonText(args[0])}, {"keys", keys}, {"values", values}};
    });
  }
  if (verb == "get") {
    Expect(args, 2, "reg get KEY NAME");
    const os::RegKeyId key = OpenExisting(hive, args[0]);
    const std::optional<os::RegValue> value = hive.GetValue(key, args[1]);
    if (!value) throw CommandError("no value '" + args[1] + "' in key " + args[0]);
    return {{"type", "reg-value"},
            {"key", JsonText(args[0])},
            {"name", JsonText(value->name)},
            {"value-type", TypeName(value->type)},
            {"data", Data(*value)}};
  }
  if (verb == "set") {
    static constexpr const char* kUsage =
        "reg set KEY NAME VALUE [--type sz|expand_sz|dword|binary]";
    const Words parsed = SplitWords(args, {"--type"}, {});
    if (parsed.positional.size() != 3) throw UsageError(kUsage, parsed);
    const os::RegType type =
        parsed.Has("--type") ? ParseType(parsed.options.at("--type")) : os::RegType::Sz;
    const std::vector<std::string>& positional = parsed.positional;
    const std::string& keyText = positional[0];
    const std::string& name = positional[1];
    std::string data;
    if (type == os::RegType::Dword) {
      data = EncodeDword(positional[2]);
    } else if (type == os::RegType::Binary) {
      if (!FromHex(positional[2], data))
        throw CommandError("'" + positional[2] + "' is not binary data (hex digits, two per byte)");
    } else {
      data = positional[2];
    }
    const std::string path = KeyPath(keyText);
    // One change: a value that cannot be written takes the keys made for it along, so that a
    // failed command leaves the registry as it was.
    os::Hive::Transaction change(hive);
    const std::optional<os::RegKeyId> key = hive.OpenKey(path, true);
    if (!key) throw CommandError("cannot create the key " + keyText);
    hive.SetValue(*key, name, type, data);
    change.Commit();
    const os::RegValue stored{name, type, data};
    return {{"type", "reg-set"},
            {"key", JsonText(keyText)},
            {"name", JsonText(name)},
            {"value-type", TypeName(type)},
            {"data", Data(stored)}};
  }
  if (verb == "delete") {
    Expect(args, 2, "reg delete KEY NAME");
    const os::RegKeyId key = OpenExisting(hive, args[0]);
    if (!hive.DeleteValue(key, args[1]))
      throw CommandError("no value '" + args[1] + "' in key " + args[0]);
    return {{"type", "reg-delete"}, {"key", JsonText(args[0])}, {"name", JsonText(args[1])}};
  }
  if (verb == "delete-key") {
    Expect(args, 1, "reg delete-key KEY");
    const std::string path = KeyPath(args[0]);
    if (path.empty()) throw CommandError("the root key cannot be deleted");
    if (!hive.DeleteKey(path)) throw CommandError("no such key: " + args[0]);
    return {{"type", "reg-delete-key"}, {"key", JsonText(args[0])}};
  }
  if (verb == "export") return Export(hive, args);
  if (verb == "import") return Import(hive, args);
  throw CommandError("unknown reg command '" + verb + "'; " + RegistryUsage());
}

void AddRegistryCommand(CommandTable& table, Output& output) {
  AddRegistryText(output);
  table.Add({"reg", RegistryUsage(), "reads and writes the current user's registry", true,
             [&output](CommandCall& call) { output.Emit(RunRegistryCommand(call.args())); }, true,
             [](std::span<const std::string> args) {
               std::vector<std::string> words;
               if (args.empty())
                 words = {"list", "get", "set", "delete", "delete-key", "export", "import"};
               else if (args.back() == "--type")
                 words = {"sz", "expand_sz", "dword", "binary"};
               else if (args.front() == "set")
                 words = {"--type"};
               else if (args.front() == "export")
                 words = {"--unicode", "--clean"};
               return words;
             }});
}

}  // namespace qzhost
