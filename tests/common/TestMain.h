#pragma once
// Shared start of every test executable: offscreen platform, fixed C locale, message and
// file-dialog responders and the shell recorder installed, and a fresh program folder for each test made from the
// laid-out program folder of the build (config/, pic/, thanks.txt, plugin/).
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <functional>
#include <memory>

class TRowSet;

namespace TestEnv {

// Called before the QApplication is made.
void beforeApp();
// Called once the QApplication exists.
void afterApp();

// A fresh program folder copied from the build's layout; MOJUE_APP_DIR points at it while it lives.
class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    QString path() const; // ends with "/"
    QString file(const QString &relative) const { return path() + relative; }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldEnv;
};

// A copy of tests/data/<name> in a temporary folder; returns its path.
QString copyFixture(const QString &name, QTemporaryDir &into);

// A file's bytes ("" when it cannot be read), and writing a file whole (false when it cannot).
QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &bytes);

// Runs body in a forked child process and returns how the child ended: its exit code
// (body's result, 0..255) when it returned, 1000 + the signal number when a signal ended it.
// The child never returns into the test: it ends with _exit. An exception out of body is 250.
int runInChild(const std::function<int()> &body);

// Runs body(folder) in a child process as an unprivileged user, so that file permissions bind
// even when the suite runs as root: as root the child drops to the user "nobody" and folder is
// a fresh temporary folder owned by that user; otherwise the child keeps the user and folder is
// a fresh temporary folder. Returns as runInChild; -1 when no unprivileged user exists.
int runUnprivileged(const std::function<int(const QString &folder)> &body);

// Runs body in a child process in which `folder` lies on a small file system of its own (a
// tmpfs mounted over it in a mount namespace of the child's own), holding a copy of what the
// folder holds and `room` bytes more: a write that needs more fails with ENOSPC, as on a full
// disk. When body returns, what the folder then holds is brought back into the real folder
// (files unchanged keep their place), so that the test sees what the program left. Returns as
// runInChild; -1 when no file system can be mounted here (neither as root nor in a user
// namespace).
int runOnSmallDisk(const QString &folder, qint64 room, const std::function<int()> &body);

// For the body of runInChild: the process kills itself (SIGKILL) at the n-th named step point
// it reaches (platform/StepPoint.h), so that a loop over n interrupts every step once. With a
// prefix, only the points whose names start with it are counted: "save " for the steps of the
// file saves alone (SafeSave::replace).
void killAtStepPoint(int n, const char *prefix = "");

// The rows of a result, one line a row: its cells as text joined by "|".
QStringList rowLines(const TRowSet &rows);

// The SHA-256 of a file's bytes in hexadecimal ("" when it cannot be read).
QByteArray fileHash(const QString &path);

// With MOJUE_SCREENSHOT_DIR set, saves the widget there as <name>.png; otherwise nothing.
void Shot(QWidget *widget, const char *name);
// As Shot, but on a real display (xcb) the whole screen is saved with `import -window root`, so
// the window manager's frames and every window on top show too; elsewhere the widget is grabbed.
void ScreenShot(QWidget *widget, const char *name);

} // namespace TestEnv

#define MOJUE_TEST_MAIN(TestObject)                                                                                    \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        TestEnv::beforeApp();                                                                                          \
        QApplication app(argc, argv);                                                                                  \
        TestEnv::afterApp();                                                                                           \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
