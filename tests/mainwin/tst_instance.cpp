// Single-instance guard, start counter, the program block's refusal of a second start, and a
// run of the real program.
#include "TestMain.h"

#include "MainwinFixture.h"
#include "mainwin/uMain.h"
#include "mainwin/uProgram.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/TSingleInstance.h"
#include "platform/TStartCounter.h"
#include "store/Tools.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QUuid>
#include <sys/stat.h>

using namespace Fixture;

namespace {

QString FreshKey()
{
    return QStringLiteral("mojue-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

// A fresh XDG_CONFIG_HOME for the start counter while it lives.
class TFreshConfig {
public:
    TFreshConfig() : m_old(qgetenv("XDG_CONFIG_HOME")) { qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit()); }
    ~TFreshConfig() { qputenv("XDG_CONFIG_HOME", m_old); }
    QString Path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

} // namespace

class TestInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Msg::clearShown(); }

    // Run as a separate process by killedHolderLeavesNoStaleLock: holds the guard until killed.
    void guardHelper()
    {
        if (qEnvironmentVariableIsEmpty("GUARD_HELPER_KEY"))
            QSKIP("only as a helper process");
        qputenv("XDG_RUNTIME_DIR", qgetenv("GUARD_HELPER_RUNTIME"));
        TSingleInstance guard(qEnvironmentVariable("GUARD_HELPER_KEY"));
        QVERIFY(guard.Acquire());
        QFile out;
        out.open(stdout, QIODevice::WriteOnly);
        out.write("holding\n");
        out.flush();
        QTest::qWait(60000);
    }

