#include "fatal.hpp"

#include <cstdio>
#include <cstdlib>

std::string formatFatal(std::string_view format, const std::vector<std::string>& args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '%' && i + 1 < format.size()) {
            char verb = format[i + 1];
            if (verb == 'v' || verb == 's' || verb == 'd') {
                out += next < args.size() ? args[next] : std::string("%!") + verb + "(MISSING)";
                ++next;
                ++i;
                continue;
            }
            if (verb == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += c;
    }
    out += '\n';
    return out;
}

void fatalLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
}
