#include "draft.hpp"

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>

#include "sha256.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

std::string megabytes(std::uint64_t n) { return std::to_string(n / (1024 * 1024)) + " MB"; }

// The picture names a manifest starts with, one a line up to an empty line;
// false if a line is not a picture's name or the empty line is missing.
bool namedPictures(std::string_view body, std::set<std::string>& names) {
    while (true) {
        auto end = body.find('\n');
        if (end == std::string_view::npos) return false;
        std::string_view line = body.substr(0, end);
        body.remove_prefix(end + 1);
        if (line.empty()) return true;
        if (!isPictureName(line)) return false;
        names.emplace(line);
    }
}

}  // namespace

bool isPictureName(std::string_view name) {
    if (name.size() != 64) return false;
    for (char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

#ifdef _WIN32
fs::path draftFolder(std::error_code& ec) {
    const wchar_t* base = _wgetenv(L"LOCALAPPDATA");
    if (!base || !*base) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return {};
    }
    return fs::path(base) / L"Badgeway" / L"draft";
}

std::error_code writeSynced(const fs::path& file, std::string_view bytes) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    auto lastError = [] {
        DWORD e = GetLastError();
        if (e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL) return std::make_error_code(std::errc::no_space_on_device);
        return std::error_code(static_cast<int>(e), std::system_category());
    };
    if (h == INVALID_HANDLE_VALUE) return lastError();
    std::error_code ec;
    while (!bytes.empty() && !ec) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 30));
        DWORD wrote = 0;
        if (!WriteFile(h, bytes.data(), chunk, &wrote, nullptr)) ec = lastError();
        bytes.remove_prefix(wrote);
    }
    if (!ec && !FlushFileBuffers(h)) ec = lastError();
    CloseHandle(h);
    return ec;
}

std::error_code replaceFile(const fs::path& from, const fs::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

std::error_code syncFolder(const fs::path&) { return {}; }

bool holdLock(const fs::path& file) {
    // Opened without sharing and never closed: a second program cannot open it.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return h != INVALID_HANDLE_VALUE;
}
#else
fs::path draftFolder(std::error_code& ec) {
    // The base directory's rules: a relative XDG_STATE_HOME is to be ignored.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return fs::path(state) / "badgeway" / "draft";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return {};
    }
    return fs::path(home) / ".local" / "state" / "badgeway" / "draft";
}

std::error_code writeSynced(const fs::path& file, std::string_view bytes) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return {errno, std::generic_category()};
    std::error_code ec;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ec = {n < 0 ? errno : ENOSPC, std::generic_category()};
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (!ec && ::fsync(fd) != 0) ec = {errno, std::generic_category()};
    if (::close(fd) != 0 && !ec) ec = {errno, std::generic_category()};
    return ec;
}

std::error_code replaceFile(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return {errno, std::generic_category()};
    return {};
}

std::error_code syncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {errno, std::generic_category()};
    std::error_code ec;
    if (::fsync(fd) != 0) ec = {errno, std::generic_category()};
    ::close(fd);
    return ec;
}

bool holdLock(const fs::path& file) {
    // Never closed: the lock ends with the process, a crash included.
    int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    ::close(fd);
    return false;
}
#endif

DraftStore::DraftStore(fs::path folder, Journal journal) : folder_(std::move(folder)), journal_(std::move(journal)) {}

DraftAnswer DraftStore::failure(std::error_code ec) const {
    std::string where = " (" + folder_.u8string() + ")";
    if (ec == std::errc::no_space_on_device) return {507, "the disk is full" + where + "."};
    if (ec == std::errc::read_only_file_system || ec == std::errc::permission_denied)
        return {500, "the folder cannot be written" + where + "."};
    return {500, ec.message() + where + "."};
}

// The folder is made, and the lock taken, at the first write: a second
// program running at once keeps its hands off this one's draft.
DraftAnswer DraftStore::claim() {
    if (claimed_) return {};
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) return failure(ec);
    if (!holdLock(folder_.parent_path() / "draft.lock"))
        return {409, "your work is open in another Badgeway window, which keeps it."};
    claimed_ = true;
    return {};
}

std::error_code DraftStore::writeFile(const std::string& name, std::string_view bytes) {
    fs::path temp = folder_ / (".tmp-" + name);
    if (journal_) journal_("write", ".tmp-" + name);
    std::error_code ec = writeSynced(temp, bytes);
    if (!ec) {
        if (journal_) journal_("rename", name);
        ec = replaceFile(temp, folder_ / name);
    }
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return ec;
    }
    if (journal_) journal_("sync", ".");
    return syncFolder(folder_);
}

