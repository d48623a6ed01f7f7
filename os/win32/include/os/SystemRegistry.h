// The Windows registry itself as an os::Hive: keys below HKEY_CURRENT_USER through advapi32,
// with the registry's own value types, letter-case rules and order of values and sub-keys.
//
// All or nothing. The registry writes one value atomically but has no cheap transaction over
// several, so a Hive::Transaction collects its changes in memory (reads inside it see them) and
// its commit writes them as one journal value first: each change with the state before and
// after it. Then it applies them and removes the journal. Whoever uses the registry through
// this backend next (opening a hive, reading outside a transaction, beginning a change) finishes
// a journal that it finds, so a process killed at any point leaves the old state or, once the
// journal is written, the new one. A change that fails part-way (an error, not a kill) is undone
// from the journal's before-states and reported.
//
// Reading needs no write access. A key that may be read but not written (its access list allows
// reading only) reads as always; a change of it, or of a key made in it, throws
// RegistryReadOnlyError before anything is written, the journal included. A reader that finds a
// journal changing keys it may not write leaves the journal for a program that may, and reads
// the registry as the journal will leave it.
//
// Several processes: a named mutex, one per journal key, is the write lock. Every change holds
// it (a Transaction from its start to its end), and so does a reader that finishes a journal; it
// is waited for at most RegistryWaitLimit(), then the change fails with RegistryError. A reader
// never waits for it: one that finds a journal while the lock is held (another process applying
// a commit) reads through the journal, and one that finds the lock free (the writer died)
// finishes the journal. The lock belongs to a thread: two Hive objects on one thread do not
// exclude each other. A read unit (Hive::ReadSnapshot) tells whether a commit went through while
// it read by the generation beside the journal (kRegistryGenerationValue).
//
// Key ids are open registry handles: an id keeps naming the key it was opened on, and names
// nothing once that key is deleted, even when a key of the same name is made again. Value names
// and data pass through the ANSI ("A") functions of advapi32; a value name holding a NUL
// character is refused. GetValue gives the value's name as asked, Values the names as stored.
// Steps in a running transaction match names by ASCII letter case, as the hive file does.
#pragma once

#include <memory>
#include <string>

#include "os/Api.h"
#include "os/Registry.h"

namespace os {

// Where the OS layer keeps the journal of the registry's changes for the current user's default
// hive, below HKEY_CURRENT_USER; the journal is the value kRegistryJournalValue in it.
inline constexpr const char* kDefaultRegistryJournalKey = "Software\\qzos\\Journal";
inline constexpr const char* kRegistryJournalValue = "Change";
// Beside the journal: a REG_DWORD that every commit changes once its steps are applied (before
// its journal is removed), so that a read unit (Hive::ReadSnapshot) can tell that it was read
// under a change.
inline constexpr const char* kRegistryGenerationValue = "Generation";

// The hive whose root is the key root below HKEY_CURRENT_USER ("" for HKEY_CURRENT_USER
// itself), made when missing, with its journal in journalKey (a key below HKEY_CURRENT_USER,
// outside the hive's root, made when a journal is first written). Hives that share a journal
// key share its lock and may share keys; tests give their own root and journal key to stay
// apart from the user's settings. Finishes a journal that it finds (or reads through it, above).
// Throws RegistryError.
QZ_OS_API std::unique_ptr<Hive> OpenSystemRegistry(
    const std::string& root = "", const std::string& journalKey = kDefaultRegistryJournalKey);

namespace testing {

// For the tests of processes killed while they write: after this call the process ends at once
// (TerminateProcess, exit status 99) right after its next afterNWrites changes of the registry
// (each value written or deleted and each key made or deleted, journal included; counting from 1)
// have been made. A negative count (the default) switches it off.
QZ_OS_API void SetRegistryWriteExit(int afterNWrites);

}  // namespace testing
}  // namespace os
