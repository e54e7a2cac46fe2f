/*
 * Shows one folder within its tree and moves to another when a line is opened. Mouse and keyboard
 * both end in openItem(), which goes through setDirectory(); that stores the folder in m_dir, has
 * fill() rebuild the list from it and then emits the signal. The full path travels in the item's
 * data, because the visible text is indented and holds just a name.
 */
#include "platform/TDirListBox.h"

#include "platform/TApplication.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>

namespace {

constexpr int PathRole = Qt::UserRole + 1;

QString Clean(const QString &path)
{
    // Gives one spelling per path, "/home/a/../b/" becoming "/home/b", so that comparing with
    // m_dir as text works.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

TDirListBox::TDirListBox(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemDoubleClicked, this, &TDirListBox::openItem);
}

QString TDirListBox::pathOf(const QListWidgetItem *item)
{
    return item ? item->data(PathRole).toString() : QString();
}

bool TDirListBox::setDirectory(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    const QString dir = Clean(path);
    const bool changed = dir != m_dir;
    m_dir = dir;
    // Runs even for the same folder, which rereads it, and before the signal, so a listener finds
    // the new list.
    fill();
    if (changed)
        emit directoryChanged(m_dir);
    return true;
}

void TDirListBox::refresh()
{
    QString dir = m_dir;
    // Climbs until a folder exists: with "/a/b" deleted, "/a/b/c" leads to "/a". The root is its
    // own parent, which ends the climb.
    while (!dir.isEmpty() && !QFileInfo(dir).isDir()) {
        const QString up = QFileInfo(dir).path();
        if (up == dir)
            break;
        dir = up;
    }
    if (dir != m_dir && !dir.isEmpty()) {
        setDirectory(dir);
        return;
    }
    fill();
}

void TDirListBox::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        openItem(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TDirListBox::openItem(QListWidgetItem *item)
{
    // The path is copied out first, because fill() clears the list and deletes the item.
    const QString path = pathOf(item);
    if (!path.isEmpty())
        setDirectory(path);
}

void TDirListBox::fill()
{
    clear();
    if (m_dir.isEmpty())
        return;
    const QIcon closed = StandardIcon(QStyle::SP_DirClosedIcon);
    const QIcon open = StandardIcon(QStyle::SP_DirOpenIcon);

    // Ancestors from the root down, then the folder itself.
    QStringList chain;
    // For "/home/a" the chain becomes "/", "/home", "/home/a", at depths 0, 1 and 2; the
    // subfolders follow at depth 3, indented by six spaces.
    for (QString dir = m_dir;;) {
        chain.prepend(dir);
        const QString up = QFileInfo(dir).path();
        if (up == dir || up.isEmpty())
            break;
        dir = up;
    }
    int depth = 0;
    QListWidgetItem *current = nullptr;
    for (const QString &dir : std::as_const(chain)) {
        // The root has an empty file name, so its path serves as the name.
        const QString name = dir == QLatin1String("/") ? dir : QFileInfo(dir).fileName();
        auto *item = new QListWidgetItem(open, QString(depth * 2, QLatin1Char(' ')) + name, this);
        item->setData(PathRole, dir);
        item->setToolTip(dir);
        current = item;
        ++depth;
    }
    const QStringList subs = QDir(m_dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString &sub : subs) {
        auto *item = new QListWidgetItem(closed, QString(depth * 2, QLatin1Char(' ')) + sub, this);
        item->setData(PathRole, QDir(m_dir).filePath(sub));
        item->setToolTip(item->data(PathRole).toString());
    }
    if (current) {
        QFont bold = current->font();
        bold.setBold(true);
        current->setFont(bold);
        setCurrentItem(current);
    }
}
