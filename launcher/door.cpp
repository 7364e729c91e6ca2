#include "door.hpp"

#include <cctype>

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <cerrno>
#include <sys/random.h>
#endif

namespace http = boost::beast::http;

namespace {

// The system's generator; true when all `size` bytes were filled.
bool systemRandom(unsigned char* out, std::size_t size) {
#ifdef _WIN32
    return BCryptGenRandom(nullptr, out, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
#else
    while (size > 0) {
        ssize_t n = getrandom(out, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
#endif
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view value(const http::request_header<>& h, std::string_view name) {
    auto it = h.find(boost::beast::string_view(name.data(), name.size()));
    if (it == h.end()) return {};
    return {it->value().data(), it->value().size()};
}

}  // namespace

std::string makeToken(std::error_code& ec) {
    unsigned char bits[16];
    if (!systemRandom(bits, sizeof bits)) {
        ec = std::make_error_code(std::errc::io_error);
        return {};
    }
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bits) {
        token += digits[b >> 4];
        token += digits[b & 0xf];
    }
    return token;
}

bool sameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

PageWithToken pageWithToken(std::string_view page, std::string_view token) {
    constexpr std::string_view mark = "<meta name=\"badgeway-token\" content=\"";
    auto at = page.find(mark);
    if (at == std::string_view::npos) return {{}, page};
    std::size_t end = at + mark.size();
    return {std::string(page.substr(0, end)).append(token), page.substr(end)};
}

bool isDraftTarget(std::string_view target) { return target.substr(0, 7) == "/draft/"; }

http::status admit(const http::request_header<>& h, const Door& door) {
    if (h.find(http::field::host) == h.end()) return http::status::bad_request;
    std::string port = std::to_string(door.port);
    std::string host = lower(value(h, "Host"));
    if (host != "127.0.0.1:" + port && host != "localhost:" + port) return http::status::forbidden;
    // Browsers send Origin with every cross-site request that could change
    // something; only the page's own address may.
    if (h.find(http::field::origin) != h.end()) {
        std::string origin = lower(value(h, "Origin"));
        if (origin != "http://127.0.0.1:" + port && origin != "http://localhost:" + port)
            return http::status::forbidden;
    }
    std::string_view target(h.target().data(), h.target().size());
    if (isDraftTarget(target)) {
        if (door.token.empty() || !sameSecret(value(h, "X-Badgeway-Token"), door.token))
            return http::status::forbidden;
    }
    return http::status::ok;
}
