/*
 * Keeps preferences in memory and brings them to a save file through a SaveWriter. Open reads the
 * file, repairs or replaces it where it must, and creates the writer only while it holds the
 * file's lock; without a writer, setters still work but nothing is saved. Each change raises
 * m_Generation, Commit submits a snapshot, and Poll takes in the outcome; all is saved when
 * m_SavedGeneration equals m_Generation. A Change journals old values, so its edits can be undone
 * when their write fails. Close and FlushAtExit wait for the writer and log what could not be
 * saved.
 */
#include "engine/resources/PreferenceStore.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Files.h"
#include "engine/platform/Platform.h"
#include "engine/resources/SaveFormat.h"
#include "engine/resources/SaveWriter.h"

namespace eng {
namespace {

using Clock = std::chrono::steady_clock;
// Repeated failures wait 0.5, 1, 2, then 4 seconds, and stay at 4 until a write succeeds.
constexpr Clock::duration kFirstRetry = std::chrono::milliseconds(500);
constexpr Clock::duration kLongestRetry = std::chrono::seconds(4);

// Two keys read as 'a', 'b'; of 14 keys, 12 are named and " and 2 more" follows.
std::string Quoted(const std::vector<std::string>& keys) {
    // A hostile file can hold thousands of bad keys: the line names the first few.
    constexpr std::size_t kMaxNamed = 12;
    std::string text;
    for (std::size_t i = 0; i < keys.size() && i < kMaxNamed; ++i) text += (text.empty() ? "'" : ", '") + keys[i] + "'";
    if (keys.size() > kMaxNamed) text += " and " + std::to_string(keys.size() - kMaxNamed) + " more";
    return text;
}

// Turns the errno of a failed write into the end of a sentence; SaveProblem and SayWhatIsLost put
// it after their own words.
std::string ForThePlayer(int errorCode) {
    switch (errorCode) {
        case ENOSPC:
        case EDQUOT: return "the storage is full";
        case EROFS: return "the storage is read-only";
        case EACCES:
        case EPERM: return "the save folder may not be written";
        case EFBIG: return "the save has grown too large";
        default: return "the storage does not take the writes";
    }
}

// The file a link names is the one that is read, locked and replaced.
std::filesystem::path LastGood(const std::filesystem::path& target) { return Platform::Beside(target, ".last-good"); }

}  // namespace

PreferenceStore::PreferenceStore() = default;

PreferenceStore::~PreferenceStore() { Close(); }

PreferenceStore& PreferenceStore::Global() {
    static PreferenceStore store;
    return store;
}

std::filesystem::path PreferenceStore::DefaultFile() { return Platform::UserDataFolder() / "prefs.json"; }

// Also the first step of Open and OpenInMemory, so the old file's changes are written while m_File
// and the lock still belong to it. m_Values stays readable afterwards; the callers that start anew
// clear it.
void PreferenceStore::Close() {
    if (m_Writer) {
        WriteNow();
        SayWhatIsLost();
    }
    // The writer goes before the lock, so there is no moment with a writer and no lock.
    m_Writer.reset();
    m_Lock.reset();
    m_NotSavingText.clear();
    // Equal generations mean that nothing is unsaved, so the next file starts with no write due.
    m_Generation = m_SubmittedGeneration = m_SavedGeneration = 0;
    m_ChangedAt.clear();
    m_Failing = false;
    m_FailureCode = 0;
    m_Backoff = {};
    m_WritesSeen = 0;
}

// Always returns false, so that Open can return it directly. It leaves m_Lock and m_Values alone:
// a caller that holds the lock releases it first. The player's text is what SaveProblem shows
// while there is no writer.
bool PreferenceStore::Refuse(const std::string& why, std::string playerText) {
    Log::Error("preferences: " + why + "; this run plays on without saving");
    m_NotSavingText = "Your progress isn't being saved: " + std::move(playerText);
    return false;
}

// The result is false for a refusal but also for a file that was repaired and saves as usual;
// SaveProblem tells the two apart. The steps are ordered so that nothing on disk is set aside or
// replaced before the lock is held and the file's kind is known.
bool PreferenceStore::Open(const std::filesystem::path& file) {
    Close();
    m_Values.clear();
    m_File = file;
    const std::string name = "preferences: " + file.string();
    constexpr const char* kUnreadable = "the save file can't be read";

    // "prefs.json/" names a folder; creating one there would shadow the file for good.
    if (!file.has_filename() || file.filename() == "." || file.filename() == "..")
        return Refuse(file.string() + " names a folder, not a save file", kUnreadable);
    std::string why;
    const std::filesystem::path target = Platform::ResolveLinks(file, &why);
    if (target.empty()) return Refuse(why, kUnreadable);
    switch (Platform::KindOf(target, &why)) {
        case Platform::FileKind::Missing:
        case Platform::FileKind::Regular: break;
        case Platform::FileKind::Directory: return Refuse(target.string() + " is a folder, not a save file", kUnreadable);
        case Platform::FileKind::Special:
            return Refuse(target.string() + " is not a regular file (a FIFO or a device)", kUnreadable);
        case Platform::FileKind::Unknown: return Refuse(why, kUnreadable);
    }

    std::string bytes;
    bool exists = true;
    bool tooBig = false;
    switch (Platform::ReadWholeFile(target, bytes, &why, SaveFormat::kMaxFileBytes)) {
        case Platform::ReadStatus::Ok: break;
        case Platform::ReadStatus::Missing: exists = false; break;
        // Someone's save, maybe with other permissions: left exactly as it is.
        case Platform::ReadStatus::Unreadable: return Refuse(why + " (the file is left as it is)", kUnreadable);
        case Platform::ReadStatus::NotAFile: return Refuse(why, kUnreadable);
        // Not refused here: it goes on as an unusable file and is set aside, provided the lock is
        // held.
        case Platform::ReadStatus::TooBig: tooBig = true; break;
    }
    // Without the lock (another game holds it, or the folder is read-only) the save is read and
    // left as it is.
    std::string noLock;
    // noLock is the text for the log, noLockText the one for the player.
    std::string noLockText;
    std::error_code ec;
    // A folder that already exists is no error.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) {
        noLock = target.parent_path().string() + ": cannot create the folder: " + ec.message();
        noLockText = "the save folder can't be made";
    } else {
        switch (Platform::FileLock::TryLock(target, m_Lock, &why)) {
            case Platform::FileLock::Result::Held: break;
            case Platform::FileLock::Result::InUse:
                noLock = file.string() + " is in use by another Crestrun";
                noLockText = "another Crestrun is using this save";
                break;
            case Platform::FileLock::Result::Failed:
                noLock = why;
                noLockText = "the save folder may not be written";
                break;
        }
    }

