// Saved means saved, after a power cut too: the order in which a save, a registration and a
// ledger commit reach the disk, recorded with strace (system calls as the kernel sees them):
// written, synced, renamed (or the journal removed), folder synced. And the temporary files of
// a save cut short go at the next start.
#include "TestMain.h"

#include "mainwin/uMain.h"
#include "mainwin/uNewUser.h"
#include "platform/Messages.h"
#include "platform/SafeSave.h"
#include "store/TIntent.h"
#include "store/TSqlConnection.h"
#include "store/Tools.h"
#include "store/uUser.h"
#include "tests/mainwin/MainwinFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What each traced call did to a file or folder under root, in order, as short labels:
// "written x", "synced x", "renamed x", "removed x", "made x", "folder synced x". A save's
// temporary file is named as the file it becomes. Calls that failed are left out.
QStringList Labels(const QByteArray &trace, const QString &root)
{
    static const QRegularExpression call(
        QStringLiteral("^(?:\\[pid\\s+\\d+\\]\\s+|\\d+\\s+)?(\\w+)\\((.*)\\)\\s+=\\s+(-?\\d+)"));
    static const QRegularExpression fdPath(QStringLiteral("^\\w+<([^>]*)>"));
    static const QRegularExpression quoted(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    static const QRegularExpression temporary(QStringLiteral("\\.mojue-tmp-[A-Za-z0-9]{6}$"));
    const QString under = QDir::cleanPath(root) + QLatin1Char('/');
    auto name = [](QString path) {
        path.remove(temporary);
        return QFileInfo(path).fileName();
    };
    QStringList labels;
    for (const QByteArray &raw : trace.split('\n')) {
        const QRegularExpressionMatch m = call.match(QString::fromUtf8(raw));
        if (!m.hasMatch() || m.captured(3).toLongLong() < 0)
            continue;
        const QString fn = m.captured(1);
        const QString args = m.captured(2);
        QString path;
        QString label;
        if (fn == "write" || fn == "pwrite64" || fn == "fsync" || fn == "fdatasync") {
            path = fdPath.match(args).captured(1);
            if (fn.contains(QLatin1String("sync")))
                label = QFileInfo(path).isDir() ? QStringLiteral("folder synced ") : QStringLiteral("synced ");
            else
                label = QStringLiteral("written ");
        } else {
            QStringList strings;
            for (auto it = quoted.globalMatch(args); it.hasNext();)
                strings << it.next().captured(1);
            if (strings.isEmpty())
                continue;
            // renameat's and unlinkat's names are relative to their folder's descriptor.
            QStringList folders;
            for (auto it = QRegularExpression(QStringLiteral("\\w+<([^>]*)>, \"")).globalMatch(args); it.hasNext();)
                folders << it.next().captured(1);
            path = strings.last();
            if (!QDir::isAbsolutePath(path) && !folders.isEmpty())
                path = folders.last() + QLatin1Char('/') + path;
            if (fn.startsWith(QLatin1String("rename")))
                label = QStringLiteral("renamed ");
            else if (fn.startsWith(QLatin1String("unlink")))
                label = QStringLiteral("removed ");
            else if (fn.startsWith(QLatin1String("mkdir")))
                label = QStringLiteral("made ");
            else
                continue;
        }
        if (!QString(QDir::cleanPath(path) + QLatin1Char('/')).startsWith(under))
            continue;
        label += name(QDir::cleanPath(path));
        if (labels.isEmpty() || labels.last() != label)
            labels << label;
    }
    return labels;
}

// Runs body in a child process traced by strace from its first call on, and returns the labels
// of what it did under root. Empty, with *skip set, when strace cannot trace here.
QStringList Traced(const QString &root, const std::function<void()> &body, QString *skip)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty()) {
        *skip = QStringLiteral("strace is not installed");
        return {};
    }
    int go[2];
    if (::pipe(go) != 0) {
        *skip = QStringLiteral("no pipe");
        return {};
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(go[1]);
        ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
        char c = 0;
        if (::read(go[0], &c, 1) == 1)
            body();
        std::fflush(nullptr);
        ::_exit(0);
    }
    ::close(go[0]);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("trace"));
    QProcess tracer;
    tracer.start(strace,
                 {"-f", "-qq", "-y", "-s", "0", "-o", log, "-e",
                  "trace=write,pwrite64,fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat", "-p",
                  QString::number(child)});
    // The child waits until strace has attached to it.
    QElapsedTimer waited;
    waited.start();
    bool attached = false;
    while (!attached && waited.elapsed() < 10000 && tracer.state() != QProcess::NotRunning) {
        const QByteArray status = TestEnv::readFile(QStringLiteral("/proc/%1/status").arg(child));
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("TracerPid:\\s+(\\d+)")).match(QString::fromLatin1(status));
        attached = m.hasMatch() && m.captured(1).toInt() != 0;
        if (!attached)
            QThread::msleep(10);
    }
    if (attached) {
        const char c = 'g';
        if (::write(go[1], &c, 1) != 1)
            attached = false;
    }
    ::close(go[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    tracer.waitForFinished(10000);
    if (!attached) {
        *skip = QStringLiteral("strace could not attach: ") + QString::fromLocal8Bit(tracer.readAllStandardError());
        return {};
    }
    return Labels(TestEnv::readFile(log), root);
}

// Whether `labels` holds `wanted` in that order (others may come between).
bool InOrder(const QStringList &labels, const QStringList &wanted)
{
    qsizetype at = 0;
    for (const QString &label : labels) {
        if (at < wanted.size() && label == wanted.at(at))
            ++at;
    }
    return at == wanted.size();
}

// Set when a test could not trace: the executable then ends with SkippedExitCode, which CTest
// reports as a skip rather than a pass.
bool g_untraced = false;
constexpr int SkippedExitCode = 77;

// Where strace is installed on a CI machine, a trace that cannot be taken fails: the order of the
// writes would otherwise go unchecked there without anyone noticing.
bool TraceRequired()
{
    return !qEnvironmentVariableIsEmpty("CI") && !QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty();
}

} // namespace

