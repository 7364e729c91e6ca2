#pragma once
// The page server: a router with one route, the file handler over the
// embedded tree wrapped by withNoCache, and an asynchronous HTTP/1.1 server.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>

#include "embedded.hpp"

namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

using Request = http::request<http::string_body>;
// Every body the server sends is bytes that outlive it (the embedded files and
// constant texts), so answers point at them instead of copying them.
using Response = http::response<http::span_body<const char>>;
using Handler = std::function<void(const Request&, Response&)>;

// Sets "Cache-Control: no-store" and passes on to `next`.
Handler withNoCache(Handler next);

// Serves the files of `tree`: a folder's path answers with its index.html, the
// path of an index.html in the tree is sent to "./", anything else is 404.
Handler fileHandler(FileTree tree);

// The content type for a file name, from its extension.
std::string contentType(std::string_view path);

class Router {
public:
    // A pattern ending in "/" matches every path below it; the longest wins.
    void handle(std::string pattern, Handler handler);
    void operator()(const Request& req, Response& res) const;

private:
    std::vector<std::pair<std::string, Handler>> routes_;
};

// Opens a listener on 127.0.0.1 at a port the system picks; none on an error.
std::optional<tcp::acceptor> listenLoopback(boost::asio::io_context& io, boost::system::error_code& ec);

// How long a connection may sit between requests, or take over one request or
// answer, before it is closed.
constexpr std::chrono::steady_clock::duration idleTimeout = std::chrono::seconds(30);

// Accepts and serves connections on `acceptor` until accepting fails, or at
// once if no descriptor is left for a connection; returns that error.
// Connections are served concurrently, on the calling thread (running `io`)
// and one more thread for each further core the descriptors allow.
boost::system::error_code serve(boost::asio::io_context& io, tcp::acceptor& acceptor, Handler handler,
                                std::chrono::steady_clock::duration timeout = idleTimeout);
