// The feedback window: the question asked when offline, the form's address from the vendor
// settings, the tip hidden once a page has loaded, the real embedded browser showing a form page
// served on 127.0.0.1, and a message in the window (never the end of the program) where the
// browser cannot start: as root with its sandbox on, without its engine or without its module.
// The engine's libraries are mapped into the process only once a browser is asked for.
#include "TestMain.h"

#include "NetFixture.h"
#include "admin/uFeedback.h"
#include "mainwin/uMain.h"
#include "mainwin/uProgram.h"
#include "platform/Modal.h"
#include "platform/TWebBrowser.h"
#include "store/uMainClass.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QOpenGLContext>
#include <QPushButton>
#include <QStackedWidget>

#include <unistd.h>

using namespace NetFixture;

namespace {

// Records the addresses it is asked to load; loads nothing.
class TRecordingBrowser : public TWebBrowser {
public:
    explicit TRecordingBrowser(QWidget *parent) : TWebBrowser(parent) { ++Made; }
    bool navigate(const QUrl &url) override
    {
        Asked.append(url);
        return true;
    }
    QUrl url() const override { return Asked.isEmpty() ? QUrl() : Asked.last(); }
    static inline QList<QUrl> Asked;
    static inline int Made = 0;
};

const QString kForm = QStringLiteral("http://127.0.0.1:1/mojue/viewform?key=dGhpc2lzYWtleTEyMzQ1Njc");

// The files mapped into this process whose names contain one of the parts.
QStringList MappedFiles(const QStringList &parts)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(/proc/self/maps cannot be read)")};
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash));
        const QString name = QFileInfo(path).fileName();
        for (const QString &part : parts) {
            if (name.contains(part) && !found.contains(path))
                found << path;
        }
    }
    return found;
}

// Qt WebEngine and what only it pulls in.
const QStringList kEngineLibraries{"libQt6WebEngine",  "libQt6Qml",         "libQt6Quick",
                                   "libQt6WebChannel", "libQt6Positioning", "libmojue_web"};

const QString kOfflineQuestion = QStringLiteral("反馈功能需要连接到互联网，目前电脑好像没有连接到互联网，\r\n"
                                                "点击\"是\"继续显示墨蕨账簿反馈表，\r\n点击\"否\"退出。");

} // namespace

class TestFeedback : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv::ProgramFolder> m_folder;
    std::unique_ptr<TfrmMain> m_main;

    void MakeMain(const QString &site, bool online)
    {
        m_folder = std::make_unique<TestEnv::ProgramFolder>();
        if (!site.isEmpty())
            SetSite(m_folder->path(), site);
        InternetState::SetTestState(online);
        m_main = std::make_unique<TfrmMain>();
        Program::AttachCommandWindows(m_main.get());
        QCOMPARE(AppMain->Online, online);
    }

    // Runs the command; inside() gets the window while it is up and closes it.
    // The window shows why the form cannot be shown here, then the form's address, and loads nothing.
    static void ShowsWhyWithTheAddress(TfrmFeedback &w, const QString &why)
    {
        QCOMPARE(w.panWeb->currentWidget(), w.lblNoBrowser);
        QVERIFY(w.lblNoBrowser->isVisible());
        QCOMPARE(w.lblNoBrowser->text(), why + kForm);
        QVERIFY(!w.lblFeedbackTip->isVisible()); // nothing is loading
        QVERIFY(!w.webFeedback);
    }

    QStringList RunFeedback(const std::function<void(TfrmFeedback &)> &inside)
    {
        Modal::ClearRunDialogs();
        Modal::SetTestRunner([&](QDialog &d) {
            auto *w = qobject_cast<TfrmFeedback *>(&d);
            if (w)
                inside(*w);
            return int(QDialog::Rejected);
        });
        const bool ran = m_main->RunAction(QStringLiteral("actFuncFeedback"));
        Modal::SetTestRunner({});
        [&] { QVERIFY(ran); }();
        return Modal::RunDialogs();
    }

    void UseForm() { WriteIniString(m_folder->file("main.ini"), "Vendor", "FeedbackKey", "dGhpc2lzYWtleTEyMzQ1Njc"); }

    // In a child process with the real browser and the real checks: the feedback command with the
    // form set. 0 when the window came up showing no browser and a message that starts with
    // `start` and names the form; the engine ending the program ends the child instead.
    int FeedbackInChild(const QString &start)
    {
        return TestEnv::runInChild([&]() -> int {
            TWebBrowser::SetTestFactory({});
            MakeMain(QStringLiteral("http://127.0.0.1:1/mojue/"), true);
            UseForm();
            bool shown = false;
            QString text;
            bool browser = true;
            RunFeedback([&](TfrmFeedback &w) {
                shown = true;
                browser = w.webFeedback || w.findChild<TWebBrowser *>();
                if (w.panWeb->currentWidget() == w.lblNoBrowser)
                    text = w.lblNoBrowser->text();
            });
            if (!shown)
                return 2;
            if (browser)
                return 3;
            if (!text.startsWith(start) || !text.endsWith(kForm))
                return 4;
            return 0;
        });
    }

