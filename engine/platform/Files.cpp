#include "engine/platform/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>

namespace eng::Platform {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinks = 40;        // the kernel's own limit on links in one lookup
constexpr int kMaxAsideNames = 100;  // "<file>.damaged" then -1 .. -99
constexpr std::size_t kMaxName = NAME_MAX;

std::atomic<double> g_FsyncDelaySec{0.0};
std::atomic<int> g_WriteFailure{0};

std::string Describe(const fs::path& path, std::string_view what, int err) {
    return path.string() + ": " + std::string(what) + ": " + std::strerror(err);
}

void Say(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

// Loops because write may take only part of the bytes; an interrupted call is repeated. On false,
// errno still holds the reason.
bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// The delay comes before the real fsync, so errno after a failure is the one fsync set.
int Fsync(int fd) {
    const double delay = g_FsyncDelaySec.load(std::memory_order_relaxed);
    if (delay > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    return ::fsync(fd);
}

// Best effort: by now the file has its new name, so a folder that cannot be opened or flushed is
// not reported.
void FsyncFolderOf(const fs::path& file) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    Fsync(fd);
    ::close(fd);
}

constexpr std::string_view kTemporaryMark = ".tmp-";

// A name the process has never used before: the pid tells processes apart, the counter writes.
// Always the same length, so that a shortened name shortens the same way every time.
std::string UniqueSuffix() {
    // Process id 6699 and the first write give ".tmp-00001a2b-00000000", 22 characters. Eight hex
    // digits hold any 32-bit value, so the length stays the same.
    static std::atomic<unsigned> counter{0};
    char text[32];
    std::snprintf(text, sizeof text, "%08x-%08x", static_cast<unsigned>(::getpid()), counter.fetch_add(1));
    return std::string(kTemporaryMark) + text;
}

}  // namespace

// stat follows links, so a link whose target does not exist counts as Missing. *why is written
// only for Unknown.
FileKind KindOf(const fs::path& path, std::string* why) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return FileKind::Missing;
        Say(why, Describe(path, "cannot look at it", errno));
        return FileKind::Unknown;
    }
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    if (S_ISDIR(st.st_mode)) return FileKind::Directory;
    return FileKind::Special;
}

// Checks the last name of the path at each hop; links among its folders stay in the path for the
// system to follow. A name that does not exist is no link and is returned as it is.
fs::path ResolveLinks(const fs::path& path, std::string* why) {
    fs::path current = path;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec))) return current;
        const fs::path target = fs::read_symlink(current, ec);
        if (ec) {
            Say(why, current.string() + ": cannot read the link: " + ec.message());
            return {};
        }
        // A relative target counts from the link's own folder, not from the working directory:
        // "saves/a" pointing to "../b" becomes "saves/../b".
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    Say(why, path.string() + ": too many levels of symbolic links");
    return {};
}

fs::path Beside(const fs::path& file, std::string_view suffix) {
    std::string name = file.filename().string();
    // With a limit of 255, a 250-character name and ".damaged" (8) would need 258, so the name is
    // cut to 247. The suffix is kept whole because callers tell files apart by it.
    if (name.size() + suffix.size() > kMaxName) name.resize(kMaxName > suffix.size() ? kMaxName - suffix.size() : 0);
    return file.parent_path() / (name + std::string(suffix));
}

ReadStatus ReadWholeFile(const fs::path& file, std::string& bytes, std::string* why, std::size_t maxBytes) {
    bytes.clear();
    // Non-blocking: a FIFO opened for reading would wait for a writer that never comes.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) return ReadStatus::Missing;
        Say(why, Describe(file, "cannot read", err));
        return ReadStatus::Unreadable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        Say(why, file.string() + (folder ? ": is a folder, not a file" : ": is not a regular file (a FIFO, a device or a socket)"));
        return ReadStatus::NotAFile;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        Say(why, file.string() + ": is larger than " + std::to_string(maxBytes) + " bytes (" + std::to_string(st.st_size) +
                     ")");
        return ReadStatus::TooBig;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            Say(why, Describe(file, "cannot read", err));
            return ReadStatus::Unreadable;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        // A file that grows while it is read is held to the same bound.
        if (bytes.size() > maxBytes) {
            ::close(fd);
            bytes.clear();
            Say(why, file.string() + ": is larger than " + std::to_string(maxBytes) + " bytes");
            return ReadStatus::TooBig;
        }
    }
    ::close(fd);
    return ReadStatus::Ok;
}

bool ReadInputFile(const fs::path& file, std::string& bytes, std::string* why, std::size_t maxBytes) {
    switch (ReadWholeFile(file, bytes, why, maxBytes)) {
        case ReadStatus::Ok: return true;
        case ReadStatus::Missing: Say(why, file.string() + ": not found"); return false;
        default: return false;
    }
}

