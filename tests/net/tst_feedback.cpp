// The feedback window: the question asked when offline, the form's address from the vendor
// settings, the tip hidden once a page has loaded, and the real embedded browser showing a
// form page served on 127.0.0.1.
#include "TestMain.h"

#include "NetFixture.h"
#include "admin/uFeedback.h"
#include "mainwin/uMain.h"
#include "mainwin/uProgram.h"
#include "platform/Modal.h"
#include "platform/TWebBrowser.h"
#include "store/uMainClass.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

using namespace NetFixture;

namespace {

// Records the addresses it is asked to load; loads nothing.
class TRecordingBrowser : public TWebBrowser {
public:
    explicit TRecordingBrowser(QWidget *parent) : TWebBrowser(parent) {}
    bool navigate(const QUrl &url) override
    {
        Asked.append(url);
        return true;
    }
    QUrl url() const override { return Asked.isEmpty() ? QUrl() : Asked.last(); }
    static inline QList<QUrl> Asked;
};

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

private Q_SLOTS:
    void init()
    {
        ResetNetState();
        TRecordingBrowser::Asked.clear();
        TWebBrowser::SetTestFactory([](QWidget *parent) { return new TRecordingBrowser(parent); });
    }
    void cleanup()
    {
        m_main.reset();
        m_folder.reset();
        TWebBrowser::SetTestFactory({});
        ResetNetState();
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
