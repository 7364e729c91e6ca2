#pragma once
// The page server: a router with one route, the file handler over the
// embedded tree wrapped by withNoCache, and an asynchronous HTTP/1.1 server.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>

#include "embedded.hpp"

namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

using Request = http::request<http::empty_body>;
using Response = http::response<http::string_body>;
using Handler = std::function<void(const Request&, Response&)>;

// Sets "Cache-Control: no-store" and passes on to `next`.
Handler withNoCache(Handler next);

// Serves the files of `tree`: a folder's path answers with its index.html, a
// path ending in index.html is sent to "./", anything else missing is 404.
Handler fileHandler(FileTree tree);

// The content type for a file name, from its extension.
std::string contentType(const std::string& path);

class Router {
public:
    // A pattern ending in "/" matches every path below it; the longest wins.
    void handle(std::string pattern, Handler handler);
    void operator()(const Request& req, Response& res) const;

private:
    std::vector<std::pair<std::string, Handler>> routes_;
};

// Opens a listener on 127.0.0.1 at a port the system picks.
tcp::acceptor listenLoopback(boost::asio::io_context& io, boost::system::error_code& ec);

// Accepts and serves connections on `acceptor` until accepting fails; returns
// that error. Connections are served concurrently on `io`'s thread.
boost::system::error_code serve(boost::asio::io_context& io, tcp::acceptor& acceptor, Handler handler);
