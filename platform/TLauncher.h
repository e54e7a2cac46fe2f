#pragma once
// Starts a program and watches it until it ends, without waiting for it. The program is
// started detached (it outlives us); its end is noticed by looking at its process id on a
// timer. The events arrive on the GUI thread: Finished when the program has ended, Error when
// none of the programs could be found or started, Timeout when it still runs after TimeOut ms
// (a negative TimeOut means no limit, and Timeout never comes).
//
// Tests replace the starting and the watching (SetTestHooks), so that nothing is run.
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

class TLauncher : public QObject {
    Q_OBJECT
public:
    explicit TLauncher(QObject *parent = nullptr);

    // Candidate programs, the first one found on PATH is started.
    QStringList Programs;
    int TimeOut = -1;       // ms; negative: no limit
    int PollInterval = 500; // ms between looks at the running program

    // The full path of the first of Programs found on PATH, or empty.
    QString FindProgram() const;
    // Starts the first program found. Returns false (and emits Error) when none is found or it
    // could not be started.
    bool Launch();
    bool Running() const { return m_pid > 0; }

    // ---- tests ----
    struct Hooks {
        std::function<qint64(const QString &program)> Start; // process id, or <= 0 on failure
        std::function<bool(qint64 pid)> Alive;
    };
    static void SetTestHooks(Hooks hooks); // empty hooks return to the real system

signals:
    void Finished();
    void Timeout();
    void Error();

private:
    void Poll();

    qint64 m_pid = 0;
    qint64 m_startedMs = 0;
    QTimer m_timer;
};
