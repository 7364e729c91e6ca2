#pragma once
#include <string>

// The command line that opens `address` in the default browser on Windows:
// cmd /c start "" <address>. The empty title keeps start from taking the
// address as the window's title.
std::string windowsCommandLine(const std::string& address);

// Starts the system's opener for `address` and returns at once. A failure to
// start it is ignored: the address on the console remains the way in.
void openBrowser(const std::string& address);
