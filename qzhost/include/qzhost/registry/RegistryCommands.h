// RegistryCommands: the "reg" command on the current user's registry hive
// (os::CurrentUserHive), used by the interpreter and by the one-shot "qzhost reg ...".
//
//   reg list KEY                   sub-keys and values of a key
//   reg get KEY NAME               one value
//   reg set KEY NAME VALUE [--type sz|expand_sz|dword|binary]   (default sz; creates the key)
//   reg delete KEY NAME            one value
//   reg delete-key KEY             a key with everything below it
//
// KEY is written with "\" as on Windows, relative to HKEY_CURRENT_USER; a leading
// "HKEY_CURRENT_USER\" or "HKCU\" is allowed. A dword VALUE is a decimal number from
// -2147483648 to 4294967295 or 0x followed by up to eight hex digits; a binary VALUE is hex
// digits, two per byte. A missing key or value is an error. Options may stand anywhere; a word
// "--" ends them, so that a VALUE that is "--" or begins with "--type" can be given after it.
#pragma once

#include <span>
#include <string>

#include "qzhost/output/Output.h"
#include "qzhost/script/Interpreter.h"

namespace qzhost {

// Runs "reg ARGS..." (args without the word "reg") and returns the result object; throws
// CommandError for wrong arguments or a missing key or value, os::RegistryError when the
// hive fails.
Json RunRegistryCommand(std::span<const std::string> args);

// The usage lines of the reg command.
const char* RegistryUsage();

// The text form of the results (reg-list, reg-value, reg-set, ...).
void AddRegistryText(Output& output);

// Adds "reg" to table, printing its results through output, and their text form to output.
// Borrows output, which must outlive the table.
void AddRegistryCommand(CommandTable& table, Output& output);

}  // namespace qzhost