    SaveFormat::Read read;
    if (tooBig) {
        read.kind = SaveFormat::Read::Kind::Unusable;
        read.why = "larger than " + std::to_string(SaveFormat::kMaxFileBytes) + " bytes, not a save";
    } else if (exists) {
        read = SaveFormat::Parse(bytes);
    }
    // The values it could read serve this run, but with no writer they can't replace the newer
    // file. Tested before noLock, so the message names the version even when the lock is missing
    // too.
    if (read.kind == SaveFormat::Read::Kind::Newer) {
        m_Values = std::move(read.values);
        m_Lock.reset();
        return Refuse(target.string() + ": saved by a newer Crestrun (version " + std::to_string(read.version) +
                          "); it is left as it is",
                      "this save is from a newer version of Crestrun");
    }
    // Must come before the repairs below, which move and rewrite files that another process may be
    // using.
    if (!noLock.empty()) {
        m_Values = std::move(read.values);
        return Refuse(noLock, noLockText);
    }

    bool clean = true;
    if (read.kind == SaveFormat::Read::Kind::Unusable) {
        // The original is moved away, not copied. When that fails the store must not get a writer,
        // as its first write would replace the only original.
        const std::filesystem::path aside = Platform::SetAside(target, /*keepOriginal=*/false, &why);
        if (aside.empty()) {
            m_Lock.reset();
            return Refuse(target.string() + ": " + read.why + "; could not set it aside (" + why + ")", kUnreadable);
        }
        // The last good copy takes the place of a file with nothing left in it.
        std::string good;
        SaveFormat::Read backup;
        // Stands for a copy that is missing or can't be read, so the test below needs no case of
        // its own.
        backup.kind = SaveFormat::Read::Kind::Unusable;
        if (Platform::ReadWholeFile(LastGood(target), good, nullptr, SaveFormat::kMaxFileBytes) == Platform::ReadStatus::Ok)
            backup = SaveFormat::Parse(good);
        // A damaged copy is still taken for the entries that could be read from it; one from a
        // newer version is not.
        if (backup.kind == SaveFormat::Read::Kind::Clean || backup.kind == SaveFormat::Read::Kind::Damaged) {
            m_Values = std::move(backup.values);
            Log::Error(name + ": " + read.why + "; kept as " + aside.filename().string() + ", the last good copy (" +
                       LastGood(target).filename().string() + ") is used");
            ++m_Generation;  // the file is written again from the copy
        } else {
            Log::Error(name + ": " + read.why + "; kept as " + aside.filename().string() + ", starting from defaults");
        }
        clean = false;
    } else if (read.kind == SaveFormat::Read::Kind::Damaged) {
        // The original stays whole beside the cleaned file that replaces it.
        const std::filesystem::path aside = Platform::SetAside(target, /*keepOriginal=*/true, &why);
        if (aside.empty()) {
            m_Values = std::move(read.values);
            m_Lock.reset();
            return Refuse(target.string() + ": " + read.why + "; could not keep a copy (" + why + ")", kUnreadable);
        }
        std::string lost = read.dropped.empty() ? "" : "; dropped " + Quoted(read.dropped);
        Log::Error(name + ": " + read.why + lost + "; kept " + std::to_string(read.values.size()) +
                   " entries, the original is kept as " + aside.filename().string());
        m_Values = std::move(read.values);
        // Raises the generation without naming a key, so the Commit at the end writes the cleaned
        // file although no setter ran.
        ++m_Generation;
        clean = false;
    } else {
        m_Values = std::move(read.values);
        // A copy of every clean file, for the day this one is damaged beyond reading.
        std::string good;
        // Compared first, so starting again with an unchanged save does not rewrite the copy.
        if (exists && (Platform::ReadWholeFile(LastGood(target), good, nullptr, SaveFormat::kMaxFileBytes) !=
                           Platform::ReadStatus::Ok ||
                       good != bytes)) {
            // A failure here is only logged: the save itself is in order and the store goes on to
            // write it.
            std::string error;
            if (!Platform::WriteFileAtomically(LastGood(target), bytes, &error))
                Log::Error("preferences: cannot keep a last good copy: " + error);
        }
    }
    // Temporary files of a process killed mid-write; the lock says no writer is left to finish them.
    Platform::RemoveStrayTemporaries(target);
    Platform::RemoveStrayTemporaries(LastGood(target));
    // Created last: every refusal above leaves it null, and a null writer is how the other methods
    // know that nothing is being saved.
    m_Writer = std::make_unique<SaveWriter>(target);
    // Submits the result of a repair. For a file taken as it was, the generations are equal and
    // nothing is sent.
    Commit();
    return clean;
}

