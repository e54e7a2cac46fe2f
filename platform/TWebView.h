#pragma once
// The one page view of Qt WebEngine, as the program sees it. The engine and everything it pulls
// in (Qt Quick, Qml, WebChannel, Positioning, Chromium) live in a module of their own,
// libmojue_web.so (platform/web/), which TWebBrowser loads only when a window makes a browser:
// nothing of the engine is mapped into the process before. This header is all the two share.
#include <QUrl>
#include <functional>

class QWidget;

class TWebView {
public:
    // The view itself: a child of the parent it was made for, which ends it.
    virtual QWidget *widget() = 0;
    virtual void load(const QUrl &url) = 0;
    virtual QUrl url() const = 0;
    // done(ok) runs each time a page has finished loading.
    virtual void setLoadFinished(std::function<void(bool ok)> done) = 0;

protected:
    ~TWebView() = default; // ended through its widget
};

// The module's only export: a view made for parent, nullptr when it cannot be made.
#define MOJUE_WEB_VIEW_MAKER "mojue_make_web_view"
using TWebViewMaker = TWebView *(*)(QWidget *parent);
