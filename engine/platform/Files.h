#pragma once
// Files that must not be lost: the save file's platform side. Every call is safe on any path a
// player can type: nothing here blocks on a FIFO or a device, loops on a long name, or replaces a
// file that exists but cannot be read.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <cstdint>
#include <cstddef>

namespace eng::Platform {

enum class FileKind { Missing, Regular, Directory, Special /* FIFO, device, socket */, Unknown };

// What path names, looked at without opening it; links are followed. Unknown (with *why) when the
// system cannot tell, e.g. a folder on the way cannot be searched.
FileKind KindOf(const std::filesystem::path& path, std::string* why);

// The file that path names once every symbolic link on the way is followed; it need not exist.
// Empty (with *why) for a loop of links.
std::filesystem::path ResolveLinks(const std::filesystem::path& path, std::string* why);

// file's name with suffix added, beside file, the name shortened so that the whole fits the
// system's limit on a name (a 250-character save name still gets its ".damaged").
std::filesystem::path Beside(const std::filesystem::path& file, std::string_view suffix);

enum class ReadStatus { Ok, Missing, Unreadable, NotAFile, TooBig };
// Reads a regular file whole. Never blocks: a FIFO, a device or a folder answers NotAFile. A file
// larger than maxBytes answers TooBig without being read (/dev/zero through a link, a save grown
// by a hostile edit).
ReadStatus ReadWholeFile(const std::filesystem::path& file, std::string& bytes, std::string* why,
                         std::size_t maxBytes = SIZE_MAX);

// Content and input files (tracks, vehicles, config.json, play scripts): the one way the game
// reads them. Regular files only, at most maxBytes; otherwise false and *why names the file and
// says what it is ("is a folder", "is not a regular file (a FIFO, a device or a socket)", "is
// larger than ...").
constexpr std::size_t kMaxContentFileBytes = std::size_t{4} << 20;  // 200 times the largest track
bool ReadInputFile(const std::filesystem::path& file, std::string& bytes, std::string* why,
                   std::size_t maxBytes = kMaxContentFileBytes);

// Moves from to a free name "<from>.damaged", "<from>.damaged-1", ... and returns it; never
// replaces a file. keepOriginal copies instead of moving. Empty (with *why) on failure.
std::filesystem::path SetAside(const std::filesystem::path& from, bool keepOriginal, std::string* why);

// Replaces file with bytes so that a crash at any moment leaves the old or the new content:
// writes a temporary file with a name of its own beside file (two processes never share one),
// flushes it to the disk, renames it over file and flushes the folder. Creates missing parent
// folders. On failure returns false and says why in *error. Callable from any thread.
// The new file keeps the old one's mode, owner and group; where the process may not give it the
// owner and group (a run as root on a player's save has no such limit, a player's run on a
// file another user owns does), the old file is left as it is and the call fails.
// *errorCode, when given, gets the errno of the failure (ENOSPC: the storage is full).
[[nodiscard]] bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                       std::string* error, int* errorCode = nullptr);

// Removes the temporary files WriteFileAtomically leaves beside file when a process is killed
// mid-write. Only for the holder of the file's lock.
void RemoveStrayTemporaries(const std::filesystem::path& file);

// Tests: every WriteFileAtomically fails with this errno (ENOSPC: a full disk) until set to 0.
void SimulateWriteFailure(int errorCode);

// Benchmarks: every flush to the disk takes this much longer, as on a slow phone's storage.
void SimulateSlowDisk(double fsyncDelaySec);

// An exclusive hold on a file among processes, e.g. one game per save. Held while the object
// lives; a process that dies lets go by itself.
class FileLock {
public:
    enum class Result { Held, InUse, Failed };
    // Locks "<file>.lock" beside file without waiting, and file itself when it exists: two hard
    // links to one save are one save.
    static Result TryLock(const std::filesystem::path& file, std::unique_ptr<FileLock>& out, std::string* why);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    FileLock(int fd, int fileFd) : m_Fd(fd), m_FileFd(fileFd) {}
    int m_Fd;
    int m_FileFd;  // -1: the file did not exist
};

}  // namespace eng::Platform