std::uint64_t DraftStore::kept() {
    std::uint64_t total = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        std::error_code sizeError;
        std::uint64_t size = entry.file_size(sizeError);
        if (!sizeError) total += size;
    }
    return total;
}

DraftAnswer DraftStore::fits(std::string_view name, std::uint64_t size) {
    if (name == manifestName) {
        if (size > manifestLimit) return {413, "the job's list is larger than " + megabytes(manifestLimit) + "."};
        return {};
    }
    if (size > pictureLimit) return {413, "a picture is larger than " + megabytes(pictureLimit) + "."};
    std::lock_guard<std::mutex> lock(mutex_);
    if (kept() + size > draftLimit) return {413, "the work is larger than " + megabytes(draftLimit) + " in all."};
    return {};
}

DraftAnswer DraftStore::putPicture(std::string_view name, std::string_view bytes) {
    if (!isPictureName(name)) return {404, "no such picture."};
    if (sha256Hex(bytes) != name) return {400, "a picture arrived damaged."};
    DraftAnswer fit = fits(name, bytes.size());
    if (fit.status != 200) return fit;
    std::lock_guard<std::mutex> lock(mutex_);
    DraftAnswer claimed = claim();
    if (claimed.status != 200) return claimed;
    std::error_code ec;
    // Named by its contents, a picture kept once never needs writing again.
    if (fs::exists(folder_ / std::string(name), ec)) return {204, {}};
    ec = writeFile(std::string(name), bytes);
    if (ec) return failure(ec);
    return {204, {}};
}

DraftAnswer DraftStore::putManifest(std::string_view body) {
    std::set<std::string> names;
    if (body.size() > manifestLimit) return fits(manifestName, body.size());
    if (!namedPictures(body, names)) return {400, "the job's list is damaged."};
    std::lock_guard<std::mutex> lock(mutex_);
    std::error_code ec;
    std::string missing;
    for (const std::string& name : names)
        if (!fs::exists(folder_ / name, ec)) missing += name + "\n";
    // The page sends the pictures first; one removed since (by Start fresh)
    // is sent again when it hears which.
    if (!missing.empty()) return {409, missing};
    DraftAnswer claimed = claim();
    if (claimed.status != 200) return claimed;
    ec = writeFile(std::string(manifestName), body);
    if (ec) return failure(ec);

    // Only now may the pictures the manifest dropped go, with any temporary
    // file a crash left behind.
    bool removed = false;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        std::string name = entry.path().filename().u8string();
        if (name == manifestName || names.count(name)) continue;
        if (!isPictureName(name) && name.rfind(".tmp-", 0) != 0) continue;
        if (journal_) journal_("remove", name);
        std::error_code removeError;
        fs::remove(entry.path(), removeError);
        removed = true;
    }
    if (removed) syncFolder(folder_);
    return {204, {}};
}

DraftAnswer DraftStore::read(std::string_view name, std::string& bytes, long long* saved) {
    if (name != manifestName && !isPictureName(name)) return {404, "no such picture."};
    std::lock_guard<std::mutex> lock(mutex_);
    fs::path file = folder_ / std::string(name);
    std::ifstream in(file, std::ios::binary);
    if (!in) return {404, "there is no draft."};
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) return failure(std::make_error_code(std::errc::io_error));
    if (saved) {
        std::error_code ec;
        auto written = fs::last_write_time(file, ec);
        // C++17 has no clock_cast; the two clocks' distance now is close enough for a minute's precision.
        auto now = std::chrono::system_clock::now() +
                   std::chrono::duration_cast<std::chrono::system_clock::duration>(written - fs::file_time_type::clock::now());
        *saved = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    }
    return {};
}

DraftAnswer DraftStore::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::error_code ec;
    if (!fs::exists(folder_, ec)) return {204, {}};
    DraftAnswer claimed = claim();
    if (claimed.status != 200) return claimed;
    fs::path manifest = folder_ / std::string(manifestName);
    if (journal_) journal_("remove", std::string(manifestName));
    if (fs::remove(manifest, ec), ec) return failure(ec);
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        std::string name = entry.path().filename().u8string();
        if (!isPictureName(name) && name.rfind(".tmp-", 0) != 0) continue;
        if (journal_) journal_("remove", name);
        std::error_code removeError;
        fs::remove(entry.path(), removeError);
        if (removeError) return failure(removeError);
    }
    syncFolder(folder_);
    return {204, {}};
}