// An empty m_File with no writer marks a store that is meant not to save, so SaveProblem reports
// nothing.
void PreferenceStore::OpenInMemory() {
    Close();
    m_Values.clear();
    m_File.clear();
}

int PreferenceStore::GetInt(std::string_view key, int fallback) const {
    auto it = m_Values.find(key);
    if (it == m_Values.end()) return fallback;
    // The stored type must match: a value set with SetFloat reads as the fallback here, with no
    // conversion.
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : fallback;
}

float PreferenceStore::GetFloat(std::string_view key, float fallback) const {
    auto it = m_Values.find(key);
    if (it == m_Values.end()) return fallback;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : fallback;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view fallback) const {
    auto it = m_Values.find(key);
    if (it == m_Values.end()) return std::string(fallback);
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(fallback);
}

bool PreferenceStore::HasKey(std::string_view key) const { return m_Values.find(key) != m_Values.end(); }

void PreferenceStore::SetInt(std::string_view key, int value) { Put(key, value); }

void PreferenceStore::SetFloat(std::string_view key, float value) { Put(key, value); }

void PreferenceStore::SetString(std::string_view key, std::string_view value) { Put(key, std::string(value)); }

// Must run before m_Values changes, because the journal takes the old value from there. Only the
// first touch of a key within a Change is recorded, so an undo returns to the state at its start,
// however often the key was set. A changedAt of 0 means no unsaved change; real generations start
// at 1.
void PreferenceStore::Touch(const std::string& key) {
    if (m_Journal && !m_Journal->count(key)) {
        auto it = m_Values.find(key);
        auto changed = m_ChangedAt.find(key);
        m_Journal->emplace(key, Before{it == m_Values.end() ? std::nullopt : std::optional<Value>(it->second),
                                       changed == m_ChangedAt.end() ? 0 : changed->second});
    }
    m_ChangedAt[key] = ++m_Generation;
}

void PreferenceStore::DeleteKey(std::string_view key) {
    auto it = m_Values.find(key);
    // Deleting an absent key changes nothing, so it causes no write.
    if (it == m_Values.end()) return;
    Touch(it->first);
    m_Values.erase(it);
}

