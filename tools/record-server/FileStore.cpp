/*
 * Keeps received files in a folder and buffers transfer bytes in memory or in a temporary file.
 * Remote names become relative paths through StorageName, and ResolveStoragePath also resolves
 * symbolic links and requires the result to stay below the root. Folder gives each upload a
 * TempFileWriter, which writes to a hidden sibling file and renames it over the target on commit,
 * and gives each download a StreamReader. Spool is filled with append and then read from its
 * start; once reading starts, appends are refused.
 */
#include "FileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

namespace fs = std::filesystem;

std::optional<fs::path> StorageName(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string n(name);
    std::replace(n.begin(), n.end(), '\\', '/');
    // A name made only of slashes has nothing left after them and is refused.
    const auto first = n.find_first_not_of('/');
    if (first == std::string::npos)
        return std::nullopt;
    // Worked example: "\\jyx\\.\\a.pdf" becomes "/jyx/./a.pdf", loses its leading slash and
    // normalizes to "jyx/a.pdf". Normalizing removes inner "x/.." pairs first, so only a ".." that
    // would climb above the root reaches the loop below.
    const fs::path rel = fs::path(n.substr(first)).lexically_normal();
    if (rel.empty() || rel.is_absolute() || rel.has_root_name())
        return std::nullopt;
    for (const auto& part : rel) {
        if (part == "..")
            return std::nullopt;
    }
    // A trailing slash ("jyx/") leaves an empty file name, and a lone "." stays "."; neither names
    // a file.
    if (rel.filename().empty() || rel.filename() == ".")
        return std::nullopt;
    return rel;
}

std::optional<fs::path> ResolveStoragePath(const fs::path& root, std::string_view name) {
    const auto rel = StorageName(name);
    if (!rel)
        return std::nullopt;
    // Resolve symbolic links, then demand that the result still lies inside.
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(root, ec);
    if (ec)
        return std::nullopt;
    const fs::path full = fs::weakly_canonical(base / *rel, ec);
    if (ec)
        return std::nullopt;
    // mismatch walks both paths component by component. The root must be a whole prefix (b at its
    // end), and at least one component must follow it (f not at its end), so the root itself is
    // refused.
    auto [b, f] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
    if (b != base.end() || f == full.end())
        return std::nullopt;
    return full;
}

namespace {

// Loops because write may take fewer bytes than asked. An interrupted call is retried, and a write
// of zero or a failure ends with false.
bool WriteAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= std::size_t(w);
    }
    return true;
}

// A file of its own beside the target for one transfer, so parallel uploads
// of one name never write into each other; renamed into place when whole, so
// the last complete upload of a name wins and a broken one leaves the old file.
class TempFileWriter : public FileWriter {
public:
    TempFileWriter(fs::path target, bool durable)
        : m_target(std::move(target)), m_durable(durable) {
        std::error_code ec;
        fs::create_directories(m_target.parent_path(), ec);
        // The leading "." hides the temporary file from newestEndingIn. mkstemp replaces the six X
        // in place, which is why the pattern is a mutable std::string.
        std::string name = ".";
        name += m_target.filename().string();
        name += ".part-XXXXXX";
        std::string pattern = (m_target.parent_path() / name).string();
        m_fd = ::mkstemp(pattern.data());
        if (m_fd >= 0) {
            ::fchmod(m_fd, 0644);
            m_path = pattern;
        }
    }
    ~TempFileWriter() override {
        if (m_fd >= 0)
            ::close(m_fd);
        // m_path is cleared only after a successful rename. A writer destroyed without a commit,
        // or after a failed one, therefore removes its temporary file.
        if (!m_path.empty()) {
            std::error_code ec;
            fs::remove(m_path, ec);
        }
    }
    bool ok() const { return m_fd >= 0; }

    bool write(const char* data, std::size_t n) override {
        return m_fd >= 0 && WriteAll(m_fd, data, n);
    }

    bool commit() override {
        if (m_fd < 0)
            return false;
        // fsync runs only in durable mode. The descriptor is marked closed whether or not close
        // succeeded, so the destructor never closes it twice.
        const bool written = (!m_durable || ::fsync(m_fd) == 0) && ::close(m_fd) == 0;
        m_fd = -1;
        std::error_code ec;
        if (written)
            fs::rename(m_path, m_target, ec);
        if (!written || ec)
            return false;
        m_path.clear();
        if (!m_durable)
            return true;
        // The rename reaches the disk only once the directory is flushed, so durable commits also
        // fsync the parent folder. If that fails, commit returns false although the new file is
        // already in place.
        const int dir = ::open(m_target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool flushed = dir >= 0 && ::fsync(dir) == 0;
        if (dir >= 0)
            ::close(dir);
        return flushed;
    }

private:
    fs::path m_target;
    fs::path m_path;
    bool m_durable;
    int m_fd = -1;
};

class StreamReader : public FileReader {
public:
    // The size is the one measured when the file was opened; it is not read again.
    StreamReader(const fs::path& path, std::uint64_t size)
        : m_in(path, std::ios::binary), m_size(size) {}
    bool ok() const { return bool(m_in); }
    std::uint64_t size() const override { return m_size; }
    // gcount is what was actually read, so a short last read comes out right and end of file gives
    // 0.
    std::size_t read(char* data, std::size_t n) override {
        m_in.read(data, std::streamsize(n));
        return std::size_t(m_in.gcount());
    }

private:
    std::ifstream m_in;
    std::uint64_t m_size;
};

class Folder : public FileStore {
public:
    Folder(fs::path root, bool durable) : m_root(std::move(root)), m_durable(durable) {}

