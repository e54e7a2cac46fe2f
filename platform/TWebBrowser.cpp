#include "platform/TWebBrowser.h"

#include "platform/TNetFetch.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

TWebBrowser::Factory g_factory;

class TWebEngineBrowser : public TWebBrowser {
public:
    explicit TWebEngineBrowser(QWidget *parent) : TWebBrowser(parent)
    {
        m_view = new QWebEngineView(this);
        m_view->setObjectName(QStringLiteral("webView"));
        QWebEngineSettings *settings = m_view->settings();
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        connect(m_view, &QWebEngineView::loadFinished, this, &TWebBrowser::loadFinished);
    }

    bool navigate(const QUrl &url) override
    {
        if (!TNetFetch::IsWebAddress(url))
            return false;
        m_view->load(url);
        return true;
    }

    QUrl url() const override { return m_view->url(); }

private:
    QWebEngineView *m_view;
};

} // namespace

TWebBrowser *TWebBrowser::Create(QWidget *parent)
{
    if (g_factory)
        return g_factory(parent);
    return new TWebEngineBrowser(parent);
}

void TWebBrowser::SetTestFactory(Factory factory)
{
    g_factory = std::move(factory);
}
