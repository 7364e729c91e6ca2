#include "server.hpp"

#include <chrono>
#include <memory>
#include <optional>

#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>

#ifndef _WIN32
#include <fcntl.h>
#endif

namespace beast = boost::beast;
namespace asio = boost::asio;

namespace {

// A request line and headers beyond this are refused; the page needs none.
constexpr std::uint32_t headerLimit = 16 * 1024;
// Bodies are read and discarded; nothing the page sends has one.
constexpr std::uint64_t bodyLimit = 1024 * 1024;
constexpr auto idleTimeout = std::chrono::seconds(30);

bool endsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void notFound(Response& res) {
    for (auto field : {http::field::cache_control, http::field::content_encoding, http::field::etag,
                       http::field::last_modified})
        res.erase(field);
    res.result(http::status::not_found);
    res.set(http::field::content_type, "text/plain; charset=utf-8");
    res.set("X-Content-Type-Options", "nosniff");
    res.body() = "404 page not found\n";
}

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, const Handler& handler) : stream_(std::move(socket)), handler_(handler) {}

    void start() { read(); }

private:
    void read() {
        parser_.emplace();
        parser_->header_limit(headerLimit);
        parser_->body_limit(bodyLimit);
        stream_.expires_after(idleTimeout);
        http::async_read(stream_, buffer_, *parser_,
                         beast::bind_front_handler(&Session::onRead, shared_from_this()));
    }

    void onRead(beast::error_code ec, std::size_t) {
        if (ec == http::error::end_of_stream) return close();
        if (ec == beast::error::timeout || ec == asio::error::operation_aborted) return;
        if (ec) return reject(ec);

        http::request<http::string_body> full = parser_->release();
        Request req(full.base());
        res_ = {};
        res_.version(req.version());
        res_.keep_alive(req.keep_alive());
        res_.set(http::field::server, "Badgeway");
        if (req.method() == http::verb::get || req.method() == http::verb::head) {
            handler_(req, res_);
        } else {
            res_.result(http::status::method_not_allowed);
            res_.set(http::field::allow, "GET, HEAD");
            res_.set(http::field::content_type, "text/plain; charset=utf-8");
            res_.body() = "405 method not allowed\n";
        }
        res_.prepare_payload();
        if (req.method() == http::verb::head) {
            // HEAD answers with GET's headers, Content-Length included, and no body.
            res_.body().clear();
            send(true);
            return;
        }
        send(false);
    }

    void reject(beast::error_code ec) {
        // A request that cannot be parsed: answer 400 (431 for oversized
        // headers) and close; nothing more can be read from this stream.
        res_ = {};
        res_.version(11);
        res_.result(ec == http::error::header_limit ? http::status::request_header_fields_too_large
                                                   : http::status::bad_request);
        res_.set(http::field::content_type, "text/plain; charset=utf-8");
        res_.body() = std::string(res_.reason()) + "\n";
        res_.keep_alive(false);
        res_.prepare_payload();
        send(false);
    }

    void send(bool head) {
        serializer_.emplace(res_);
        serializer_->split(false);
        auto self = shared_from_this();
        auto done = [self](beast::error_code ec, std::size_t) {
            if (ec) return;
            if (!self->res_.keep_alive()) return self->close();
            self->read();
        };
        stream_.expires_after(idleTimeout);
        if (head)
            http::async_write_header(stream_, *serializer_, std::move(done));
        else
            http::async_write(stream_, *serializer_, std::move(done));
    }

    void close() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    const Handler& handler_;
    std::optional<http::request_parser<http::string_body>> parser_;
    Response res_;
    std::optional<http::response_serializer<http::string_body>> serializer_;
};

void acceptLoop(asio::io_context& io, tcp::acceptor& acceptor, const Handler& handler,
                boost::system::error_code& result) {
    acceptor.async_accept(asio::make_strand(io), [&](beast::error_code ec, tcp::socket socket) {
        if (ec) {
            // Running out of descriptors or a connection reset before accept
            // are passing troubles of one connection, not the server's end.
            if (ec == asio::error::connection_aborted || ec == asio::error::no_descriptors ||
                ec == asio::error::no_buffer_space || ec == asio::error::connection_reset) {
                acceptLoop(io, acceptor, handler, result);
                return;
            }
            result = ec;
            io.stop();
            return;
        }
        std::make_shared<Session>(std::move(socket), handler)->start();
        acceptLoop(io, acceptor, handler, result);
    });
}

}  // namespace

Handler withNoCache(Handler next) {
    return [next = std::move(next)](const Request& req, Response& res) {
        res.set(http::field::cache_control, "no-store");
        next(req, res);
    };
}

std::string contentType(const std::string& path) {
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html; charset=utf-8"},  {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"}, {".json", "application/json"},
        {".svg", "image/svg+xml"},              {".png", "image/png"},
        {".jpg", "image/jpeg"},                 {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
    };
    for (const auto& [ext, type] : types)
        if (endsWith(path, ext)) return type;
    return "application/octet-stream";
}

Handler fileHandler(FileTree tree) {
    return [tree = std::move(tree)](const Request& req, Response& res) {
        std::string_view target(req.target().data(), req.target().size());
        target = target.substr(0, target.find_first_of("?#"));
        if (target.empty() || target.front() != '/') return notFound(res);
        std::string path(target.substr(1));
        if (path.find("%") != std::string::npos || path.find("..") != std::string::npos) return notFound(res);

        // index.html is only ever served under its folder's own path.
        if (path == "index.html" || endsWith(path, "/index.html")) {
            res.result(http::status::moved_permanently);
            res.set(http::field::location, "./");
            return;
        }
        if (path.empty() || path.back() == '/') path += "index.html";
        const FileTree::File* file = tree.find(path);
        if (!file) return notFound(res);
        res.result(http::status::ok);
        res.set(http::field::content_type, contentType(file->path));
        res.body().assign(file->bytes.data(), file->bytes.size());
    };
}

void Router::handle(std::string pattern, Handler handler) {
    routes_.emplace_back(std::move(pattern), std::move(handler));
}

void Router::operator()(const Request& req, Response& res) const {
    std::string_view target(req.target().data(), req.target().size());
    const std::pair<std::string, Handler>* best = nullptr;
    for (const auto& route : routes_) {
        const std::string& p = route.first;
        bool match = p.back() == '/' ? target.substr(0, p.size()) == p : target.substr(0, target.find('?')) == p;
        if (match && (!best || p.size() > best->first.size())) best = &route;
    }
    if (!best) return notFound(res);
    best->second(req, res);
}

tcp::acceptor listenLoopback(asio::io_context& io, boost::system::error_code& ec) {
    tcp::acceptor acceptor(io);
    tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
    if (acceptor.open(endpoint.protocol(), ec)) return acceptor;
#ifndef _WIN32
    // Keep the listener out of the browser opener's process.
    ::fcntl(acceptor.native_handle(), F_SETFD, FD_CLOEXEC);
#endif
    if (acceptor.bind(endpoint, ec)) return acceptor;
    acceptor.listen(asio::socket_base::max_listen_connections, ec);
    return acceptor;
}

boost::system::error_code serve(asio::io_context& io, tcp::acceptor& acceptor, Handler handler) {
    boost::system::error_code result;
    acceptLoop(io, acceptor, handler, result);
    io.run();
    if (!result) result = asio::error::operation_aborted;
    return result;
}
