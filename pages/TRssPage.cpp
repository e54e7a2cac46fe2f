/*
 * Fetches a news feed on request and lists its first items, each opening a web page. The button
 * starts the feed reader, whose Loaded or Failed signal later ends the reading; a success replaces
 * both the lines and m_links, which must stay in step because a line finds its link by row number
 * alone. Mouse and keyboard reach the same open command through the event filter. Signals and
 * clicks pass through RunCommand.
 */
#include "pages/TRssPage.h"

#include "pages/TPageHost.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "platform/TApplication.h"
#include "platform/TNetFetch.h"
#include "store/uConst.h"
#include "store/uMainClass.h"
#include "store/uVendor.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Draws "date<TAB>title" with the title in a column of its own.
class TTabDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style draws the item with its text taken out, which leaves background and selection, and
    // the text is then painted on top in two parts.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const QRect area = opt.rect.adjusted(4, 0, -4, 0);
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        // The title's start is measured from a sample date in the item's font plus 16 pixels, so
        // titles line up even on a line whose date is empty.
        const int column = opt.fontMetrics.horizontalAdvance(QStringLiteral("0000-00-00")) + 16;
        painter->save();
        painter->setPen(
            opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        // A text without a tab is drawn whole across the line, shortened with an ellipsis if too
        // wide.
        if (tab < 0) {
            painter->drawText(area, flags, opt.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
        } else {
            painter->drawText(area, flags, text.left(tab));
            const QRect title = area.adjusted(column, 0, 0, 0);
            painter->drawText(title, flags,
                              opt.fontMetrics.elidedText(text.mid(tab + 1), Qt::ElideRight, title.width()));
        }
        painter->restore();
    }
};

bool IsWebLink(const QString &link)
{
    // Strict parsing makes a malformed link an invalid address instead of a repaired one. The link
    // comes from the feed, so it is checked before it goes to the desktop.
    return TNetFetch::IsWebAddress(QUrl(link, QUrl::StrictMode));
}

} // namespace

TRssPage::TRssPage(TPageHost *main) : TModulePage(main, QStringLiteral("tabRss"))
{
    // The signals are connected once here; each later Load reports through the same two handlers.
    rssQuillstone = new TRssFeed(this);
    rssQuillstone->setObjectName(QStringLiteral("rssQuillstone"));
    connect(rssQuillstone, &TRssFeed::Loaded, this,
            [this](const QList<TFeedItem> &items) { RunCommand([&] { FeedLoaded(items); }); });
    connect(rssQuillstone, &TRssFeed::Failed, this,
            [this](TFeedError error) { RunCommand([&] { FeedFailed(error); }); });

    btnRssRead = new QPushButton(QStringLiteral("获得墨蕨账簿最新消息"), this);
    btnRssRead->setObjectName(QStringLiteral("btnRssRead"));
    connect(btnRssRead, &QPushButton::clicked, this, [this] { RunCommand([this] { btnRssReadClick(); }); });

    lstRss = new QListWidget(this);
    lstRss->setObjectName(QStringLiteral("lstRss"));
    lstRss->setItemDelegate(new TTabDelegate(lstRss));
    lstRss->setUniformItemSizes(true);
    lstRss->installEventFilter(this);
    // The list and its viewport are separate event targets: keys arrive at the list, mouse events
    // at the viewport, so both need the filter.
    lstRss->viewport()->installEventFilter(this);

    Label11 = new QLabel(QStringLiteral("鼠标双击条目会打开浏览器显示详细内容"), this);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setStyleSheet(QStringLiteral("color: #800000;"));

    auto *top = new QHBoxLayout;
    top->addWidget(btnRssRead);
    top->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lstRss, 1);
    layout->addWidget(Label11);
}

QList<int> TRssPage::ModuleIds() const
{
    return {mdRss};
}

void TRssPage::Attach()
{
    AttachPageCommand(QStringLiteral("actFuncRss"), [this] { actFuncRssExecute(); });
}

void TRssPage::Print(int module, bool preview)
{
    Q_UNUSED(module)
    Q_UNUSED(preview)
}

void TRssPage::actFuncRssExecute()
{
    TPageHost *main = Main();
    AppMain->CurrentModule = mdRss;
    main->Window()->setWindowTitle(QStringLiteral("墨蕨账簿-最新消息"));
    main->ShowPage(this);
    // The lines here are feed items and not table records, so the record commands have nothing to
    // work on.
    main->SetRecordActionsEnabled(false);
}

