/*
 * Drives the about and thanks windows through the main window's commands and checks what they
 * show, plus the texts the about window builds from system facts. A command test makes a temporary
 * program folder first, then the main window, attaches the command windows and hands RunCommand a
 * step that acts as the user while the modal window is up. The messages shown, the links opened,
 * the injected system facts and the modal runner are state outside the test object, so init and
 * cleanup reset them around each test.
 */
#include "TestMain.h"

#include "admin/uAbout.h"
#include "admin/uThanks.h"
#include "mainwin/uMain.h"
#include "mainwin/uProgram.h"
#include "platform/GbkCodec.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/Shell.h"
#include "platform/SystemInfo.h"
#include "store/Tools.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <memory>

// The about and thanks windows, opened by their commands of the main window.
class TestAbout : public QObject {
    Q_OBJECT

    // Runs the next modal window with step, which gets the real window; returns the names of
    // the windows run.
    template <typename Step>
    static QStringList RunCommand(TfrmMain &main, const char *action, Step step)
    {
        // Forgets earlier runs, so the names returned belong to this command alone.
        Modal::ClearRunDialogs();
        // The step has to finish with the window itself, by a click or reject(); the result it
        // leaves on the dialog is handed back as the result of the modal run.
        Modal::SetTestRunner([&](QDialog &d) {
            step(d);
            return d.result();
        });
        main.Action(QString::fromLatin1(action))->trigger();
        // The runner refers to step, which lives only as long as this call, so it is taken out
        // before returning.
        Modal::SetTestRunner({});
        return Modal::RunDialogs();
    }

    static TSystemInfo Info(int mhz, int count, qint64 memory)
    {
        // Memory is given in bytes. Name and version stay separate fields; the about window joins
        // them, as in "Debian GNU/Linux 12".
        TSystemInfo info;
        info.OSName = QStringLiteral("Debian GNU/Linux");
        info.OSVersion = QStringLiteral("12");
        info.CpuType = QStringLiteral("Example CPU @ 2.40GHz");
        info.CpuMHz = mhz;
        info.CpuCount = count;
        info.TotalMemory = memory;
        return info;
    }

private slots:
    void init()
    {
        Msg::clearShown();
        Shell::clearOpened();
    }
    void cleanup()
    {
        // Runs after a failed test too, so facts injected by a test that stopped half way do not
        // reach realSystemFactsAreFilled, which needs the real ones.
        SystemInfo::SetTestInfo(std::nullopt);
        Modal::SetTestRunner({});
    }

    void commandsAreEnabledOnceAttached()
    {
        TestEnv::ProgramFolder folder;
        TfrmMain main;
        // Both actions exist as soon as the main window does, but stay disabled until
        // AttachCommandWindows gives them something to open.
        QVERIFY(!main.Action("actFuncAbout")->isEnabled());
        QVERIFY(!main.Action("actFuncThanks")->isEnabled());
        Program::AttachCommandWindows(&main);
        QVERIFY(main.Action("actFuncAbout")->isEnabled());
        QVERIFY(main.Action("actFuncThanks")->isEnabled());
    }

    void startupWindowsComeWithTheCommands()
    {
        TestEnv::ProgramFolder folder;
        // The caller owns the window returned; the smart pointer deletes it even when a check
        // below leaves the test early.
        std::unique_ptr<TfrmMain> main(Program::CreateStartupWindows());
        for (const char *name : {"actFuncAbout", "actFuncThanks", "actFuncCalc"})
            QVERIFY2(main->Action(name)->isEnabled(), name);
    }

