/*
 * Checks which calculator the command picks and how the command behaves while it runs, fails to
 * start or times out. Each test fills a temporary folder with small script files, makes it the
 * whole PATH, then creates the main window and triggers the command. The launcher's two hooks read
 * m_pid and m_alive and log into m_started, so a test plays the life of a calculator by changing
 * these fields.
 */
#include "TestMain.h"

#include "mainwin/uMain.h"
#include "platform/Messages.h"
#include "platform/TLauncher.h"

#include <QAction>
#include <QDir>
#include <QFile>

// The calculator command: starts the first calculator found on PATH and stays disabled while
// it runs. Nothing is really started: the launcher's start and watch are replaced.
class TestCalculator : public QObject {
    Q_OBJECT

    QByteArray m_oldPath;
    // Full paths the launcher asked to start, oldest first.
    QStringList m_started;
    // The watch hook's answer; setting it to false plays the user closing the calculator.
    bool m_alive = true;
    // The process id the start hook returns; 0 stands for a failed start.
    qint64 m_pid = 4242;

    // A PATH of one folder holding the named programs (files only; none is run).
    static void FakePrograms(QTemporaryDir &dir, const QStringList &names, const QStringList &notExecutable = {})
    {
        // Both lists become files; those in notExecutable differ only in lacking the execute
        // permission.
        for (const QString &name : names + notExecutable) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\nexit 0\n");
            f.close();
            if (!notExecutable.contains(name))
                QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
        }
        // PATH is replaced, not extended, so a calculator installed on the machine cannot be
        // found.
        qputenv("PATH", QFile::encodeName(dir.path()));
    }

private slots:
    void init()
    {
        m_oldPath = qgetenv("PATH");
        m_started.clear();
        m_alive = true;
        m_pid = 4242;
        Msg::clearShown();
        // The hooks capture this object, so cleanup takes them out again.
        TLauncher::SetTestHooks({[this](const QString &program) {
                                     m_started << program;
                                     return m_pid;
                                 },
                                 [this](qint64) { return m_alive; }});
    }

    void cleanup()
    {
        // The environment belongs to the whole process; without this the next test would search a
        // deleted folder.
        qputenv("PATH", m_oldPath);
        TLauncher::SetTestHooks({});
    }

    void firstCalculatorFoundOnPath_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("notExecutable");
        QTest::addColumn<QString>("expected");
        // The preferred program is listed last and still wins, so the choice does not follow the
        // order in which the files were made.
        QTest::newRow("all four") << QStringList{"xcalc", "galculator", "kcalc", "gnome-calculator"} << QStringList{}
                                  << "gnome-calculator";
        QTest::newRow("kcalc before xcalc") << QStringList{"xcalc", "kcalc"} << QStringList{} << "kcalc";
        QTest::newRow("mate-calc before galculator")
            << QStringList{"galculator", "xcalc", "mate-calc"} << QStringList{} << "mate-calc";
        QTest::newRow("only xcalc") << QStringList{"xcalc"} << QStringList{} << "xcalc";
        // gnome-calculator would come first, but without execute permission the search goes on to
        // galculator.
        QTest::newRow("a file that cannot run is passed over")
            << QStringList{"galculator"} << QStringList{"gnome-calculator"} << "galculator";
    }

    void firstCalculatorFoundOnPath()
    {
        QFETCH(QStringList, installed);
        QFETCH(QStringList, notExecutable);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        FakePrograms(dir, installed, notExecutable);
        TestEnv::ProgramFolder folder;
        TfrmMain main;
        // Unlike the about command, this one works without AttachCommandWindows.
        main.Action("actFuncCalc")->trigger();
        QCOMPARE(m_started, QStringList{dir.filePath(expected)});
        QVERIFY(Msg::shownTexts().isEmpty());
    }

    void disabledWhileTheCalculatorRuns()
    {
        QTemporaryDir dir;
        FakePrograms(dir, {"xcalc"});
        TestEnv::ProgramFolder folder;
        TfrmMain main;
        // A short interval, so the 50 ms wait below spans several looks at the watch hook.
        main.launcherCalc->PollInterval = 10;
        QAction *calc = main.Action("actFuncCalc");
        QCOMPARE(calc->text(), QStringLiteral("计算器"));
        QVERIFY(calc->isEnabled());
        calc->trigger();
        QVERIFY(!calc->isEnabled());
        calc->trigger(); // a disabled command starts no second calculator
        QTest::qWait(50);
        QVERIFY(!calc->isEnabled());
        QCOMPARE(m_started.size(), 1);
        m_alive = false; // the calculator is closed
        // The command comes back only when the launcher next looks, so the test waits for it
        // instead of checking at once.
        QTRY_VERIFY(calc->isEnabled());
        calc->trigger();
        QCOMPARE(m_started.size(), 2);
        QVERIFY(Msg::shownTexts().isEmpty());
    }

    void failuresShowMessageAndStayDisabled_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("startFails");
        // With nothing installed the start hook is never reached, so startFails has no part in
        // this row.
        QTest::newRow("no calculator on PATH") << false << false;
        QTest::newRow("calculator cannot start") << true << true;
    }

    void failuresShowMessageAndStayDisabled()
    {
        QFETCH(bool, installed);
        QFETCH(bool, startFails);
        QTemporaryDir dir;
        FakePrograms(dir, installed ? QStringList{"kcalc"} : QStringList{});
        if (startFails)
            m_pid = 0;
        TestEnv::ProgramFolder folder;
        TfrmMain main;
        main.launcherCalc->PollInterval = 10;
        main.Action("actFuncCalc")->trigger();
        // A program that was found is tried once even though it fails; with none found nothing is
        // tried.
        QCOMPARE(m_started.size(), installed ? 1 : 0);
        const QList<Msg::Shown> shown = Msg::shownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, Msg::Information);
        QCOMPARE(shown[0].caption, QStringLiteral("墨蕨账簿"));
        QCOMPARE(shown[0].text, QStringLiteral("在调用windows自带计算器程序时发生错误。"));
        // Leaves time for several polls, to show that the command does not come back later either.
        QTest::qWait(50);
        QVERIFY(!main.Action("actFuncCalc")->isEnabled());
    }

    void timeoutShowsMessageAndStaysDisabled()
    {
        QTemporaryDir dir;
        FakePrograms(dir, {"xcalc"});
        TestEnv::ProgramFolder folder;
        TfrmMain main;
        QCOMPARE(main.launcherCalc->TimeOut, -1); // the program never times out
        // Both values are set before the trigger, so this run already uses them.
        main.launcherCalc->PollInterval = 10;
        main.launcherCalc->TimeOut = 20;
        main.Action("actFuncCalc")->trigger();
        QTRY_COMPARE(Msg::shownTexts(), QStringList{QStringLiteral("在调用windows自带计算器程序时发生超时错误。")});
        QVERIFY(Msg::shownMessages().first().onTop);
        // After a timeout even the end of the calculator does not enable the command again, unlike
        // in disabledWhileTheCalculatorRuns.
        m_alive = false;
        QTest::qWait(50);
        QVERIFY(!main.Action("actFuncCalc")->isEnabled());
    }
};

MOJUE_TEST_MAIN(TestCalculator)
#include "tst_calculator.moc"