void PreferenceStore::DeleteAll() {
    std::vector<std::string> keys;
    for (const auto& entry : m_Values) keys.push_back(entry.first);
    for (const std::string& key : keys) Touch(key);
    // Counts as a change even when the store was already empty, so a write follows.
    ++m_Generation;
    m_Values.clear();
}

// The old value is not compared: setting the same value again is a change and leads to a write.
void PreferenceStore::Put(std::string_view key, Value value) {
    const std::string name(key);
    Touch(name);
    m_Values.insert_or_assign(name, std::move(value));
}

// While the depth is above 0, Submit sends nothing, so a Commit in the middle can't write half of
// a group. Leaving the batch does not write either; the next Commit does.
PreferenceStore::Batch::~Batch() { --m_Store.m_BatchDepth; }

// The first Change to find no journal is the outer one and opens it. The raised depth keeps
// half-made edits off the disk until Keep.
PreferenceStore::Change::Change(PreferenceStore& store) : m_Store(store), m_Outer(!store.m_Journal) {
    ++m_Store.m_BatchDepth;
    // A change inside a change is part of the outer one, which keeps or undoes it.
    if (m_Outer) m_Store.m_Journal.emplace();
}

// Leaving without Keep undoes the outer Change. m_Done keeps the depth from being lowered a second
// time after Keep.
PreferenceStore::Change::~Change() {
    if (m_Done) return;
    m_Done = true;
    --m_Store.m_BatchDepth;
    if (m_Outer) Undo();
}

// Restores the maps directly and not through Touch, so the undo is not itself recorded as a
// change. With 5 coins saved and 8 set at generation 12, it puts back 5 and drops the entry for
// 12. A key that did not exist before is erased again.
void PreferenceStore::Change::Undo() {
    auto journal = std::move(*m_Store.m_Journal);
    m_Store.m_Journal.reset();
    for (auto& [key, before] : journal) {
        if (before.value)
            m_Store.m_Values.insert_or_assign(key, std::move(*before.value));
        else
            m_Store.m_Values.erase(key);
        // The key is as it was: saved, or unsaved since its own earlier change.
        if (before.changedAt == 0)
            m_Store.m_ChangedAt.erase(key);
        else
            m_Store.m_ChangedAt[key] = before.changedAt;
    }
    // Nothing left unsaved: the disk holds what memory holds.
    if (m_Store.m_ChangedAt.empty()) m_Store.m_SavedGeneration = m_Store.m_SubmittedGeneration = m_Store.m_Generation;
}

bool PreferenceStore::Change::Keep() {
    if (m_Done) return true;
    m_Done = true;
    // Lowered before WriteNow, as Submit would otherwise hold this very change back.
    --m_Store.m_BatchDepth;
    // An inner Change writes nothing; whether its edits stay is decided by the outer one.
    if (!m_Outer) return true;
    // Waits for the disk. With no writer WriteNow returns true, so the edits stay in memory.
    const bool saved = m_Store.WriteNow();
    if (saved)
        m_Store.m_Journal.reset();
    else
        Undo();
    return saved;
}

// Needs a writer; the callers check for one. All results of the writer enter the store here, on
// the calling thread.
void PreferenceStore::Poll() {
    std::optional<SaveWriter::Outcome> outcome = m_Writer->TakeOutcome();
    m_WritesSeen = m_Writer->WriteCount();
    if (!outcome) return;
    if (outcome->written) {
        // The write may be older than the latest change. After generation 7 is written, a key
        // changed at 6 leaves the map and one changed at 9 stays.
        if (outcome->generation > m_SavedGeneration) m_SavedGeneration = outcome->generation;
        for (auto it = m_ChangedAt.begin(); it != m_ChangedAt.end();)
            it = it->second <= m_SavedGeneration ? m_ChangedAt.erase(it) : std::next(it);
        if (m_Failing) Log::Info("preferences: saving again");
        m_Failing = false;
        m_FailureCode = 0;
        m_Backoff = {};
        return;
    }
    // Said once, not on every coin; the screen shows it while it lasts.
    if (!m_Failing) Log::Error("preferences: " + outcome->error + "; the changes are kept and the write is tried again");
    m_Failing = true;
    m_FailureCode = outcome->errorCode;
    m_Backoff = m_Backoff == Clock::duration{} ? kFirstRetry : std::min(m_Backoff * 2, kLongestRetry);
    m_RetryAt = Clock::now() + m_Backoff;
    // Nothing of that write is on the disk: the next submission must carry it again.
    m_SubmittedGeneration = m_SavedGeneration;
}

