/*
 * Decides, before anything is on screen, which page of a stacked panel the dialog will show, and
 * then runs it modally. Execute calls FormShow first, and a false result ends the command with the
 * dialog never shown. FormShow takes the cases in order: the offline question, a missing address,
 * a browser that cannot start, and last the web view, which is made on demand and told to
 * navigate. The waiting tip stays until the page has finished loading, or goes at once when a
 * browser problem means that nothing will load.
 */
#include "admin/uFeedback.h"

#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/TWebBrowser.h"
#include "store/uMainClass.h"
#include "store/uVendor.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <memory>

TfrmFeedback::TfrmFeedback(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFeedback"));
    setWindowTitle(QStringLiteral("墨蕨账簿-反馈"));

    panWeb = new QStackedWidget(this);
    panWeb->setObjectName(QStringLiteral("panWeb"));
    panWeb->setFrameShape(QFrame::StyledPanel);
    lblNoSite = new QLabel(QStringLiteral("没有设置墨蕨账簿网站的地址，无法显示反馈表。"), panWeb);
    lblNoSite->setObjectName(QStringLiteral("lblNoSite"));
    lblNoSite->setAlignment(Qt::AlignCenter);
    lblNoSite->setTextFormat(Qt::PlainText);
    lblNoBrowser = new QLabel(panWeb);
    lblNoBrowser->setObjectName(QStringLiteral("lblNoBrowser"));
    lblNoBrowser->setAlignment(Qt::AlignCenter);
    lblNoBrowser->setTextFormat(Qt::PlainText);
    lblNoBrowser->setWordWrap(true);
    // Selectable, so that the address in the message can be copied into another browser.
    lblNoBrowser->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblNoBrowser->setMargin(12);
    panWeb->addWidget(lblNoSite);
    panWeb->addWidget(lblNoBrowser);

    lblFeedbackTip =
        new QLabel(QStringLiteral("反馈功能使用网页来显示错误和建议反馈表，\n读入可能需要一定时间，请稍候。"), this);
    lblFeedbackTip->setObjectName(QStringLiteral("lblFeedbackTip"));
    lblFeedbackTip->setStyleSheet(QStringLiteral("color: #800000;"));

    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblFeedbackTip, 1);
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panWeb, 1);
    layout->addLayout(bottom);
    resize(705, 494);
}

bool TfrmFeedback::FormShow()
{
    // A missing AppMain counts as offline. When online the question is skipped; otherwise any
    // answer but Yes gives up.
    if (!(AppMain && AppMain->Online)
        && Msg::question(QStringLiteral("反馈功能需要连接到互联网，目前电脑好像没有连接到互联网，\r\n"
                                        "点击\"是\"继续显示墨蕨账簿反馈表，\r\n点击\"否\"退出。"),
                         Msg::No, parentWidget(), Msg::KeepOnTop)
            != Msg::Yes)
        return false;
    const QUrl form = Vendor::FeedbackFormUrl();
    if (form.isEmpty()) {
        panWeb->setCurrentWidget(lblNoSite);
        return true;
    }
    QString unavailable = BrowserUnavailableText(form);
    // A view made by an earlier call is kept and navigated again; making another would leave two
    // views in the panel.
    if (unavailable.isEmpty() && !webFeedback) {
        webFeedback = TWebBrowser::Create(panWeb);
        if (webFeedback) {
            webFeedback->setObjectName(QStringLiteral("webFeedback"));
            connect(webFeedback, &TWebBrowser::loadFinished, this,
                    [this](bool ok) { webFeedbackDocumentComplete(ok); });
            panWeb->addWidget(webFeedback);
        } else { // the module loaded but made no view
            unavailable = UnavailableText(TWebBrowser::BrokenModule, form);
        }
    }
    if (!unavailable.isEmpty()) {
        lblNoBrowser->setText(unavailable);
        panWeb->setCurrentWidget(lblNoBrowser);
        lblFeedbackTip->hide(); // nothing is going to load
        return true;
    }
    // A view exists here: it was there before, or Create has just returned one, since a null
    // result has filled the unavailable text and returned above.
    panWeb->setCurrentWidget(webFeedback);
    webFeedback->navigate(form);
    return true;
}

QString TfrmFeedback::BrowserUnavailableText(const QUrl &form)
{
    return UnavailableText(TWebBrowser::availability(), form);
}

QString TfrmFeedback::UnavailableText(int availability, const QUrl &form)
{
    QString why;
    // The int is cast back so that the switch works on the enumeration. Each case that shows a
    // message ends its text with a lead-in to the common closing sentence after the switch; a new
    // case has to end the same way, or the message reads broken.
    switch (TWebBrowser::Availability(availability)) {
    case TWebBrowser::Available:
        return QString();
    case TWebBrowser::RunningAsRoot:
        why = QStringLiteral("墨蕨账簿正以系统管理员（root）身份运行，网页浏览器的安全沙箱不能启动，"
                             "反馈表不能在这里显示。\n请以普通用户身份运行墨蕨账簿，或者");
        break;
    case TWebBrowser::NoSandbox:
        why = QStringLiteral("这台电脑的系统设置不允许网页浏览器启动它的安全沙箱，反馈表不能在这里显示。\n请");
        break;
    case TWebBrowser::NoEngine:
        why = QStringLiteral("没有找到显示网页所需的浏览器组件（QtWebEngineProcess），反馈表不能在这里显示。\n请");
        break;
    case TWebBrowser::NoModule:
        why = QStringLiteral("没有找到显示网页所需的浏览器模块（") + TWebBrowser::ModuleFileName()
            + QStringLiteral("），反馈表不能在这里显示。\n请");
        break;
    case TWebBrowser::BrokenModule:
        why = QStringLiteral("显示网页所需的浏览器模块（") + TWebBrowser::ModuleFileName()
            + QStringLiteral("）不能载入，反馈表不能在这里显示。\n请");
        break;
    }
    return why + QStringLiteral("用网页浏览器打开下面的网址填写反馈表：\n\n") + form.toString();
}

void TfrmFeedback::webFeedbackDocumentComplete(bool ok)
{
    Q_UNUSED(ok) // a page that failed to load shows the browser's own error page
    lblFeedbackTip->hide();
}

void TfrmFeedback::Execute(QWidget *parent)
{
    auto frmFeedback = std::make_unique<TfrmFeedback>(parent);
    if (!frmFeedback->FormShow())
        return;
    // The parent's screen comes before the primary one, and with no screen at all the window is
    // not moved. availableGeometry leaves out panels and docks: for an area starting at x 0 and
    // 1920 wide, a frame 700 wide gets its left edge near 610.
    if (QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frmFeedback->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        frmFeedback->move(frame.topLeft());
    }
    Modal::Exec(*frmFeedback);
}
