// Badgeway: serves the page held inside the executable on a loopback port and
// opens it in the default browser.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>
#include <thread>

#include "browser.hpp"
#include "embedded.hpp"
#include "fatal.hpp"
#include "server.hpp"
#include "version.hpp"

int main(int argc, char** argv) {
    // No argument is how everyone starts it; an argument is a question for the console.
    if (argc > 1) {
        if (argc == 2 && std::string_view(argv[1]) == "--version") {
            std::printf("Badgeway %s\n", BADGEWAY_VERSION);
            return 0;
        }
        std::fputs("Usage: badgeway [--version] (with no argument it serves the page and opens the browser)\n",
                   stderr);
        return 2;
    }

    std::error_code treeError;
    FileTree web = FileTree::embedded().sub("web", treeError);
    if (treeError) fatal("Badgeway could not load its files: %v", treeError);

    boost::asio::io_context io(1);
    boost::system::error_code ec;
    std::optional<tcp::acceptor> listener = listenLoopback(io, ec);
    if (ec) fatal("Badgeway could not open a local port: %v", ec);
    unsigned short port = listener->local_endpoint(ec).port();
    if (ec) fatal("Badgeway could not open a local port: %v", ec);
    std::string address = "http://127.0.0.1:" + std::to_string(port) + "/";

    Router router;
    router.handle("/", withNoCache(fileHandler(std::move(web))));

    // The listener is already bound, so a browser that asks before serving
    // starts waits in its queue.
    std::thread([address] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        openBrowser(address);
    }).detach();

    std::printf("Badgeway is running at %s\nClose this window to quit.\n", address.c_str());
    std::fflush(stdout);

    ec = serve(io, *listener, std::ref(router));
    fatal("Badgeway could not accept connections: %v", ec);
}
