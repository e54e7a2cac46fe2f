#pragma once
// A search of earlier values (the note suggestions of the entry windows) on a thread of its own,
// so that no key waits for it. The thread reads the database file through a read-only connection
// of its own, opened for each search (never one of the program's connections, which belong to
// the GUI thread). A search is a reading with its place among the program's statements
// (TReadingPlace, store/TSqlConnection.h): a write of the program, or a release of the file,
// stops it and it is searched again once that has ended, so that no write waits for a search.
//
// Only the search asked last counts: start() drops the result of every search asked before (one
// still running is interrupted), and found() is emitted on the thread that owns the object, for
// that last search only.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

struct sqlite3;
class TReadingPlace;

class TSuggestSearch : public QObject {
    Q_OBJECT
public:
    explicit TSuggestSearch(QObject *parent = nullptr);
    ~TSuggestSearch() override;

    // Runs `sql` (one select whose first column holds the values) on the file; `key` comes back
    // with the result, to tell what it was asked for.
    void start(const QString &filePath, const QString &sql, const QVariantList &values, const QString &key);
    // Drops the result of the search asked last; nothing is emitted for it.
    void cancel();
    // Whether a search asked for is not answered yet.
    bool isRunning() const { return m_waiting; }

Q_SIGNALS:
    // The values found, or the text of the error that ended the search (then no values).
    void found(const QString &key, const QStringList &values, const QString &error);

private:
    struct Request {
        quint64 ticket = 0;
        QString filePath;
        QString sql;
        QVariantList values;
        QString key;
        std::shared_ptr<TReadingPlace> place; // taken when the search is asked for
    };
    void run();
    void deliver(quint64 ticket, const QString &key, const QStringList &values, const QString &error);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Request> m_next;
    sqlite3 *m_running = nullptr; // the connection of the search in progress (for interrupting it)
    bool m_stop = false;
    quint64 m_ticket = 0; // the search asked last (GUI thread)
    bool m_waiting = false;
    std::thread m_thread;
};
