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
    webFeedback = TWebBrowser::Create(panWeb);
    webFeedback->setObjectName(QStringLiteral("webFeedback"));
    connect(webFeedback, &TWebBrowser::loadFinished, this, [this](bool ok) { webFeedbackDocumentComplete(ok); });
    lblNoSite = new QLabel(QStringLiteral("没有设置墨蕨账簿网站的地址，无法显示反馈表。"), panWeb);
    lblNoSite->setObjectName(QStringLiteral("lblNoSite"));
    lblNoSite->setAlignment(Qt::AlignCenter);
    lblNoSite->setTextFormat(Qt::PlainText);
    panWeb->addWidget(webFeedback);
    panWeb->addWidget(lblNoSite);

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
    panWeb->setCurrentWidget(webFeedback);
    webFeedback->navigate(form);
    return true;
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
    if (QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frmFeedback->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        frmFeedback->move(frame.topLeft());
    }
    Modal::Exec(*frmFeedback);
}
