// The command-line tools' side of the console, one source per system
// (console_linux.cpp, console_windows.cpp): the command line in UTF-8, and the
// terminal that the renderer's progress line is drawn on (stderr).
#pragma once

#include <string>
#include <vector>

namespace console {

// Sets the console up for UTF-8 text and returns the command line as UTF-8
// (argv[0] first). Linux: argv as it is. Windows: the wide-character command
// line (GetCommandLineW), so that any file name arrives whole; the console
// shows UTF-8 output until the program ends (restore(), which exit runs).
std::vector<std::string> start(int argc, char** argv);

// Gives the console back the code page it had before start(). For a program
// that ends without running exit's handlers; safe in a signal handler.
void restore() noexcept;

// True when stderr is a terminal (a console window on Windows).
bool errorIsTerminal();

// The terminal's width in columns; 80 when it cannot be told.
int terminalColumns();

// Draws `line` over the current line of stderr, leaving nothing of an older,
// longer one, and keeps the cursor on it.
void redrawLine(const std::string& line);

// Clears the current line of stderr and moves the cursor to its start.
void clearLine();

} // namespace console
