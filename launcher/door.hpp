#pragma once
// Who may ask: the page's own address, and for the draft the secret the page
// was given. A loopback port is open to every page the browser shows, so a
// request is checked before its body is read.
#include <string>
#include <string_view>
#include <system_error>

#include <boost/beast/http.hpp>

struct Door {
    unsigned short port = 0;
    // 32 hex digits made at each start; empty when no draft is kept, and then
    // every draft request is refused.
    std::string token;
};

// 128 bits from the system's generator (getrandom, BCryptGenRandom) as 32 hex
// digits; empty with `ec` set if the generator fails.
std::string makeToken(std::error_code& ec);

// Whether two secrets are equal, in a time that does not depend on where
// they first differ.
bool sameSecret(std::string_view a, std::string_view b);

// The page's document with the token in its <meta name="badgeway-token">;
// the one place the secret is given out. Sent as `head`, the page up to the
// secret with the secret, then `rest`, the page's own bytes after it: the
// page is not copied.
struct PageWithToken {
    std::string head;
    std::string_view rest;
};
PageWithToken pageWithToken(std::string_view page, std::string_view token);

// The refusal a request's header earns, or ok to read on: 400 without Host,
// 403 for another Host (a rebinding page's name), another Origin, or a draft
// request without the right X-Badgeway-Token.
boost::beast::http::status admit(const boost::beast::http::request_header<>& h, const Door& door);

// Whether a target is a draft request's: below /draft/.
bool isDraftTarget(std::string_view target);
