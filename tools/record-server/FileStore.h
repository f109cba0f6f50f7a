// Where the record server keeps the files the file port receives (transcript
// PDFs, signature pictures): a folder of the data directory for the embedded
// store, the database itself for PostgreSQL. A file is named by its key, the
// remote name made relative ("jyx/a.pdf", "R1_sig.png"); a file being written
// becomes visible only whole, and a later complete write of a key replaces it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The relative path a remote name stands for: leading "/" dropped, "\"
// counted as "/", "." components removed; nullopt for empty names, names
// with a zero byte, ".." components or no file name.
std::optional<std::filesystem::path> StorageName(std::string_view name);

// The path a remote name stands for inside `root`: StorageName, and symbolic
// links may not lead out of the folder either.
std::optional<std::filesystem::path> ResolveStoragePath(const std::filesystem::path& root,
                                                        std::string_view name);

// One file being received. Nothing of it is visible before commit(); the
// writer discarded without a commit leaves the old file of its key, if any.
class FileWriter {
public:
    virtual ~FileWriter() = default;
    virtual bool write(const char* data, std::size_t n) = 0;
    virtual bool commit() = 0;
};

// One stored file as it was when opened.
class FileReader {
public:
    virtual ~FileReader() = default;
    virtual std::uint64_t size() const = 0;
    // Up to n bytes; 0 at the end or on a failure.
    virtual std::size_t read(char* data, std::size_t n) = 0;
};

class FileStore {
public:
    virtual ~FileStore() = default;
    // The key of a remote name (UTF-8); nullopt when the name is refused.
    virtual std::optional<std::string> key(std::string_view name) const = 0;
    // A writer for `key`, announced to hold `size` bytes; null on a failure.
    virtual std::unique_ptr<FileWriter> create(const std::string& key, std::uint64_t size) = 0;
    // The file of `key`; null when there is none.
    virtual std::unique_ptr<FileReader> open(const std::string& key) = 0;
    // Those of `keys` that name a file with content.
    virtual std::set<std::string> nonEmpty(const std::vector<std::string>& keys) = 0;
    // The most recently stored file directly inside `folder` whose name ends
    // in `suffix` and has something before it; nullopt when there is none.
    virtual std::optional<std::string> newestEndingIn(const std::string& folder,
                                                      const std::string& suffix) = 0;
    // Whether `key` names a stored file.
    virtual bool exists(const std::string& key) = 0;
};

// Files below a folder. Durable: every file is on the disk, name and all,
// before its commit returns.
std::unique_ptr<FileStore> FolderFileStore(const std::filesystem::path& root, bool durable);

// Bytes kept in memory up to a limit and in an unnamed temporary file
// beyond it: a transfer's content while it travels between socket and
// database.
class Spool {
public:
    explicit Spool(std::size_t memoryLimit = 8u << 20) : m_limit(memoryLimit) {}
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    bool append(const char* data, std::size_t n);
    std::uint64_t size() const { return m_size; }
    // Reads from the start on the first call after writing or rewind().
    std::size_t read(char* data, std::size_t n);
    void rewind();

private:
    std::size_t m_limit;
    std::string m_memory;
    std::FILE* m_file = nullptr;
    std::uint64_t m_size = 0;
    std::uint64_t m_readAt = 0;
    bool m_reading = false;
    bool m_failed = false;
};