#define SKIP_UNTRACED(why)                                                                                             \
    do {                                                                                                               \
        if (TraceRequired())                                                                                           \
            QFAIL(qPrintable(QStringLiteral("strace is installed but could not trace: ") + (why)));                   \
        g_untraced = true;                                                                                             \
        QSKIP(qPrintable(why));                                                                                        \
    } while (false)

class TestDurability : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A save of an INI file: the new bytes written and synced, renamed over the file, and the
    // folder synced after the rename.
    void aSave()
    {
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(config));
        const QString users = config + QStringLiteral("/users.ini");
        WriteIniString(users, QStringLiteral("User"), QStringLiteral("UserCount"), QStringLiteral("1"));
        QString skip;
        const QStringList labels = Traced(
            dir.path(),
            [&] {
                WriteIniString(users, QStringLiteral("login"), QStringLiteral("lastlogin"), QStringLiteral("Alpha"));
            },
            &skip);
        if (!skip.isEmpty())
            SKIP_UNTRACED(skip);
        qInfo("a save: %s", qPrintable(labels.join(QStringLiteral(", "))));
        QCOMPARE(labels,
                 (QStringList{"written users.ini", "synced users.ini", "renamed users.ini", "folder synced config"}));
    }

    // A registration through the new-user window: the user's files are made in a working folder,
    // each written, synced, renamed and the folder synced; the record of the registration is
    // saved; the working folder is renamed to the user's folder and its parent synced; only then
    // is users.ini saved the same way, naming the user; the record goes last.
    void aRegistration()
    {
        TestEnv::ProgramFolder folder;
        const QString T = folder.path();
        Fixture::MakeUsers(T, {{"Alpha"}});
        auto main = std::make_unique<TfrmMain>();
        auto *dlg = new TfrmNewUser(main.get());
        dlg->SetUserRecord(CurrentUser);
        dlg->show();
        dlg->txtNickName->setText(QStringLiteral("Gamma"));
        dlg->txtPassword->setText(QStringLiteral("abcd"));
        dlg->txtEmail->setText(QStringLiteral("g@h.i"));
        Msg::clearShown();
        QString skip;
        const QStringList labels = Traced(
            T, [&] { dlg->btnNewUserOK->click(); }, &skip);
        if (!skip.isEmpty())
            SKIP_UNTRACED(skip);
        qInfo("a registration: %s", qPrintable(labels.join(QStringLiteral(", "))));
        const QString all = labels.join(QStringLiteral(", "));
        qsizetype made = -1;
        for (qsizetype i = 0; i < labels.size() && made < 0; ++i)
            if (labels.at(i).startsWith(QLatin1String("made user2.mojue-new-")))
                made = i;
        QVERIFY2(made >= 0, qPrintable(all));
        const QString work = labels.at(made).mid(5);
        const qsizetype placed = labels.indexOf(QStringLiteral("renamed user2"));
        const qsizetype named = labels.indexOf(QStringLiteral("renamed users.ini"));
        QVERIFY2(placed > made && named > placed, qPrintable(all));
        // Each file of the new folder, synced into it before the folder takes the user's name.
        QStringList files;
        for (qsizetype i = made; i < placed; ++i)
            if (labels.at(i).startsWith(QLatin1String("renamed ")) && !labels.at(i).contains(QLatin1String(".mojue-")))
                files << labels.at(i).mid(8);
        QVERIFY2(files.contains(QStringLiteral("my.ini")), qPrintable(all));
        for (const QString &file : files) {
            const qsizetype renamed = labels.indexOf(QStringLiteral("renamed ") + file);
            QVERIFY2(InOrder(labels.mid(made), {"written " + file, "synced " + file, "renamed " + file}),
                     qPrintable(file));
            // The working folder no longer exists when the trace is read: its sync reads as a file's.
            const QString next = labels.value(renamed + 1);
            QVERIFY2(next == QStringLiteral("synced ") + work || next == QStringLiteral("folder synced ") + work,
                     qPrintable(file + QStringLiteral(": ") + next));
        }
        // The record is on the disk before the folder takes its name; the folder's entry before
        // users.ini names the user.
        QVERIFY2(InOrder(labels, {"renamed .mojue-intent-user-register.json", "renamed user2", "folder synced users",
                                  "written users.ini", "synced users.ini", "renamed users.ini",
                                  "folder synced config", "removed .mojue-intent-user-register.json"}),
                 qPrintable(all));
    }

    // A ledger commit in rollback-journal mode: the journal written and synced, the database
    // written and synced, the journal removed (the commit) and the folder synced after that.
    void aLedgerCommit()
    {
        QTemporaryDir dir;
        const QString user = dir.filePath(QStringLiteral("user1"));
        QVERIFY(QDir().mkpath(user));
        const QString db = user + QStringLiteral("/zi.vudeva");
        {
            TSqlConnection c;
            c.open(db);
            c.execute(QStringLiteral("create table shouzhi (id integer primary key autoincrement, note varchar(200))"));
            c.execute(QStringLiteral("insert into shouzhi (note) values ('一')"));
        }
        TSqlConnection c;
        c.open(db);
        QString skip;
        const QStringList labels = Traced(
            dir.path(),
            [&] { c.execute(QStringLiteral("insert into shouzhi (note) values (?)"), {QStringLiteral("二")}); }, &skip);
        if (!skip.isEmpty())
            SKIP_UNTRACED(skip);
        qInfo("a ledger commit: %s", qPrintable(labels.join(QStringLiteral(", "))));
        QVERIFY2(InOrder(labels,
                         {"written zi.vudeva-journal", "synced zi.vudeva-journal", "written zi.vudeva",
                          "synced zi.vudeva", "removed zi.vudeva-journal", "folder synced user1"}),
                 qPrintable(labels.join(", ")));
        QCOMPARE(labels.last(), QStringLiteral("folder synced user1"));
    }

    // The temporary files of saves cut short go at the next start, in the program folder, its
    // config/ and backup/, and every user folder; nothing else is touched.
    void temporariesOfSavesCutShortGoAtTheNextStart()
    {
        TestEnv::ProgramFolder folder;
        const QString T = folder.path();
        Fixture::MakeUsers(T, {{"Alpha"}});
        const QStringList orphans{"main.ini.mojue-tmp-AbC123", "config/users.ini.mojue-tmp-x1Y2z3",
                                  "backup/baklog.ini.mojue-tmp-000000", "users/user1/list.ini.mojue-tmp-Qwerty",
                                  "users/user1/.mojue-intent-import.json.mojue-tmp-zzzzzz"};
        const QStringList kept{"main.ini.mojue-tmp-toolong7", "config/notes.txt", "users/user1/list.ini.mojue-tmp-ab",
                               "users/user1/20240305_070809/my.ini.mojue-tmp-AbC123", "users/other/a.mojue-tmp-AbC123"};
        for (const QString &name : orphans + kept)
            Fixture::WriteBytes(T + name, "half");
        QVERIFY(QDir().mkpath(T + "users/user1/dir.mojue-tmp-AbC123"));
        TIntent::RecoverAll(T); // the next start
        for (const QString &name : orphans)
            QVERIFY2(!QFileInfo::exists(T + name), qPrintable(name));
        for (const QString &name : kept)
            QVERIFY2(QFileInfo::exists(T + name), qPrintable(name));
        QVERIFY(QFileInfo(T + "users/user1/dir.mojue-tmp-AbC123").isDir());
    }
};

int main(int argc, char *argv[])
{
    TestEnv::beforeApp();
    QApplication app(argc, argv);
    TestEnv::afterApp();
    TestDurability tc;
    QTEST_SET_MAIN_SOURCE_PATH
    const int failed = QTest::qExec(&tc, argc, argv);
    return failed == 0 && g_untraced ? SkippedExitCode : failed;
}
#include "tst_durability.moc"
