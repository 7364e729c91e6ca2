#pragma once
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>
#include <boost/system/error_code.hpp>

namespace detail {
inline std::string fatalArg(const boost::system::error_code& ec) { return ec.message(); }
inline std::string fatalArg(const std::error_code& ec) { return ec.message(); }
inline std::string fatalArg(const std::exception& e) { return e.what(); }
inline std::string fatalArg(std::string_view s) { return std::string(s); }
inline std::string fatalArg(const char* s) { return s; }
template <class N, class = std::enable_if_t<std::is_integral_v<N>>>
std::string fatalArg(N n) {
    return std::to_string(n);
}
}  // namespace detail

// Fills the format's placeholders (%v an error's message, %s a string, %d an
// integer) with the arguments in order and appends a line break.
std::string formatFatal(std::string_view format, const std::vector<std::string>& args);

[[noreturn]] void fatalLine(const std::string& line);

// Writes the formatted line to standard error and ends the process with status 1.
template <class... Args>
[[noreturn]] void fatal(std::string_view format, const Args&... args) {
    fatalLine(formatFatal(format, {detail::fatalArg(args)...}));
}
