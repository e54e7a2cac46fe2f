/*
 * Builds and runs the dialog with the program's version, facts about the computer and the contact
 * links. The constructor only lays out the widgets and leaves the system labels and the logo
 * empty; FormShow fills them in, so it must run before the dialog is shown. Execute keeps that
 * order, then centres the window and runs it modally. Clicked links go through ShellOpen and are
 * not opened by the label itself.
 */
#include "admin/uAbout.h"

#include "platform/Errors.h"
#include "platform/FormatFloat.h"
#include "platform/Modal.h"
#include "platform/ShellOpen.h"
#include "platform/SystemInfo.h"
#include "store/Tools.h"
#include "store/uMainClass.h"
#include "store/uVendor.h"
#include "store/uVersion.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

namespace {

QLabel *MakeLabel(const QString &name, const QString &text, QWidget *parent)
{
    // The parent owns the label. The object name lets it be found with findChild or addressed in a
    // style sheet.
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

QLabel *MakeLinkLabel(const QString &name, const QString &url, const QString &text, QWidget *parent)
{
    // An empty label is still returned, so the caller can place it in its layout as usual.
    if (url.isEmpty())
        return MakeLabel(name, QString(), parent); // not set: no link at all
    // Both values are escaped, so "&" in an address becomes "&amp;" and cannot break the markup.
    // The two-argument arg() fills both places in one pass; chained calls could take a "%2F"
    // inside the address for the second place marker.
    auto *label =
        MakeLabel(name, QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped()), parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Must stay false: when it is true, QLabel opens the link itself and does not emit
    // linkActivated, so the handler below would not run.
    label->setOpenExternalLinks(false);
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString &link) { ShellOpen(link); });
    return label;
}

TfrmAbout::TfrmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("墨蕨账簿-关于"));

    pageAbout = new QTabWidget(this);
    pageAbout->setObjectName(QStringLiteral("pageAbout"));

    // Created without a parent; addTab hands the page to the tab widget, which then owns it. The
    // same holds for tabContact.
    tabAboutVersion = new QWidget;
    tabAboutVersion->setObjectName(QStringLiteral("tabAboutVersion"));
    lblVersion =
        MakeLabel(QStringLiteral("lblVersion"), QStringLiteral("墨蕨账簿版本：") + Program::Version(), tabAboutVersion);
    // This label and the next three stay blank until FillSystemInfo sets them.
    lblOS = MakeLabel(QStringLiteral("lblOS"), QString(), tabAboutVersion);
    lblCpuType = MakeLabel(QStringLiteral("lblCpuType"), QString(), tabAboutVersion);
    lblCPUHz = MakeLabel(QStringLiteral("lblCPUHz"), QString(), tabAboutVersion);
    lblMem = MakeLabel(QStringLiteral("lblMem"), QString(), tabAboutVersion);
    lblCpuType->setWordWrap(true);
    imgLogo = MakeLabel(QStringLiteral("imgLogo"), QString(), tabAboutVersion);
    imgLogo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *versionRow = new QHBoxLayout;
    versionRow->addWidget(imgLogo);
    versionRow->addWidget(lblVersion, 1);
    auto *versionLayout = new QVBoxLayout(tabAboutVersion);
    versionLayout->addLayout(versionRow);
    for (QLabel *l : {lblOS, lblCpuType, lblCPUHz, lblMem})
        versionLayout->addWidget(l);
    // The stretch takes the spare height and keeps the labels together at the top.
    versionLayout->addStretch(1);
    pageAbout->addTab(tabAboutVersion, QStringLiteral("版本"));

    tabContact = new QWidget;
    tabContact->setObjectName(QStringLiteral("tabContact"));
    auto *contact = new QGridLayout(tabContact);
    contact->addWidget(new QLabel(QStringLiteral("官方网站："), tabContact), 0, 0);
    contact->addWidget(MakeLinkLabel(QStringLiteral("lblWebSite"), WebSiteUrl(), WebSiteUrl(), tabContact), 0, 1);
    contact->addWidget(new QLabel(QStringLiteral("电子邮件："), tabContact), 1, 0);
    // The link uses the whole address, while the visible text leaves out its first seven
    // characters, the length of "mailto:". An empty address gives an empty text and no link.
    contact->addWidget(MakeLinkLabel(QStringLiteral("lblEmail"), MailUrl(), MailUrl().mid(7), tabContact), 1, 1);
    contact->addWidget(new QLabel(QStringLiteral("新浪微博："), tabContact), 2, 0);
    contact->addWidget(MakeLinkLabel(QStringLiteral("lblWeibo"), WeiboUrl(), WeiboUrl(), tabContact), 2, 1);
    const QString dedication =
        QStringLiteral("仅以此软件献给关心和包容我的家人和朋友们。\r\n\r\n也纪念自己的青春岁月！");
    QLabel *lblDedication =
        MakeLabel(QStringLiteral("lblDedication"),
                  QString(dedication).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), tabContact);
    lblDedication->setWordWrap(true);
    // Spans both columns, because this text has no caption beside it.
    contact->addWidget(lblDedication, 3, 0, 1, 2);
    contact->setColumnStretch(1, 1);
    // Row 4 holds nothing and takes the spare height, so the rows above stay at the top.
    contact->setRowStretch(4, 1);
    pageAbout->addTab(tabContact, QStringLiteral("联系方式"));

    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pageAbout, 1);
    layout->addLayout(buttons);
    resize(446, 286);
}

