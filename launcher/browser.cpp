#include "browser.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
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
    // The opener itself gets the default back, or its own waits would fail.
    signal(SIGCHLD, SIG_IGN);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t childDefault;
    sigemptyset(&childDefault);
    sigaddset(&childDefault, SIGCHLD);
    posix_spawnattr_setsigdefault(&attr, &childDefault);
    // A group of its own, so Ctrl+C on our console does not also end a browser
    // the opener started.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    // The console belongs to our two lines; the opener's and the browser's own
    // chatter goes nowhere, and they inherit none of our sockets.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
#endif

    std::string arg = address;
    char* argv[] = {const_cast<char*>(opener), arg.data(), nullptr};
    pid_t pid;
    posix_spawnp(&pid, opener, &files, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
}
#endif
