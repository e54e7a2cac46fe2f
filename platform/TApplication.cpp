/*
 * Runs event delivery and user commands inside one exception boundary, RunCommand, which gets its
 * text from ErrorText and shows it through Msg::error. Event delivery tells the paint observer
 * only after the handler has returned or its error has been shown. The two icon functions share a
 * cache that lasts as long as the current style.
 */
#include "platform/TApplication.h"

#include "platform/Errors.h"
#include "platform/Messages.h"

#include <QHash>
#include <QPointer>
#include <QStyle>
#include <new>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

namespace {

TApplication::PaintObserver &PaintObserverSet()
{
    // Created at first use, so an observer can be set before the application object exists.
    static TApplication::PaintObserver observer;
    return observer;
}

} // namespace

void TApplication::setPaintObserver(PaintObserver observer)
{
    PaintObserverSet() = std::move(observer);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    // Read before delivery, so the test below does not touch the event after its handler has run.
    const QEvent::Type type = event->type();
    // Stays false when the handler throws, so Qt is then told the event was not handled.
    bool handled = false;
    RunCommand([&] { handled = QApplication::notify(receiver, event); });
    if ((type == QEvent::Paint || type == QEvent::UpdateRequest) && PaintObserverSet())
        PaintObserverSet()(receiver, type);
    return handled;
}

QString ErrorText(const std::exception &e)
{
    if (auto *own = dynamic_cast<const EMojueError *>(&e))
        return own->message();
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return QStringLiteral("内存不足，无法完成这个操作。");
    return QString::fromLocal8Bit(e.what());
}

bool RunCommand(const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (const std::exception &e) {
        Msg::error(ErrorText(e));
    } catch (...) {
        Msg::error(QStringLiteral("未知错误。"));
    }
    return false;
}

QIcon StandardIcon(QStyle::StandardPixmap pixmap)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return QIcon();
    // Becomes null when the style is destroyed, so a new style at the same address is not mistaken
    // for the old one.
    static QPointer<QStyle> madeBy;
    static QHash<int, QIcon> icons;
    QStyle *style = QApplication::style();
    if (madeBy != style) {
        icons.clear();
        madeBy = style;
    }
    auto found = icons.constFind(int(pixmap));
    if (found == icons.constEnd())
        found = icons.insert(int(pixmap), style->standardIcon(pixmap));
    return *found;
}

QList<QIcon> StandardImages(int size)
{
    QList<QIcon> images;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return images;
    // An icon's place here is its index in the returned list; reordering changes which picture an
    // index gives.
    const QStyle::StandardPixmap pixmaps[] = {
        QStyle::SP_FileIcon,
        QStyle::SP_DialogSaveButton,
        QStyle::SP_DialogOpenButton,
        QStyle::SP_TrashIcon,
        QStyle::SP_FileDialogDetailedView,
        QStyle::SP_BrowserReload,
        QStyle::SP_DialogApplyButton,
        QStyle::SP_DialogCancelButton,
        QStyle::SP_MessageBoxInformation,
        QStyle::SP_ComputerIcon,
        QStyle::SP_DirHomeIcon,
        QStyle::SP_DialogHelpButton,
    };
    for (QStyle::StandardPixmap p : pixmaps)
        images << QIcon(StandardIcon(p).pixmap(size, size));
    return images;
}
