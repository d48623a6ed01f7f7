// Console: the interactive prompt on a terminal: with line editing and history (libedit) on
// POSIX, plain lines on Windows.
// Use it only when standard input is a terminal; otherwise read standard input as a stream.
#pragma once

#include <cstddef>
#include <memory>

#include "qzhost/script/LineSource.h"

namespace qzhost {

// showPrompt: false in JSON mode, where standard output carries JSON lines only.
std::unique_ptr<LineSource> MakeConsole(bool showPrompt);
// True when standard input is a terminal (a console window on Windows).
bool StandardInputIsTerminal();
// The columns of the terminal that standard output shows on, or 80 when it goes elsewhere.
std::size_t OutputColumns();
// Makes standard output and error write lines exactly as printed ("\n"), as on POSIX: the
// output is the same text (the JSON lines, the reg command's results) on every platform.
void UseExactStandardOutput();

}  // namespace qzhost
