#pragma once
#include <atomic>
#include <memory>

struct sqlite3;

// The place of a reading on a thread of its own (the whole ledger read for the grid, the note
// suggestions; not the parts of ReadInParts, which the caller waits for) among the program's
// statements. A reading takes its place where it is asked for, on the thread of the program's
// connections, before its thread begins. From then on every write of the program (from its first
// statement to the end of its transaction, and once more before a COMMIT) and every release of the
// file for replacing it (TDatabaseFileRelease) stops the reading and waits until it has let go of
// the file, and no reading takes a place while either lasts. So a reading never holds the file's
// read lock while a statement of the program waits for it.
class TReadingPlace {
public:
    // A place now; null while a write of the program or a release of a file lasts.
    static std::shared_ptr<TReadingPlace> Take();
    ~TReadingPlace();
    TReadingPlace(const TReadingPlace &) = delete;
    TReadingPlace &operator=(const TReadingPlace &) = delete;

    // Whether a write or a release has stopped the reading since the place was taken.
    bool stopped() const { return m_stopped.load(); }
    // Makes the statements of a reading's connection end as soon as the reading is stopped (or
    // `stop`, when given, is set).
    void watch(sqlite3 *db, const std::atomic_bool *stop = nullptr);
    // The reading has let go of the file: it no longer holds the place (also the destructor).
    void leave();

    // Whether statements of the program's own connections run now (a reading gives way to them).
    static bool ProgramBusy();
    // Work of the program that the user waits for, beside its statements: the readings give way
    // to it as to a statement while it lasts.
    class Foreground {
    public:
        Foreground();
        ~Foreground();
        Foreground(const Foreground &) = delete;
        Foreground &operator=(const Foreground &) = delete;
    };
    // A write of the program or a release of a file begins (the readings holding a place are
    // stopped, and waited for until they have let go of their files) and ends.
    static void Hold();
    static void Release();
    // Whether a write of the program or a release of a file lasts now (tests).
    static bool Held();
    // Stops the readings holding a place and waits until they have let go of their files.
    static void StopAll();

private:
    TReadingPlace() = default;
    std::atomic_bool m_stopped{false};
    // Set by watch(), which the connections of one reading may call from several threads.
    std::atomic<const std::atomic_bool *> m_alsoStop{nullptr};
    bool m_left = false; // under the registry's lock
};