void TRssPage::btnRssReadClick()
{
    // Keeps a second reading from starting while one is under way, also when this is called other
    // than by the button.
    if (rssQuillstone->Running() || !btnRssRead->isEnabled())
        return;
    // Only without a connection is the user asked; any answer but Yes, the default No included,
    // ends here with the button still enabled.
    if (!AppMain->Online
        && Msg::question(QStringLiteral("读取墨蕨账簿最新消息需要连接到互联网，目前电脑好像没有连接到互联网，\r\n"
                                        "点击\"是\"继续读取墨蕨账簿最新消息，\r\n点击\"否\"退出。"),
                         Msg::No, Main()->Window(), Msg::KeepOnTop)
            != Msg::Yes)
        return;
    // Disabled before Load, so that a result reported from within Load would still find the button
    // to enable again.
    btnRssRead->setEnabled(false);
    rssQuillstone->Load(Vendor::FeedUrl());
}

void TRssPage::FeedLoaded(const QList<TFeedItem> &items)
{
    // Enabled first, so the button is usable again whatever happens while the list is filled.
    ReadingEnded();
    lstRss->clear();
    m_links.clear();
    for (const TFeedItem &item : items.mid(0, MaxLines)) {
        // The date is converted to local time before it is cut to a day: 20:00 UTC on 1 March
        // reads as 2 March at UTC+8. An invalid date gives an empty string, and the line then
        // starts with the tab.
        const QString date =
            item.PubDate.isValid() ? item.PubDate.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) : QString();
        lstRss->addItem(date + QLatin1Char('\t') + item.Title);
        // Appended in the same pass as the line, so the index of a link equals its row.
        m_links.append(item.Link);
    }
}

void TRssPage::FeedFailed(TFeedError error)
{
    // Comes before the message boxes, which hold this method until they are closed.
    ReadingEnded();
    switch (error) {
    case TFeedError::ConnLost:
        // A lost connection gives two messages, one after the other; the other errors give one.
        Msg::information(QStringLiteral("不能连接到墨蕨账簿网站的rss源。"), Main()->Window(), Msg::KeepOnTop);
        Msg::information(QStringLiteral("在读取数据时，软件检测到互联网连接中断。"), Main()->Window(), Msg::KeepOnTop);
        break;
    case TFeedError::HttpError:
        Msg::information(QStringLiteral("在读取数据时，发生连接错误。"), Main()->Window(), Msg::KeepOnTop);
        break;
    case TFeedError::HostUnreachable:
        Msg::information(QStringLiteral("不能连接到墨蕨账簿网站的rss源。"), Main()->Window(), Msg::KeepOnTop);
        break;
    case TFeedError::LoadError:
        Msg::information(QStringLiteral("读入墨蕨账簿网站的rss源发生错误。"), Main()->Window(), Msg::KeepOnTop);
        break;
    case TFeedError::ParseError:
        Msg::information(QStringLiteral("处理墨蕨账簿网站的rss源发生错误。"), Main()->Window(), Msg::KeepOnTop);
        break;
    case TFeedError::Timeout:
        Msg::information(QStringLiteral("连接时发生超时错误，不能正确获得最新消息。"), Main()->Window(),
                         Msg::KeepOnTop);
        break;
    case TFeedError::None:
        break;
    }
}

void TRssPage::ReadingEnded()
{
    btnRssRead->setEnabled(true);
}

void TRssPage::lstRssDblClick()
{
    if (lstRss->count() == 0)
        return;
    // The current item may be unselected, since Qt keeps the two apart; such a line counts as no
    // choice and leads to the message below.
    const int row = lstRss->currentItem() && lstRss->currentItem()->isSelected() ? lstRss->currentRow() : -1;
    // The row is checked against m_links before it is used as an index, and a link that is not a
    // web address ends in the same message.
    if (row < 0 || row >= m_links.size() || !IsWebLink(m_links[row])) {
        Msg::information(QStringLiteral("显示墨蕨账簿最新消息时发生错误。"), Main()->Window(), Msg::KeepOnTop);
        return;
    }
    Shell::openUrl(QUrl(m_links[row], QUrl::StrictMode));
}

bool TRssPage::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true ends the event here, so the list's own double-click handling does not run as
    // well.
    if (watched == lstRss->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        RunCommand([this] { lstRssDblClick(); });
        return true;
    }
    if (watched == lstRss && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            RunCommand([this] { lstRssDblClick(); });
            return true;
        }
    }
    return TModulePage::eventFilter(watched, event);
}
