#include "browser.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
extern char** environ;
#endif

std::string windowsCommandLine(const std::string& address) {
    return "cmd /c start \"\" " + address;
}

#ifdef _WIN32
void openBrowser(const std::string& address) {
    std::string line = windowsCommandLine(address);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                       &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
}
#else
void openBrowser(const std::string& address) {
#ifdef __APPLE__
    const char* opener = "open";
#else
    const char* opener = "xdg-open";
#endif
    // Nobody waits for the opener; ignoring SIGCHLD lets the system reap it.
    signal(SIGCHLD, SIG_IGN);
    std::string arg = address;
    char* argv[] = {const_cast<char*>(opener), arg.data(), nullptr};
    pid_t pid;
    posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ);
}
#endif