fs::path SetAside(const fs::path& from, bool keepOriginal, std::string* why) {
    std::string bytes;
    // Reads the original before any name is taken, so an unreadable one leaves no empty copy
    // behind.
    if (keepOriginal && ReadWholeFile(from, bytes, why) != ReadStatus::Ok) return {};
    for (int n = 0; n < kMaxAsideNames; ++n) {
        const fs::path aside = Beside(from, n == 0 ? std::string(".damaged") : ".damaged-" + std::to_string(n));
        if (keepOriginal) {
            // O_EXCL: a copy never lands on an older damaged file.
            const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) {
                if (errno == EEXIST) continue;
                Say(why, Describe(aside, "cannot create", errno));
                return {};
            }
            const bool written = WriteAll(fd, bytes) && Fsync(fd) == 0;
            // Taken before close, which may overwrite errno.
            const int err = errno;
            ::close(fd);
            if (!written) {
                ::unlink(aside.c_str());
                Say(why, Describe(aside, "cannot write", err));
                return {};
            }
            return aside;
        }
        // link then unlink: unlike rename, link refuses to replace a name that is taken.
        if (::link(from.c_str(), aside.c_str()) == 0) {
            ::unlink(from.c_str());
            FsyncFolderOf(from);
            return aside;
        }
        // The name is taken, perhaps by an earlier damaged copy, so try the next number.
        if (errno == EEXIST) continue;
        // Some file systems have no hard links; there a plain rename to a free name does.
        if (errno == EPERM || errno == ENOTSUP || errno == EXDEV) {
            std::error_code ec;
            // A name that cannot be checked is treated like a taken one.
            if (fs::exists(aside, ec) || ec) continue;
            if (::rename(from.c_str(), aside.c_str()) == 0) return aside;
        }
        Say(why, Describe(aside, "cannot set the file aside", errno));
        return {};
    }
    Say(why, from.string() + ": cannot set the file aside: " + std::to_string(kMaxAsideNames) + " damaged copies already");
    return {};
}

bool WriteFileAtomically(const fs::path& file, std::string_view bytes, std::string* error, int* errorCode) {
    int ignored = 0;
    int& code = errorCode ? *errorCode : ignored;
    code = 0;
    if (const int simulated = g_WriteFailure.load()) {
        code = simulated;
        Say(error, Describe(file, "cannot write", simulated));
        return false;
    }
    std::error_code ec;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), ec);
        if (ec) {
            code = ec.value();
            Say(error, file.parent_path().string() + ": cannot create folder: " + ec.message());
            return false;
        }
    }
    const fs::path tmp = Beside(file, UniqueSuffix());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        code = errno;
        Say(error, Describe(tmp, "cannot create", errno));
        return false;
    }
    // The new file keeps the old one's permissions, owner and group: a save the player made
    // private stays private, and a run as another user never takes a player's save from them.
    struct stat old {};
    if (::stat(file.c_str(), &old) == 0) {
        struct stat made {};
        const bool sameOwner = ::fstat(fd, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid;
        if (!sameOwner && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
            code = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            Say(error, file.string() + ": cannot keep its owner " + std::to_string(old.st_uid) + ":" +
                           std::to_string(old.st_gid) + " (" + std::strerror(code) + "), so it is left as it is");
            return false;
        }
        // After the chown, which clears set-id bits.
        ::fchmod(fd, old.st_mode & 07777);
    }
    // fsync before the rename: otherwise the rename can reach the disk before the data does and
    // a power cut leaves an empty file under the real name.
    if (!WriteAll(fd, bytes) || Fsync(fd) != 0) {
        const int err = code = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        Say(error, Describe(tmp, "cannot write", err));
        return false;
    }
    if (::close(fd) != 0) {
        const int err = code = errno;
        ::unlink(tmp.c_str());
        Say(error, Describe(tmp, "cannot write", err));
        return false;
    }
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        const int err = code = errno;
        ::unlink(tmp.c_str());
        Say(error, Describe(file, "cannot replace", err));
        return false;
    }
    // The rename itself lives in the folder; flush it too.
    FsyncFolderOf(file);
    return true;
}

// The name test ignores which process made a file, so another process's write in progress would
// match too; hence the need for the lock.
void RemoveStrayTemporaries(const fs::path& file) {
    const std::string sample = Beside(file, UniqueSuffix()).filename().string();
    // Cuts the sample after the mark. For "save.dat" the sample has 30 characters, 17 of them
    // after the mark, leaving the prefix "save.dat.tmp-". Going through Beside makes this work for
    // shortened names as well.
    const std::string prefix = sample.substr(0, sample.size() - (UniqueSuffix().size() - kTemporaryMark.size()));
    std::error_code ec;
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == sample.size() && name.starts_with(prefix) && it->is_regular_file(ec)) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

void SimulateWriteFailure(int errorCode) { g_WriteFailure.store(errorCode); }

// Zero, negative and NaN delays all switch the simulation off.
void SimulateSlowDisk(double fsyncDelaySec) { g_FsyncDelaySec.store(fsyncDelaySec > 0.0 ? fsyncDelaySec : 0.0); }

FileLock::Result FileLock::TryLock(const fs::path& file, std::unique_ptr<FileLock>& out, std::string* why) {
    out.reset();
    const fs::path lockFile = Beside(file, ".lock");
    // The lock file stays: removing it would let a third process lock a fresh file while the
    // second still holds the old one.
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) {
        Say(why, Describe(lockFile, "cannot open", errno));
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return Result::InUse;
        Say(why, Describe(lockFile, "cannot lock", err));
        return Result::Failed;
    }
    // The lock file goes by name, and a hard link is another name for the same save: the save's
    // own inode is locked too. A replace gives the name a new inode, which the lock file covers;
    // other links keep the old inode, which stays locked while this hold lives.
    int fileFd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fileFd >= 0) {
        struct stat st {};
        if (::fstat(fileFd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fileFd);
            fileFd = -1;
        } else if (::flock(fileFd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fileFd);
            ::close(fd);
            if (err == EWOULDBLOCK) return Result::InUse;
            Say(why, Describe(file, "cannot lock", err));
            return Result::Failed;
        }
    }
    out.reset(new FileLock(fd, fileFd));
    return Result::Held;
}

FileLock::~FileLock() {
    if (m_FileFd >= 0) ::close(m_FileFd);
    ::close(m_Fd);
}

}  // namespace eng::Platform
