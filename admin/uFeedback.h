#pragma once
// The feedback window frmFeedback: the vendor's error-and-suggestion form, a web page shown in
// an embedded browser (webFeedback). The form's address is the vendor site's page "viewform"
// (main.ini [Vendor] SiteUrl and FeedbackKey); with no site set, the window says so instead of
// loading anything. Created by its command, shown modally and freed when it closes.
//
// The browser is made only when the form is to be shown (after the offline question, with a
// site set), and only where it can start: run as root, on a system without the browser's
// sandbox, without the browser's engine or without its module (libmojue_web.so), the window says
// why in place of the form and names the form's address, so that it can be opened in another
// browser.
#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;
class QStackedWidget;
class TWebBrowser;

class TfrmFeedback : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFeedback(QWidget *parent = nullptr);

    // Creates the window and runs it: offline, the user is asked first, and "否" ends it before
    // anything is shown or loaded. The window is freed in every case.
    static void Execute(QWidget *parent);

    // The opening: the question when offline (false when the user declines), then the form's
    // address loaded, or the note that no site is set.
    bool FormShow();
    void webFeedbackDocumentComplete(bool ok);

    // The message shown in place of the form when the browser cannot start ("" when it can).
    static QString BrowserUnavailableText(const QUrl &form);
    static QString UnavailableText(int availability, const QUrl &form); // a TWebBrowser::Availability

    QStackedWidget *panWeb = nullptr;
    TWebBrowser *webFeedback = nullptr; // made by FormShow when the form is shown
    QLabel *lblNoSite = nullptr;
    QLabel *lblNoBrowser = nullptr;
    QLabel *lblFeedbackTip = nullptr;
    QPushButton *btnClose = nullptr;
};
