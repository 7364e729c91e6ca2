#include "embedded.hpp"

FileTree FileTree::embedded() {
    std::vector<File> files;
    for (std::size_t i = 0; i < embeddedFileCount; ++i) {
        const EmbeddedFile& f = embeddedFiles[i];
        files.push_back({f.path, {reinterpret_cast<const char*>(f.data), f.size}});
    }
    return FileTree(std::move(files));
}

FileTree FileTree::sub(std::string_view dir, std::error_code& ec) const {
    std::string prefix(dir);
    prefix += '/';
    std::vector<File> inside;
    for (const File& f : files_) {
        if (f.path.compare(0, prefix.size(), prefix) == 0)
            inside.push_back({f.path.substr(prefix.size()), f.bytes});
    }
    ec = inside.empty() ? std::make_error_code(std::errc::no_such_file_or_directory) : std::error_code();
    return FileTree(std::move(inside));
}

const FileTree::File* FileTree::find(std::string_view path) const {
    for (const File& f : files_)
        if (f.path == path) return &f;
    return nullptr;
}
