#pragma once
// Files that must not be lost: the save file's platform side. Every call is safe on any path a
// player can type: nothing here blocks on a FIFO or a device, loops on a long name, or replaces a
// file that exists but cannot be read.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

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

enum class ReadStatus { Ok, Missing, Unreadable, NotAFile };
// Reads a regular file whole. Never blocks: a FIFO or a device answers NotAFile.
ReadStatus ReadWholeFile(const std::filesystem::path& file, std::string& bytes, std::string* why);

// Moves from to a free name "<from>.damaged", "<from>.damaged-1", ... and returns it; never
// replaces a file. keepOriginal copies instead of moving. Empty (with *why) on failure.
std::filesystem::path SetAside(const std::filesystem::path& from, bool keepOriginal, std::string* why);

// Replaces file with bytes so that a crash at any moment leaves the old or the new content:
// writes a temporary file with a name of its own beside file (two processes never share one),
// flushes it to the disk, renames it over file and flushes the folder. Creates missing parent
// folders. On failure returns false and says why in *error. Callable from any thread.
[[nodiscard]] bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                       std::string* error);

// Removes the temporary files WriteFileAtomically leaves beside file when a process is killed
// mid-write. Only for the holder of the file's lock.
void RemoveStrayTemporaries(const std::filesystem::path& file);

// Benchmarks: every flush to the disk takes this much longer, as on a slow phone's storage.
void SimulateSlowDisk(double fsyncDelaySec);

// An exclusive hold on a file among processes, e.g. one game per save. Held while the object
// lives; a process that dies lets go by itself.
class FileLock {
public:
    enum class Result { Held, InUse, Failed };
    // Locks "<file>.lock" beside file without waiting.
    static Result TryLock(const std::filesystem::path& file, std::unique_ptr<FileLock>& out, std::string* why);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    explicit FileLock(int fd) : m_Fd(fd) {}
    int m_Fd;
};

}  // namespace eng::Platform
