#pragma once
// Single-instance guard of the program: a lock file and a local socket, both in the user's own
// runtime folder (mode 0700), so other accounts can neither take the lock nor talk to the socket.
//
//   first start:  Acquire() takes the lock and listens on the socket; a later start that sends
//                 the fixed token makes this instance emit ActivateRequested();
//   second start: Acquire() fails; NotifyRunning() sends the token to the first instance.
//
// Anything on the socket other than the token is ignored. A lock left behind by a process that
// died is taken over (QLockFile recognises a dead owner), and so is its socket.
//
// Where a program folder is given, the guard also holds a lock on the file mojue.lock in it for
// the program's life (flock: the system lets go of it when the process ends, however it ends), so
// one program at a time runs on a program folder, whichever session or runtime folder starts it:
// a second start on the folder is refused before it touches anything in it. The lock file is
// opened without following a link and only as a regular file, and is never inherited by a program
// this one starts.
// The key names both files; it is an ASCII name fixed for the program and can be overridden with
// the environment variable MOJUE_INSTANCE_KEY (tests isolate themselves with it).
#include <QObject>
#include <QString>
#include <memory>

class QLockFile;
class QLocalServer;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(const QString &key = QString(), QObject *parent = nullptr);
    ~TSingleInstance() override;

    // The program folder whose lock the guard holds too (set before Acquire).
    void SetProgramFolder(const QString &folder) { m_programFolder = folder; }
    QString FolderLockPath() const;
    // True when this process now holds the guard (and listens for activation requests).
    bool Acquire();
    // Why Acquire failed: another instance of this session runs, or another program (of any
    // session) runs on the program folder, or the folder's lock file cannot be opened as one.
    enum class Refusal { None, RunningHere, FolderInUse, FolderLockFailed };
    Refusal LastRefusal() const { return m_refusal; }
    bool IsHolder() const { return m_holder; }
    // Sends the activation token to the holder; false when none answers.
    bool NotifyRunning(int timeoutMs = 2000) const;

    QString Key() const { return m_key; }
    QString LockPath() const;
    QString ServerPath() const;

    // The program's fixed key and token.
    static QString DefaultKey();
    static QByteArray Token();
    // The per-user runtime folder, created with mode 0700 when missing.
    static QString RuntimeFolder();

Q_SIGNALS:
    void ActivateRequested();

private:
    void OnNewConnection();

    bool LockProgramFolder();

    QString m_key;
    QString m_programFolder;
    int m_folderLock = -1; // descriptor of the program folder's lock file while held
    Refusal m_refusal = Refusal::None;
    bool m_holder = false;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
