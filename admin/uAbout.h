#pragma once
// The about window: program version, facts about the computer, the program logo and the
// vendor's contact links. Created by its command, shown modally and freed when it closes.
#include <QDialog>

struct TSystemInfo;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);

    // Creates the window, loads it and shows it modally; the window is freed in every case.
    // A logo that cannot be read raises EInOutError before anything is shown.
    static void Execute(QWidget *parent);

    // The vendor's addresses, from main.ini [Vendor] (empty when not set; the label then shows no link).
    static QString WebSiteUrl();
    static QString MailUrl();
    static QString WeiboUrl();

    // Fills the system labels and loads the logo; throws EInOutError when the logo cannot be read.
    void FormShow();
    void FillSystemInfo(const TSystemInfo &info);

    QTabWidget *pageAbout = nullptr;
    QWidget *tabAboutVersion = nullptr;
    QWidget *tabContact = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblOS = nullptr;
    QLabel *lblCpuType = nullptr;
    QLabel *lblCPUHz = nullptr;
    QLabel *lblMem = nullptr;
    QLabel *imgLogo = nullptr;
    QPushButton *btnClose = nullptr;

private:
    void btnCloseClick();
};

// A link label "<a href=url>text</a>" whose click is handed to ShellOpen; an empty label for no url.
QLabel *MakeLinkLabel(const QString &name, const QString &url, const QString &text, QWidget *parent);