    void aboutShowsVersionSystemAndLogo()
    {
        TestEnv::ProgramFolder folder;
        TfrmMain main;
        Program::AttachCommandWindows(&main);
        // 1048576 * 1024 bytes divided by 1024 gives the 1,048,576 K expected below.
        SystemInfo::SetTestInfo(Info(2400, 2, qint64(1048576) * 1024));
        // A failing check inside the step leaves only the lambda, and a window that never opens
        // runs no step at all. The flag is set on the step's last line, so it shows that all of it
        // ran.
        bool checked = false;
        const QStringList run = RunCommand(main, "actFuncAbout", [&](QDialog &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("墨蕨账簿-关于"));
            auto *page = d.findChild<QTabWidget *>("pageAbout");
            QVERIFY(page);
            QCOMPARE(page->count(), 2);
            QCOMPARE(page->tabText(0), QStringLiteral("版本"));
            QCOMPARE(page->tabText(1), QStringLiteral("联系方式"));
            QCOMPARE(d.findChild<QLabel *>("lblVersion")->text(),
                     QStringLiteral("墨蕨账簿版本：") + Program::Version());
            QCOMPARE(d.findChild<QLabel *>("lblOS")->text(), QStringLiteral("操作系统：Debian GNU/Linux 12"));
            QCOMPARE(d.findChild<QLabel *>("lblCpuType")->text(), QStringLiteral("CPU型号：Example CPU @ 2.40GHz"));
            // The label shows frequency and processor count side by side, 2400*2; they are not
            // multiplied.
            QCOMPARE(d.findChild<QLabel *>("lblCPUHz")->text(), QStringLiteral("CPU主频：2400*2"));
            QCOMPARE(d.findChild<QLabel *>("lblMem")->text(), QStringLiteral("物理内存：1,048,576 K"));
            QLabel *logo = d.findChild<QLabel *>("imgLogo");
            QVERIFY(!logo->pixmap().isNull());
            QCOMPARE(logo->size(), logo->pixmap().size()); // sized to its picture
            TestEnv::Shot(&d, "about");
            d.findChild<QPushButton *>("btnClose")->click();
            checked = true;
        });
        QVERIFY(checked);
        QCOMPARE(run, QStringList{QStringLiteral("frmAbout")});
        QVERIFY(Msg::shownTexts().isEmpty());
        QVERIFY(!main.findChild<TfrmAbout *>()); // freed after closing
    }

    void systemFactsFormat_data()
    {
        // The last two columns hold the whole label texts, prefix included.
        QTest::addColumn<int>("mhz");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("memory");
        QTest::addColumn<QString>("hz");
        QTest::addColumn<QString>("mem");
        QTest::newRow("one processor, small memory") << 3000 << 1 << qint64(512 * 1024) << "CPU主频：3000*1"
                                                     << "物理内存：512 K";
        // 1048575 is one byte short of 1024 K, so whole division gives 1,023 and nothing is
        // rounded up.
        QTest::newRow("bytes below a whole K are dropped") << 1800 << 8 << qint64(1048575) << "CPU主频：1800*8"
                                                           << "物理内存：1,023 K";
        // 34359738368 / 1024 = 33,554,432. The byte count does not fit in 32 bits, so this row
        // needs the 64-bit memory field.
        QTest::newRow("large memory") << 3600 << 16 << qint64(34359738368) << "CPU主频：3600*16"
                                      << "物理内存：33,554,432 K";
        // A frequency of 0 is shown as it is, not left out or replaced by a word.
        QTest::newRow("unknown frequency") << 0 << 4 << qint64(1024) << "CPU主频：0*4"
                                           << "物理内存：1 K";
    }

    void systemFactsFormat()
    {
        QFETCH(int, mhz);
        QFETCH(int, count);
        QFETCH(qint64, memory);
        // The window is filled without being shown and without a main window; FillSystemInfo needs
        // nothing but the facts passed in.
        TfrmAbout about;
        about.FillSystemInfo(Info(mhz, count, memory));
        // QTEST looks up the expected value by column name, so the name has to match the one added
        // in the data function.
        QTEST(about.lblCPUHz->text(), "hz");
        QTEST(about.lblMem->text(), "mem");
    }

    void realSystemFactsAreFilled()
    {
        // No facts are injected here, so this reads the machine the test runs on. That is why the
        // checks are only lower bounds, and the frequency is not checked.
        const TSystemInfo info = SystemInfo::Read();
        QVERIFY(!info.OSName.isEmpty());
        QVERIFY(info.CpuCount >= 1);
        QVERIFY(info.TotalMemory > 0);
    }

    void unreadableFileShowsErrorAndNoWindow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("remove"); // otherwise the file is replaced by garbage
        QTest::newRow("logo missing") << "actFuncAbout"
                                      << "pic/applogo.ico" << true;
        QTest::newRow("logo not a picture") << "actFuncAbout"
                                            << "pic/applogo.ico" << false;
        QTest::newRow("thanks missing") << "actFuncThanks"
                                        << "thanks.txt" << true;
    }

    void unreadableFileShowsErrorAndNoWindow()
    {
        QFETCH(QString, action);
        QFETCH(QString, file);
        QFETCH(bool, remove);
        TestEnv::ProgramFolder folder;
        if (remove)
            QVERIFY(QFile::remove(folder.file(file)));
        else
            QVERIFY(TestEnv::writeFile(folder.file(file), "not an icon at all"));
        TfrmMain main;
        Program::AttachCommandWindows(&main);
        // If a window did open, the step would close it again, so the failure shows as a non-empty
        // run instead of a test that hangs.
        const QStringList run = RunCommand(main, qPrintable(action), [](QDialog &d) { d.reject(); });
        QVERIFY(run.isEmpty());
        const QList<Msg::Shown> shown = Msg::shownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].caption, QStringLiteral("墨蕨账簿"));
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("无法打开文件")), qPrintable(shown[0].text));
        // Only the last part of the path is compared, "applogo.ico" for "pic/applogo.ico", so the
        // way the message writes the folder does not matter.
        QVERIFY(shown[0].text.contains(file.section('/', -1)));
        // A window whose creation failed half way must not stay behind as a child of the main
        // window.
        QVERIFY(!main.findChild<QDialog *>("frmAbout"));
        QVERIFY(!main.findChild<QDialog *>("frmThanks"));
        QVERIFY(main.Action(qPrintable(action))->isEnabled()); // the command works again later
    }

    void contactLinksOpenWithTheDesktop_data()
    {
        QTest::addColumn<bool>("set");
        QTest::newRow("set in main.ini") << true;
        QTest::newRow("not set: no links") << false;
    }

    void contactLinksOpenWithTheDesktop()
    {
        QFETCH(bool, set);
        TestEnv::ProgramFolder folder;
        // The addresses come from main.ini of the program folder, so they are written before the
        // window below is built with them.
        if (set) {
            const QString ini = folder.file("main.ini");
            WriteIniString(ini, "Vendor", "SiteUrl", "https://www.mojue.example.org/");
            WriteIniString(ini, "Vendor", "Email", "support@mojue.example.org");
            WriteIniString(ini, "Vendor", "WeiboUrl", "https://weibo.com/mojue");
            QCOMPARE(TfrmAbout::MailUrl(), QStringLiteral("mailto:support@mojue.example.org"));
        }
        TfrmAbout about;
        const struct {
            const char *label;
            QString url;
        } links[] = {
            {"lblWebSite", TfrmAbout::WebSiteUrl()},
            {"lblEmail", TfrmAbout::MailUrl()},
            {"lblWeibo", TfrmAbout::WeiboUrl()},
        };
        QList<QUrl> expected;
        for (const auto &l : links) {
            // Searching under tabContact also proves that the label sits on the contact tab.
            auto *label = about.tabContact->findChild<QLabel *>(QString::fromLatin1(l.label));
            QVERIFY2(label, l.label);
            QCOMPARE(l.url.isEmpty(), !set);
            if (!set) {
                QVERIFY(label->text().isEmpty());
                continue;
            }
            QVERIFY(label->text().contains(l.url));
            // Emits the signal a click on the link would give, which saves finding the link's
            // place inside the label.
            emit label->linkActivated(l.url);
            expected << QUrl(l.url);
        }
        // The order counts too. With nothing set the expected list is empty, so this also shows
        // that no link was opened.
        QCOMPARE(Shell::openedUrls(), expected);
        QVERIFY(Msg::shownTexts().isEmpty());
        QVERIFY(about.tabContact->findChild<QLabel *>("lblDedication")
                    ->text()
                    .contains(QStringLiteral("仅以此软件献给关心和包容我的家人和朋友们。\n\n也纪念自己的青春岁月！")));
    }

    void thanksShowsTheFile_data()
    {
        QTest::addColumn<QString>("text");
        // The file has CR LF line breaks, while the text box gives its text back with LF alone;
        // the expected text is converted below for that reason.
        QTest::newRow("chinese lines") << QStringLiteral("感谢各位朋友。\r\n第二行：测试用户");
        QTest::newRow("empty file") << QString();
    }

    void thanksShowsTheFile()
    {
        QFETCH(QString, text);
        TestEnv::ProgramFolder folder;
        QVERIFY(TestEnv::writeFile(folder.file("thanks.txt"), GbkCodec::encode(text)));
        TfrmMain main;
        Program::AttachCommandWindows(&main);
        bool checked = false;
        const QStringList run = RunCommand(main, "actFuncThanks", [&](QDialog &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("致谢"));
            auto *memo = d.findChild<QPlainTextEdit *>("memoThanks");
            QVERIFY(memo);
            QVERIFY(memo->isReadOnly());
            QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            // replace() changes the string in place, so it works on a copy and leaves the row's
            // text alone.
            QString expected = text;
            QCOMPARE(memo->toPlainText(), expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            QVERIFY(d.findChild<QLabel *>("lblEmail")->text().contains(TfrmAbout::MailUrl()));
            TestEnv::Shot(&d, "thanks");
            d.findChild<QPushButton *>("btnClostThanks")->click();
            checked = true;
        });
        QVERIFY(checked);
        QCOMPARE(run, QStringList{QStringLiteral("frmThanks")});
        QVERIFY(Msg::shownTexts().isEmpty());
        QVERIFY(!main.findChild<TfrmThanks *>());
    }

    void installedThanksFileIsReadAsGbk()
    {
        // Uses the thanks.txt the program folder comes with, not one written by the test.
        TestEnv::ProgramFolder folder;
        TfrmThanks thanks;
        // Called directly because the window is never shown here.
        thanks.FormShow();
        QVERIFY(thanks.memoThanks->toPlainText().contains(QStringLiteral("致谢")));
    }
};

MOJUE_TEST_MAIN(TestAbout)
#include "tst_about.moc"