void PreferenceStore::Submit(bool retryNow) {
    // Nothing to send while a batch is open, when everything is saved, or when this very
    // generation is already submitted.
    if (m_BatchDepth > 0 || m_Generation == m_SavedGeneration || m_Generation == m_SubmittedGeneration) return;
    // Commit respects the wait after a failure; WriteNow passes true and tries at once.
    if (m_Failing && !retryNow && Clock::now() < m_RetryAt) return;
    // The snapshot is a copy of a few KB; making the bytes of it is the writer thread's work.
    m_Writer->Submit(
        [snapshot = m_Values, file = m_File](std::string* error) {
            // Works on its own copies of the values and the path, so the store may change while
            // this runs.
            std::string bytes = SaveFormat::Write(snapshot);
            // A file the next start would refuse to read must not replace one it can.
            if (bytes.size() > SaveFormat::kMaxFileBytes) {
                *error = file.string() + ": the save would be larger than " + std::to_string(SaveFormat::kMaxFileBytes) +
                         " bytes; the file is left as it is";
                bytes.clear();
            }
            return bytes;
        },
        m_Generation);
    m_SubmittedGeneration = m_Generation;
}

// Doesn't wait for the write it submits; its outcome is taken in by a later Poll. With
// m_WriteAtEnd it only collects outcomes, and writing is left to the callers of WriteNow.
void PreferenceStore::Commit() {
    if (!m_Writer) return;
    Poll();
    if (!m_WriteAtEnd) Submit(/*retryNow=*/false);
}

// The first Poll matters: if it takes in a failure, it resets m_SubmittedGeneration, without which
// Submit would take the same generation for already sent. Flush then waits, and the second Poll
// reads the result. True means that the latest generation is written, or that there is no writer.
bool PreferenceStore::WriteNow() {
    if (!m_Writer) return true;
    Poll();
    Submit(/*retryNow=*/true);
    m_Writer->Flush();
    Poll();
    return m_SavedGeneration == m_Generation;
}

bool PreferenceStore::Flush() {
    if (!m_Writer) return true;
    // Only reports here, so false can simply mean that changes are waiting for the end of the run.
    if (m_WriteAtEnd) {
        Poll();
        return m_SavedGeneration == m_Generation;
    }
    return WriteNow();
}

// maxSec limits the retries, not a single write: one attempt is made even with 0. If every write
// fails quickly, a limit of 1 second gives attempts at about 0, 0.5 and 1 second, since the last
// sleep is cut to the deadline.
bool PreferenceStore::FlushAtExit(double maxSec) {
    if (!m_Writer) return true;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(maxSec));
    while (!WriteNow()) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) break;
        std::this_thread::sleep_until(std::min(m_RetryAt, deadline));
    }
    const bool saved = m_SavedGeneration == m_Generation;
    SayWhatIsLost();
    return saved;
}

void PreferenceStore::SayWhatIsLost() {
    if (m_SavedGeneration == m_Generation) return;
    std::vector<std::string> keys = UnsavedKeys();
    // No key is named when only the generation was raised, as after a repair or a DeleteAll on an
    // empty store.
    Log::Error("preferences: " + m_File.string() + ": could not save " +
               (keys.empty() ? std::string("the latest changes") : Quoted(keys)) + " (" + ForThePlayer(m_FailureCode) +
               "); they are lost");
    // Said once: a Close after FlushAtExit has nothing new to say.
    m_SavedGeneration = m_Generation;
    m_ChangedAt.clear();
}

// Two cases have a text: a writer whose last outcome was a failure, and a named file that Open
// refused. The first clears itself in Poll once a write succeeds; the second lasts until Close.
std::string PreferenceStore::SaveProblem() const {
    if (m_Writer && m_Failing) return "Your progress can't be saved: " + ForThePlayer(m_FailureCode);
    if (!m_Writer && !m_File.empty()) return m_NotSavingText;
    return {};
}

// Deleted keys are included, as their change is unsaved too.
std::vector<std::string> PreferenceStore::UnsavedKeys() const {
    std::vector<std::string> keys;
    for (const auto& [key, generation] : m_ChangedAt)
        if (generation > m_SavedGeneration) keys.push_back(key);
    return keys;
}

long PreferenceStore::WriteCount() const { return m_Writer ? m_Writer->WriteCount() : m_WritesSeen; }

// All changes made during a frame go out in one snapshot.
void PreferenceFrameHook::OnFrameEnd() { PreferenceStore::Global().Commit(); }

// Flush waits for the writer, so loading is held until the write has an outcome, unless
// m_WriteAtEnd is set.
void PreferenceFrameHook::OnSceneLoading(Scene&) { PreferenceStore::Global().Flush(); }

}  // namespace eng