QString TfrmAbout::WebSiteUrl()
{
    return Vendor::SiteUrl().toString();
}

QString TfrmAbout::MailUrl()
{
    return Vendor::MailUrl().toString();
}

QString TfrmAbout::WeiboUrl()
{
    return Vendor::WeiboUrl().toString();
}

void TfrmAbout::FillSystemInfo(const TSystemInfo &info)
{
    lblOS->setText(QStringLiteral("操作系统：") + info.OSName + QLatin1Char(' ') + info.OSVersion);
    lblCpuType->setText(QStringLiteral("CPU型号：") + info.CpuType);
    // Clock rate and processor count are joined with "*": 2400 and 8 show as "2400*8".
    lblCPUHz->setText(QStringLiteral("CPU主频：%1*%2").arg(info.CpuMHz).arg(info.CpuCount));
    // Divided by 1024 to match the " K" suffix: 8589934592 becomes 8388608 before it is formatted.
    lblMem->setText(QStringLiteral("物理内存：")
                    + FormatFloatPattern(double(info.TotalMemory / 1024), QStringLiteral("#,")) + QStringLiteral(" K"));
}

void TfrmAbout::FormShow()
{
    FillSystemInfo(SystemInfo::Read());
    // Without a main object the pictures are looked for under the program's own folder. The file
    // name is appended directly, so PicDir has to end with a separator.
    const QString picDir = AppMain ? AppMain->PicDir : GetAppDir() + QStringLiteral("pic/");
    const QString path = picDir + QStringLiteral("applogo.ico");
    QPixmap logo;
    // A missing or unreadable logo raises an error after the system labels were filled. In Execute
    // this happens before the dialog is shown, so the error appears in its place.
    if (!QFileInfo(path).isFile() || !logo.load(path))
        throw EInOutError(QStringLiteral("无法打开文件“%1”。").arg(path));
    imgLogo->setPixmap(logo);
    // Fixes the label to the picture's size, so the version text beside it gets the remaining
    // width.
    imgLogo->setFixedSize(logo.size());
}

void TfrmAbout::btnCloseClick()
{
    close();
}

void TfrmAbout::Execute(QWidget *parent)
{
    // The pointer deletes the dialog when Execute ends, also after an exception, instead of
    // leaving it to the parent's lifetime.
    auto frmAbout = std::make_unique<TfrmAbout>(parent);
    frmAbout->FormShow();
    // Centred on the screen.
    if (QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen()) {
        // Works on the frame rectangle, since move() positions the window including its frame. The
        // available area leaves out space reserved by the desktop, such as a task bar. With no
        // screen at all, the window is not moved.
        QRect frame = frmAbout->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        frmAbout->move(frame.topLeft());
    }
    Modal::Exec(*frmAbout);
}
