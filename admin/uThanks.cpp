#include "admin/uThanks.h"

#include "admin/uAbout.h"
#include "platform/Errors.h"
#include "platform/GbkCodec.h"
#include "platform/Modal.h"
#include "store/Tools.h"
#include "store/uMainClass.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

TfrmThanks::TfrmThanks(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmThanks"));
    setWindowTitle(QStringLiteral("致谢"));

    memoThanks = new QPlainTextEdit(this);
    memoThanks->setObjectName(QStringLiteral("memoThanks"));
    memoThanks->setReadOnly(true);
    memoThanks->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    btnClostThanks = new QPushButton(QStringLiteral("关闭"), this);
    btnClostThanks->setObjectName(QStringLiteral("btnClostThanks"));
    connect(btnClostThanks, &QPushButton::clicked, this, [this] { btnClostThanksClick(); });

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("电子邮件："), this));
    bottom->addWidget(
        MakeLinkLabel(QStringLiteral("lblEmail"), TfrmAbout::MailUrl(), TfrmAbout::MailUrl().mid(7), this));
    bottom->addStretch(1);
    bottom->addWidget(btnClostThanks);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(memoThanks, 1);
    layout->addLayout(bottom);
    resize(516, 400);
}

void TfrmThanks::FormShow()
{
    const QString path = (AppMain ? AppMain->AppDir : GetAppDir()) + QStringLiteral("thanks.txt");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("无法打开文件“%1”。").arg(path));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("无法打开文件“%1”。").arg(path));
    memoThanks->setPlainText(GbkCodec::decode(bytes));
}

void TfrmThanks::btnClostThanksClick()
{
    close();
}

void TfrmThanks::Execute(QWidget *parent)
{
    auto frmThanks = std::make_unique<TfrmThanks>(parent);
    frmThanks->FormShow();
    // Centred on the main window.
    if (QWidget *owner = parent ? parent->window() : nullptr) {
        QRect frame = frmThanks->frameGeometry();
        frame.moveCenter(owner->frameGeometry().center());
        frmThanks->move(frame.topLeft());
    }
    Modal::Exec(*frmThanks);
}
