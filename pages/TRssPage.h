#pragma once
// The news page tabRss (module 300, no table engine): the newest items of the vendor's news
// feed, read on request with btnRssRead, at most ten lines "yyyy-MM-dd<TAB>title" in lstRss, line
// i belonging to feed item i. A double click (or Enter) on a line opens its item's page in the
// desktop's browser, and only when the item's link is an http or https address.
//
// A reading runs without waiting; the read button stays disabled until it ends. A failed reading
// shows its message box(es) and leaves the list as it was.
#include "pages/TModulePage.h"
#include "platform/TRssFeed.h"

class QLabel;
class QListWidget;
class QPushButton;

class TRssPage : public TModulePage {
    Q_OBJECT
public:
    static constexpr int MaxLines = 10;

    explicit TRssPage(TPageHost *main);

    QList<int> ModuleIds() const override;
    void Attach() override;
    // Nothing to print on this page.
    void Print(int module, bool preview) override;

    void actFuncRssExecute();
    void btnRssReadClick();
    void lstRssDblClick();

    // The links of the listed items, line i's at index i.
    QStringList Links() const { return m_links; }

    TRssFeed *rssQuillstone;
    QPushButton *btnRssRead;
    QListWidget *lstRss;
    QLabel *Label11;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FeedLoaded(const QList<TFeedItem> &items);
    void FeedFailed(TFeedError error);
    void ReadingEnded();

    QStringList m_links;
};
