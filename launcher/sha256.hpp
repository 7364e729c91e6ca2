#pragma once
#include <string>
#include <string_view>

// The SHA-256 of `bytes` as 64 lower-case hex digits: the name a picture of
// the draft is kept under, checked against the bytes the page sends.
std::string sha256Hex(std::string_view bytes);
