/*
 * Replaces a file's content by writing a temporary file beside it and renaming that over the real
 * name, so a reader finds either the old content or the new. The POSIX branch also flushes the
 * data and then the folder to the disk; the other branch relies on the standard library's streams
 * and rename. Failures come back as false with a message in *error, if the caller passed one.
 */
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "engine/platform/Platform.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#define CREST_HAS_POSIX_FILES 1
#endif

namespace eng::Platform {
namespace {

#ifdef CREST_HAS_POSIX_FILES
std::string Describe(const std::filesystem::path& path, std::string_view what, int err) {
    return path.string() + ": " + std::string(what) + ": " + std::strerror(err);
}

// write may take fewer bytes than asked: if 4096 of 10000 are taken, the loop goes on with the
// remaining 5904. An interrupted call is repeated, and empty input succeeds without a write.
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
#endif

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string* error) {
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) return fail(file.parent_path().string() + ": cannot create folder: " + ec.message());
    }
    // Same folder means same file system, which rename needs. The name is fixed for a given
    // target, so a leftover from an earlier run is truncated and reused.
    std::filesystem::path tmp = file;
    tmp += ".tmp";

#ifdef CREST_HAS_POSIX_FILES
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(Describe(tmp, "cannot create", errno));
    // fsync before the rename: otherwise the rename can reach the disk before the data does and
    // a power cut leaves an empty file under the real name.
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        // Saved at once, because close and unlink may overwrite errno.
        const int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail(Describe(tmp, "cannot write", err));
    }
    // close can still report a delayed write error, so the rename waits for its result.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return fail(Describe(tmp, "cannot write", err));
    }
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return fail(Describe(file, "cannot replace", err));
    }
    // The rename itself lives in the folder; flush it too where the system allows.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new content is already in place here, so a folder that cannot be opened does not turn
    // the result into a failure.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
#else
    {
        // The enclosing block closes the stream before the rename; some systems refuse to rename
        // an open file.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) return fail(tmp.string() + ": cannot write");
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return fail(file.string() + ": cannot replace: " + ec.message());
    }
    return true;
#endif
}

}  // namespace eng::Platform
