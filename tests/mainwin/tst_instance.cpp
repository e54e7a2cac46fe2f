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