    std::optional<std::string> key(std::string_view name) const override {
        const auto full = ResolveStoragePath(m_root, name);
        std::error_code ec;
        const fs::path base = fs::weakly_canonical(m_root, ec);
        if (!full || ec)
            return std::nullopt;
        return full->lexically_relative(base).generic_string();
    }

    // The announced size is not used. A failed mkstemp yields null.
    std::unique_ptr<FileWriter> create(const std::string& key, std::uint64_t) override {
        auto w = std::make_unique<TempFileWriter>(m_root / key, m_durable);
        return w->ok() ? std::move(w) : nullptr;
    }

    std::unique_ptr<FileReader> open(const std::string& key) override {
        std::error_code ec;
        const fs::path p = m_root / key;
        if (!fs::is_regular_file(p, ec))
            return nullptr;
        const auto size = fs::file_size(p, ec);
        if (ec)
            return nullptr;
        auto r = std::make_unique<StreamReader>(p, size);
        return r->ok() ? std::move(r) : nullptr;
    }

    std::set<std::string> nonEmpty(const std::vector<std::string>& keys) override {
        std::set<std::string> found;
        for (const auto& k : keys) {
            std::error_code ec;
            const fs::path p = m_root / k;
            // On error, file_size returns the largest value, which passes the > 0 test; that is
            // why ec is checked after it.
            if (fs::is_regular_file(p, ec) && fs::file_size(p, ec) > 0 && !ec)
                found.insert(k);
        }
        return found;
    }

    // Files being received are hidden (their names begin with ".").
    std::optional<std::string> newestEndingIn(const std::string& folder,
                                              const std::string& suffix) override {
        std::error_code ec;
        std::string newest;
        fs::file_time_type newestTime{};
        // A missing folder sets ec and leaves the loop empty, giving nullopt.
        for (const auto& entry : fs::directory_iterator(m_root / folder, ec)) {
            const std::string name = entry.path().filename().string();
            // The size test excludes a name that is only the suffix, e.g. name "_R1.pdf" with
            // suffix "_R1.pdf".
            if (!entry.is_regular_file(ec) || name.size() <= suffix.size() ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0 ||
                name.front() == '.')
                continue;
            const auto t = entry.last_write_time(ec);
            // The test is strict >, so among files with equal times the first one iterated is
            // kept, and directory order is unspecified.
            if (newest.empty() || t > newestTime)
                newest = name, newestTime = t;
        }
        if (newest.empty())
            return std::nullopt;
        return (fs::path(folder) / newest).generic_string();
    }

    bool exists(const std::string& key) override {
        std::error_code ec;
        return fs::is_regular_file(m_root / key, ec);
    }

private:
    fs::path m_root;
    bool m_durable;
};

} // namespace

std::unique_ptr<FileStore> FolderFileStore(const fs::path& root, bool durable) {
    return std::make_unique<Folder>(root, durable);
}

Spool::~Spool() {
    if (m_file)
        std::fclose(m_file);
}

bool Spool::append(const char* data, std::size_t n) {
    if (m_failed || m_reading)
        return false;
    // Spills once memory would pass the limit. With the 8 MiB default, 8 MiB − 10 bytes held plus
    // 20 appended first moves the held bytes into a tmpfile.
    if (!m_file && m_memory.size() + n > m_limit) {
        m_file = std::tmpfile();
        m_failed =
            !m_file || std::fwrite(m_memory.data(), 1, m_memory.size(), m_file) != m_memory.size();
        // Swapping with an empty string releases the buffer's capacity, which clear() would keep.
        std::string().swap(m_memory);
    }
    if (m_failed)
        return false;
    if (m_file)
        m_failed = std::fwrite(data, 1, n, m_file) != n;
    else
        m_memory.append(data, n);
    // The size counts only bytes that were actually stored.
    m_size += m_failed ? 0 : n;
    return !m_failed;
}

std::size_t Spool::read(char* data, std::size_t n) {
    if (!m_reading) {
        m_reading = true;
        // Switching to reading flushes buffered writes and seeks to the start; from then on append
        // refuses.
        if (m_file && (std::fflush(m_file) != 0 || std::fseek(m_file, 0, SEEK_SET) != 0))
            m_failed = true;
    }
    if (m_failed)
        return 0;
    if (m_file)
        return std::fread(data, 1, n, m_file);
    // Memory reads continue from m_readAt and return 0 once it reaches the end.
    const std::size_t got = std::min<std::uint64_t>(n, m_memory.size() - m_readAt);
    std::copy_n(m_memory.data() + m_readAt, got, data);
    m_readAt += got;
    return got;
}

void Spool::rewind() {
    // Before any read, the first read starts at the beginning anyway, so there is nothing to
    // reset.
    if (!m_reading)
        return;
    m_readAt = 0;
    if (m_file && std::fseek(m_file, 0, SEEK_SET) != 0)
        m_failed = true;
}