    void secondGuardAsksTheFirstToComeForward()
    {
        const QString key = FreshKey();
        TSingleInstance first(key);
        QVERIFY(first.Acquire());
        QCOMPARE(TSingleInstance::RuntimeFolder(), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        QSignalSpy activate(&first, &TSingleInstance::ActivateRequested);
        TSingleInstance second(key);
        QVERIFY(!second.Acquire());
        QVERIFY(second.NotifyRunning());
        QVERIFY(activate.wait(2000));
        QCOMPARE(activate.count(), 1);
        QVERIFY(first.LockPath().startsWith(TSingleInstance::RuntimeFolder() + "/"));
    }

    void otherTextOnTheSocketIsIgnored()
    {
        const QString key = FreshKey();
        TSingleInstance first(key);
        QVERIFY(first.Acquire());
        QSignalSpy activate(&first, &TSingleInstance::ActivateRequested);
        for (const QByteArray &text : {QByteArray("hello\n"), QByteArray(200, 'x'), TSingleInstance::Token().left(5)}) {
            QLocalSocket socket;
            socket.connectToServer(first.ServerPath());
            QVERIFY(socket.waitForConnected(2000));
            socket.write(text);
            socket.waitForBytesWritten(2000);
            QTest::qWait(100);
            socket.disconnectFromServer();
        }
        QTest::qWait(100);
        QCOMPARE(activate.count(), 0);
    }

    void killedHolderLeavesNoStaleLock()
    {
        const QString key = FreshKey();
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("GUARD_HELPER_KEY", key);
        env.insert("GUARD_HELPER_RUNTIME", qEnvironmentVariable("XDG_RUNTIME_DIR"));
        helper.setProcessEnvironment(env);
        helper.start(QCoreApplication::applicationFilePath(), {"guardHelper"});
        QVERIFY(helper.waitForStarted(5000));
        QByteArray said;
        QDeadlineTimer deadline(10000);
        while (!said.contains("holding") && helper.state() == QProcess::Running && !deadline.hasExpired()) {
            helper.waitForReadyRead(200);
            said += helper.readAllStandardOutput();
        }
        QVERIFY2(said.contains("holding"), said.constData());
        {
            TSingleInstance other(key);
            QVERIFY(!other.Acquire());
            QVERIFY(other.NotifyRunning());
        }
        helper.kill(); // SIGKILL: no clean-up in the holder
        QVERIFY(helper.waitForFinished(5000));
        TSingleInstance next(key);
        QVERIFY(next.Acquire());
        QSignalSpy activate(&next, &TSingleInstance::ActivateRequested);
        TSingleInstance after(key);
        QVERIFY(after.NotifyRunning());
        QVERIFY(activate.wait(2000));
    }

    void refusedStartShowsTheMessageAndCountsNothing()
    {
        TFreshConfig config;
        TestEnv::ProgramFolder folder;
        const QString key = FreshKey();
        TSingleInstance running(key);
        QVERIFY(running.Acquire());
        QSignalSpy activate(&running, &TSingleInstance::ActivateRequested);
        TSingleInstance second(key);
        QVERIFY(Program::RefusedAsSecondInstance(second));
        QCOMPARE(Msg::shownTexts(), QStringList{"好像已经有一个墨蕨账簿软件在运行了哦。"});
        QCOMPARE(Msg::shownMessages().first().icon, Msg::Information);
        QCOMPARE(Msg::shownMessages().first().caption, QStringLiteral("墨蕨账簿"));
        QVERIFY(activate.wait(2000));
        QVERIFY(!QFile::exists(StartCounter::FilePath()));

        TSingleInstance alone(FreshKey());
        QVERIFY(!Program::RefusedAsSecondInstance(alone));
        QVERIFY(alone.IsHolder());
    }

    // Run as a separate process by aSecondStartOnTheProgramFolderIsRefused: the start of the
    // program up to its clean-up (the guard, then the changes a crash cut short and the leftovers
    // of killed registrations), with its own runtime folder; prints what it showed and did.
    void startHelper()
    {
        if (qEnvironmentVariableIsEmpty("START_HELPER_RUNTIME"))
            QSKIP("only as a helper process");
        qputenv("XDG_RUNTIME_DIR", qgetenv("START_HELPER_RUNTIME"));
        TSingleInstance guard(qEnvironmentVariable("START_HELPER_KEY"));
        const bool refused = Program::RefusedAsSecondInstance(guard);
        if (!refused)
            Program::RecoverUnfinishedChanges();
        QFile out;
        out.open(stdout, QIODevice::WriteOnly);
        out.write((QStringList{refused ? "refused" : "started"} + Msg::shownTexts()).join('\n').toUtf8() + "\nend\n");
        out.flush();
    }

    // Two sessions (each its own runtime folder and key) on one program folder: the second start
    // is refused with a message that says so, before its clean-up could remove what the first is
    // working on (here a registration in progress); once the first has ended, a start goes ahead.
    void aSecondStartOnTheProgramFolderIsRefused()
    {
        TestEnv::ProgramFolder folder;
        const QString T = folder.path();
        MakeUsers(T, {{"Alpha"}}, "[login]\nskiplogin=1\nlastlogin=Alpha\n");
        TFreshConfig config;
        QTemporaryDir firstRuntime;
        QTemporaryDir secondRuntime;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MOJUE_APP_DIR", T);
        env.insert("MOJUE_INSTANCE_KEY", FreshKey());
        env.insert("XDG_RUNTIME_DIR", firstRuntime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(MOJUE_LAYOUT_DIR "/mojue"), {});
        QVERIFY(program.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(IniValueExists(T + "users/user1/my.ini", "shouzhi", "showbigcolor"), 15000);
        // The first program's registration in progress, as its clean-up at start removes it.
        const QString working = T + "users/user2.mojue-new-Ab12Cd";
        QVERIFY(QDir().mkpath(working));
        QVERIFY(QFile::copy(T + "config/db.ini", working + "/db.ini"));

        auto second = [&] {
            QProcess helper;
            QProcessEnvironment helperEnv = QProcessEnvironment::systemEnvironment();
            helperEnv.insert("MOJUE_APP_DIR", T);
            helperEnv.insert("START_HELPER_KEY", FreshKey());
            helperEnv.insert("START_HELPER_RUNTIME", secondRuntime.path());
            helper.setProcessEnvironment(helperEnv);
            helper.start(QCoreApplication::applicationFilePath(), {"startHelper"});
            [&] { QVERIFY(helper.waitForFinished(20000)); }();
            return QString::fromUtf8(helper.readAllStandardOutput());
        };
        const QString said = second();
        QVERIFY2(said.contains("\nrefused\n墨蕨账簿已经在使用这个程序文件夹"), qPrintable(said));
        QVERIFY2(said.contains(QDir::toNativeSeparators(T)), qPrintable(said));
        QVERIFY(QFile::exists(working + "/db.ini"));
        QCOMPARE(program.state(), QProcess::Running);

        program.kill(); // however the first ends, the folder is free again
        QVERIFY(program.waitForFinished(5000));
        const QString after = second();
        QVERIFY2(after.contains("\nstarted\nend\n"), qPrintable(after));
        QVERIFY(!QFile::exists(working));
    }

    // The program folder's lock file is opened as a regular file only, never through a link put
    // in its place nor as a pipe (which would hold the start): such a start is refused with a
    // message, and whatever the link points at stays as it was.
    void theFolderLockIsARegularFileOfItsOwn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a link to a file elsewhere") << "link";
        QTest::newRow("a dangling link") << "dangling";
        QTest::newRow("a pipe") << "pipe";
        QTest::newRow("a folder") << "folder";
    }
    void theFolderLockIsARegularFileOfItsOwn()
    {
        QFETCH(QString, kind);
        TestEnv::ProgramFolder folder;
        QTemporaryDir elsewhere;
        const QString lock = folder.path() + "mojue.lock";
        const QString target = elsewhere.filePath("target");
        if (kind == "link") {
            QFile t(target);
            QVERIFY(t.open(QIODevice::WriteOnly));
            t.write("kept");
            t.close();
            QVERIFY(QFile::link(target, lock));
        } else if (kind == "dangling") {
            QVERIFY(QFile::link(target, lock));
        } else if (kind == "pipe") {
            QCOMPARE(mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
        } else {
            QVERIFY(QDir().mkdir(lock));
        }
        TSingleInstance guard(FreshKey());
        QVERIFY(Program::RefusedAsSecondInstance(guard));
        QCOMPARE(Msg::shownTexts().size(), 1);
        QVERIFY2(Msg::shownTexts().first().startsWith("无法在程序文件夹中打开运行锁文件"),
                 qPrintable(Msg::shownTexts().first()));
        QVERIFY(!guard.IsHolder());
        if (kind == "link") {
            QFile t(target);
            QVERIFY(t.open(QIODevice::ReadOnly));
            QCOMPARE(t.readAll(), QByteArray("kept"));
        } else if (kind == "dangling") {
            QVERIFY(!QFileInfo::exists(target));
        }
        // The runtime folder's guard was let go with it: a start with the lock file mended goes ahead.
        QVERIFY(QFile::remove(lock) || QDir().rmdir(lock));
        TSingleInstance next(guard.Key());
        QVERIFY(!Program::RefusedAsSecondInstance(next));
    }

    // In one process too (two guards of different runtime keys): the program folder's lock is held
    // by the first while it lives.
    void theFolderLockIsHeldWhileTheGuardLives()
    {
        TestEnv::ProgramFolder folder;
        auto first = std::make_unique<TSingleInstance>(FreshKey());
        QVERIFY(!Program::RefusedAsSecondInstance(*first));
        QVERIFY(QFileInfo(folder.path() + "mojue.lock").isFile());
        TSingleInstance second(FreshKey());
        QVERIFY(Program::RefusedAsSecondInstance(second));
        QCOMPARE(Msg::shownTexts().size(), 1);
        QVERIFY2(Msg::shownTexts().first().startsWith("墨蕨账簿已经在使用这个程序文件夹"),
                 qPrintable(Msg::shownTexts().first()));
        first.reset();
        TSingleInstance third(FreshKey());
        QVERIFY(!Program::RefusedAsSecondInstance(third));
    }

    void startCounter()
    {
        TFreshConfig config;
        QCOMPARE(StartCounter::FilePath(), config.Path() + "/Quillstone/Quillstone.ini");
        QCOMPARE(StartCounter::Count(), 0);
        TestEnv::ProgramFolder folder;
        {
            TfrmMain main;
            QCOMPARE(main.StartCount(), 1);
        }
        const QString installed = ReadIniString(StartCounter::FilePath(), "count", "InstallTime", "");
        QVERIFY(IniFile::toFloat(installed).value_or(0) > 40000); // days since 1899-12-30
        {
            TfrmMain main;
            QCOMPARE(main.StartCount(), 2);
        }
        QCOMPARE(ReadIniInteger(StartCounter::FilePath(), "count", "Start Counter", 0), 2);
        QCOMPARE(ReadIniString(StartCounter::FilePath(), "count", "InstallTime", ""), installed);
    }

    void chineseQtTexts()
    {
        QVERIFY(Program::InstallChineseQtTexts(*QCoreApplication::instance()));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    }

    void realProgramSignsInAndOpensTheUser()
    {
        // The real executable on a program folder with skip sign-in: no window asks anything.
        TestEnv::ProgramFolder folder;
        const QString T = folder.path();
        MakeUsers(T, {{"Alpha"}}, "[login]\nskiplogin=1\nlastlogin=Alpha\n");
        QFile::remove(T + "users/user1/db.ini");
        TFreshConfig config;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MOJUE_APP_DIR", T);
        env.insert("MOJUE_INSTANCE_KEY", FreshKey());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(MOJUE_LAYOUT_DIR "/mojue"), {});
        QVERIFY(program.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(IniValueExists(T + "users/user1/my.ini", "shouzhi", "showbigcolor"), 15000);
        QCOMPARE(program.state(), QProcess::Running);
        program.kill();
        program.waitForFinished(5000);
        QCOMPARE(ReadIniString(T + "config/users.ini", "login", "lastlogin", ""), QStringLiteral("Alpha"));
        QVERIFY(QFile::exists(T + "users/user1/db.ini"));
        QCOMPARE(ReadIniInteger(StartCounter::FilePath(), "count", "Start Counter", 0), 1);
    }
};

MOJUE_TEST_MAIN(TestInstance)
#include "tst_instance.moc"
