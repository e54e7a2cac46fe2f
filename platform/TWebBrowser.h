#pragma once
// An embedded web browser: a widget that loads one address and reports when the page has
// finished loading. Behind it stands Qt WebEngine with its default settings: no bridge between
// the page and the program, and pages from the network cannot read local files.
//
// Tests may replace what Create() makes (SetTestFactory), for instance with a recorder of
// the addresses asked for.
#include <QUrl>
#include <QWidget>
#include <functional>

class TWebBrowser : public QWidget {
    Q_OBJECT
public:
    explicit TWebBrowser(QWidget *parent = nullptr) : QWidget(parent) {}

    // Loads the address. Only http and https addresses are loaded; anything else is refused
    // (false, nothing loaded).
    virtual bool navigate(const QUrl &url) = 0;
    virtual QUrl url() const = 0;

    // A browser of the platform's kind (or of the test factory's).
    static TWebBrowser *Create(QWidget *parent);

    // ---- tests ----
    using Factory = std::function<TWebBrowser *(QWidget *parent)>;
    static void SetTestFactory(Factory factory); // empty: the real browser

Q_SIGNALS:
    void loadFinished(bool ok);
};
