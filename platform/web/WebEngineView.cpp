// libmojue_web.so: the module that holds every use of Qt WebEngine (see platform/TWebView.h).
// Qt WebEngine with its default settings: no bridge between the page and the program, and pages
// from the network cannot read local files.
#include "platform/TWebView.h"

#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

class TWebEngineView : public QWebEngineView, public TWebView {
public:
    explicit TWebEngineView(QWidget *parent) : QWebEngineView(parent)
    {
        setObjectName(QStringLiteral("webView"));
        QWebEngineSettings *options = settings();
        options->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        options->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        options->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
            if (m_done)
                m_done(ok);
        });
    }

    QWidget *widget() override { return this; }
    void load(const QUrl &url) override { QWebEngineView::load(url); }
    QUrl url() const override { return QWebEngineView::url(); }
    void setLoadFinished(std::function<void(bool ok)> done) override { m_done = std::move(done); }

private:
    std::function<void(bool)> m_done;
};

} // namespace

extern "C" __attribute__((visibility("default"))) TWebView *mojue_make_web_view(QWidget *parent)
{
    return new TWebEngineView(parent);
}