private Q_SLOTS:
    void init()
    {
        ResetNetState();
        TRecordingBrowser::Asked.clear();
        TRecordingBrowser::Made = 0;
        TWebBrowser::SetTestFactory([](QWidget *parent) { return new TRecordingBrowser(parent); });
    }
    void cleanup()
    {
        m_main.reset();
        m_folder.reset();
        TWebBrowser::SetTestFactory({});
        TWebBrowser::SetTestAvailability(std::nullopt);
        TWebBrowser::SetTestModulePath(QString());
        ResetNetState();
    }

    // First of all, before anything of the browser's engine runs in this process: as root, with
    // the sandbox left on (the rest of the suite turns it off), the engine would end the program.
    void asRootTheWindowSaysWhyInsteadOfEndingTheProgram()
    {
        if (::geteuid() != 0 && ::getuid() != 0)
            QSKIP("needs root: the unprivileged case runs below with the check's answer given");
        const QByteArray sandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        const int code = FeedbackInChild(QStringLiteral("墨蕨账簿正以系统管理员（root）身份运行"));
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox);
        if (!flags.isEmpty())
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
        QCOMPARE(code, 0);
    }

    void withoutTheEngineTheWindowSaysWhy()
    {
        const QByteArray helper = qgetenv("QTWEBENGINEPROCESS_PATH");
        QTemporaryDir empty;
        qputenv("QTWEBENGINEPROCESS_PATH", (empty.path() + QStringLiteral("/QtWebEngineProcess")).toLocal8Bit());
        const int code = FeedbackInChild(QStringLiteral("没有找到显示网页所需的浏览器组件"));
        if (helper.isEmpty())
            qunsetenv("QTWEBENGINEPROCESS_PATH");
        else
            qputenv("QTWEBENGINEPROCESS_PATH", helper);
        QCOMPARE(code, 0);
    }

    // Before any test of this process asks for the real browser: the windows of the program,
    // the feedback window included, are made without a library of the engine in the process and
    // without the GL context the engine shares (its drivers would slow every start); asking
    // whether the browser can start makes that context and loads the engine.
    void theEngineIsLoadedOnlyWhenTheBrowserIsAskedFor()
    {
        QCOMPARE(MappedFiles(kEngineLibraries), QStringList{});
        QVERIFY(!QOpenGLContext::globalShareContext());
        m_folder = std::make_unique<TestEnv::ProgramFolder>();
        InternetState::SetTestState(true);
        m_main.reset(Program::CreateStartupWindows());
        SetSite(m_folder->path(), QStringLiteral("http://127.0.0.1:1/mojue/"));
        UseForm();
        RunFeedback([](TfrmFeedback &w) { QVERIFY(w.webFeedback); }); // the recording browser
        QCOMPARE(TRecordingBrowser::Made, 1);
        QCOMPARE(MappedFiles(kEngineLibraries), QStringList{});
        QVERIFY(!QOpenGLContext::globalShareContext());

        TWebBrowser::SetTestFactory({});
        QCOMPARE(TWebBrowser::availability(), TWebBrowser::Available);
        QVERIFY(QOpenGLContext::globalShareContext());
        const QStringList mapped = MappedFiles(kEngineLibraries);
        QVERIFY2(mapped.filter(QStringLiteral("libQt6WebEngineCore")).size() == 1, qPrintable(mapped.join(' ')));
        QVERIFY2(mapped.filter(QStringLiteral("libmojue_web.so")).size() == 1, qPrintable(mapped.join(' ')));
    }

    // The module missing, not a library, or a library without the browser's maker: the window
    // says so and names the form, and nothing is made.
    void aMissingModuleIsToldInTheWindow_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("start");
        const QString missing =
            QStringLiteral("没有找到显示网页所需的浏览器模块（libmojue_web.so），反馈表不能在这里显示。\n"
                           "请用网页浏览器打开下面的网址填写反馈表：\n\n");
        const QString broken =
            QStringLiteral("显示网页所需的浏览器模块（libmojue_web.so）不能载入，反馈表不能在这里显示。\n"
                           "请用网页浏览器打开下面的网址填写反馈表：\n\n");
        QTest::newRow("missing") << "missing" << missing;
        QTest::newRow("not a library") << "text" << broken;
        QTest::newRow("no maker") << "other library" << broken;
    }

    void aMissingModuleIsToldInTheWindow()
    {
        QFETCH(QString, module);
        QFETCH(QString, start);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("libmojue_web.so"));
        if (module == QLatin1String("text")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a library\n");
        } else if (module == QLatin1String("other library")) {
            const QStringList core = MappedFiles({QStringLiteral("libQt6Core.so")});
            QCOMPARE(core.size(), 1);
            path = core.first();
        }
        TWebBrowser::SetTestFactory({});
        TWebBrowser::SetTestModulePath(path);
        MakeMain(QStringLiteral("http://127.0.0.1:1/mojue/"), true);
        UseForm();
        bool checked = false;
        const QStringList run = RunFeedback([&](TfrmFeedback &w) {
            ShowsWhyWithTheAddress(w, start);
            QVERIFY(!w.findChild<TWebBrowser *>());
            TestEnv::Shot(&w, "feedback_no_module");
            checked = true;
        });
        QVERIFY(checked);
        QCOMPARE(run, QStringList{"frmFeedback"});
        QVERIFY(Msg::shownTexts().isEmpty());
        QWidget parent; // a caller that skips the check gets no browser, and no crash
        QVERIFY(!TWebBrowser::Create(&parent));
    }

    void aBrowserThatCannotStartIsNeverMade_data()
    {
        QTest::addColumn<int>("availability");
        QTest::addColumn<QString>("start");
        QTest::newRow("root") << int(TWebBrowser::RunningAsRoot)
                              << "墨蕨账簿正以系统管理员（root）身份运行，网页浏览器"
                                 "的安全沙箱不能启动，反馈表不能在这里显示。\n请以"
                                 "普通用户身份运行墨蕨账簿，或者用网页浏览器打开下"
                                 "面的网址填写反馈表：\n\n";
        QTest::newRow("no user namespaces")
            << int(TWebBrowser::NoSandbox)
            << "这台电脑的系统设置不允许网页浏览器启动它的安全沙箱，反馈表不能在这里显示。\n请用网页浏览器打开下面的"
               "网址填写反馈表：\n\n";
        QTest::newRow("no engine")
            << int(TWebBrowser::NoEngine)
            << "没有找到显示网页所需的浏览器组件（QtWebEngineProcess），反馈表不能在这里显示。\n请用网页浏览器打开下"
               "面的网址填写反馈表：\n\n";
    }

    void aBrowserThatCannotStartIsNeverMade()
    {
        QFETCH(int, availability);
        QFETCH(QString, start);
        TWebBrowser::SetTestAvailability(TWebBrowser::Availability(availability));
        MakeMain(QStringLiteral("http://127.0.0.1:1/mojue/"), true);
        UseForm();
        bool checked = false;
        const QStringList run = RunFeedback([&](TfrmFeedback &w) {
            ShowsWhyWithTheAddress(w, start);
            QVERIFY(w.btnClose->isEnabled());
            TestEnv::Shot(&w, "feedback_no_browser");
            checked = true;
        });
        QVERIFY(checked);
        QCOMPARE(run, QStringList{"frmFeedback"});
        QCOMPARE(TRecordingBrowser::Made, 0);
        QVERIFY(Msg::shownTexts().isEmpty());
    }

    // The browser is made after the offline question, and only when the form is to be shown.
    void theBrowserIsMadeOnlyForTheForm_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("answer"); // to the offline question
        QTest::addColumn<bool>("site");
        QTest::addColumn<int>("made");
        QTest::newRow("offline, no") << false << int(Msg::No) << true << 0;
        QTest::newRow("offline, yes") << false << int(Msg::Yes) << true << 1;
        QTest::newRow("online") << true << 0 << true << 1;
        QTest::newRow("no site") << true << 0 << false << 0;
    }

    void theBrowserIsMadeOnlyForTheForm()
    {
        QFETCH(bool, online);
        QFETCH(int, answer);
        QFETCH(bool, site);
        MakeMain(site ? QStringLiteral("http://127.0.0.1:1/mojue/") : QString(), online);
        UseForm();
        if (!online)
            Msg::queueAnswer(Msg::Button(answer));
        RunFeedback([](TfrmFeedback &) {});
        QTEST(TRecordingBrowser::Made, "made");
    }

    void commandStandsOnNoMenu()
    {
        MakeMain(QString(), false);
        QAction *feedback = m_main->Action(QStringLiteral("actFuncFeedback"));
        QVERIFY(feedback);
        QCOMPARE(feedback->text(), QStringLiteral("错误和建议反馈"));
        QVERIFY(feedback->shortcut().isEmpty());
        QVERIFY(feedback->isEnabled());
        QCOMPARE(feedback->associatedObjects().size(), 1); // the main window only: no button, no menu
    }

    void offlineNoClosesWithoutLoading()
    {
        MakeMain(QStringLiteral("http://127.0.0.1:1/"), false);
        Msg::queueAnswer(Msg::No);
        const QStringList run = RunFeedback([](TfrmFeedback &) { QFAIL("the window must not be shown"); });
        QCOMPARE(run, QStringList{});
        const QList<Msg::Shown> shown = Msg::shownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, kOfflineQuestion);
        QCOMPARE(shown[0].icon, Msg::Question);
        QCOMPARE(shown[0].defaultButton, Msg::No);
        QVERIFY(shown[0].onTop);
        QCOMPARE(TRecordingBrowser::Asked, QList<QUrl>{});
        QVERIFY(!m_main->findChild<TfrmFeedback *>());
    }

    void loadsTheForm_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("online: no question") << true;
        QTest::newRow("offline, yes") << false;
    }

    void loadsTheForm()
    {
        QFETCH(bool, online);
        MakeMain(QStringLiteral("http://127.0.0.1:1/mojue/"), online);
        WriteIniString(m_folder->file("main.ini"), "Vendor", "FeedbackKey", "dGhpc2lzYWtleTEyMzQ1Njc");
        if (!online)
            Msg::queueAnswer(Msg::Yes);
        bool checked = false;
        const QStringList run = RunFeedback([&](TfrmFeedback &w) {
            QCOMPARE(w.windowTitle(), QStringLiteral("墨蕨账簿-反馈"));
            QCOMPARE(w.size(), QSize(705, 494));
            QCOMPARE(TRecordingBrowser::Asked,
                     QList<QUrl>{QUrl("http://127.0.0.1:1/mojue/viewform?key=dGhpc2lzYWtleTEyMzQ1Njc")});
            QVERIFY(w.lblFeedbackTip->isVisible());
            QCOMPARE(w.lblFeedbackTip->text(),
                     QStringLiteral("反馈功能使用网页来显示错误和建议反馈表，\n读入可能需要一定时间，请稍候。"));
            emit w.webFeedback->loadFinished(true);
            QVERIFY(!w.lblFeedbackTip->isVisible());
            QCOMPARE(w.btnClose->text(), QStringLiteral("关闭"));
            checked = true;
        });
        QVERIFY(checked);
        QCOMPARE(run, QStringList{"frmFeedback"});
        QCOMPARE(Msg::shownTexts(), online ? QStringList{} : QStringList{kOfflineQuestion});
        QVERIFY(!m_main->findChild<TfrmFeedback *>()); // freed
    }

    void noSiteSaysSoInTheWindow()
    {
        MakeMain(QString(), false); // no site: offline as well
        Msg::queueAnswer(Msg::Yes);
        bool checked = false;
        RunFeedback([&](TfrmFeedback &w) {
            QCOMPARE(w.panWeb->currentWidget(), w.lblNoSite);
            QVERIFY(w.lblNoSite->isVisible());
            QVERIFY(w.lblFeedbackTip->isVisible());
            checked = true;
        });
        QVERIFY(checked);
        QCOMPARE(TRecordingBrowser::Asked, QList<QUrl>{});
        QCOMPARE(TNetFetch::RequestCount(), 0);
    }

    void realBrowserShowsALocalForm()
    {
        TWebBrowser::SetTestFactory({});
        LocalHttpServer server;
        server.SetFile("/viewform",
                       QStringLiteral("<html><head><title>form</title></head><body>"
                                      "<h2>错误和建议反馈表</h2><p>姓名 <input name=n></p>"
                                      "<p><textarea rows=4 cols=40></textarea></p>"
                                      "<button>提交</button></body></html>")
                           .toUtf8(),
                       "text/html; charset=utf-8");
        MakeMain(server.BaseUrl(), true);
        bool checked = false;
        RunFeedback([&](TfrmFeedback &w) {
            QTRY_VERIFY_WITH_TIMEOUT(!w.lblFeedbackTip->isVisible(), 30000);
            QCOMPARE(w.webFeedback->url(), QUrl(server.BaseUrl() + "viewform"));
            QCOMPARE(server.Requests().first(), QStringLiteral("/viewform"));
            TestEnv::Shot(&w, "feedback_form");
            checked = true;
        });
        QVERIFY(checked);
    }

    void browserLoadsOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loads");
        QTest::newRow("http") << "http://127.0.0.1:1/viewform" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
    }

    void browserLoadsOnlyWebAddresses()
    {
        TWebBrowser::SetTestFactory({});
        QFETCH(QString, url);
        QWidget parent;
        TWebBrowser *browser = TWebBrowser::Create(&parent);
        QTEST(browser->navigate(QUrl(url)), "loads");
    }
};

MOJUE_TEST_MAIN(TestFeedback)
#include "tst_feedback.moc"
