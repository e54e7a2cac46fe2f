#include "mainwin/TGroupBar.h"

#include <QAction>
#include <QFont>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QWidget *Items(QWidget *group)
{
    return group
        ? group->findChild<QWidget *>(group->objectName() + QStringLiteral("Items"), Qt::FindDirectChildrenOnly)
        : nullptr;
}

} // namespace

TGroupBar::TGroupBar(QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(6);
    m_layout->addStretch(1);
    setMinimumWidth(150);
}

QWidget *TGroupBar::AddGroup(const QString &name, const QString &caption, bool open, bool largeCaption)
{
    auto *group = new QWidget(this);
    group->setObjectName(name);
    auto *box = new QVBoxLayout(group);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(1);

    auto *header = new QToolButton(group);
    header->setObjectName(name + QStringLiteral("Caption"));
    header->setText(caption);
    header->setCheckable(true);
    header->setChecked(open);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header->setAutoRaise(false);
    QFont f = header->font();
    f.setBold(true);
    if (largeCaption)
        f.setPointSizeF(f.pointSizeF() * 1.25);
    header->setFont(f);
    box->addWidget(header);

    auto *items = new QWidget(group);
    items->setObjectName(name + QStringLiteral("Items"));
    auto *itemBox = new QVBoxLayout(items);
    itemBox->setContentsMargins(8, 2, 0, 2);
    itemBox->setSpacing(1);
    items->setVisible(open);
    box->addWidget(items);

    connect(header, &QToolButton::toggled, this, [this, name](bool on) { SetGroupOpen(name, on); });
    m_layout->insertWidget(m_layout->count() - 1, group);
    return group;
}

QString TGroupBar::ItemName(const QAction *action)
{
    QString name = action->objectName();
    if (name.startsWith(QLatin1String("act")))
        name = name.mid(3);
    return QStringLiteral("btn") + name;
}

QToolButton *TGroupBar::AddItem(const QString &group, QAction *action)
{
    QWidget *items = Items(Group(group));
    if (!items)
        return nullptr;
    auto *button = new QToolButton(items);
    button->setObjectName(ItemName(action));
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setVisible(action->isVisible());
    connect(action, &QAction::visibleChanged, button, [button, action] { button->setVisible(action->isVisible()); });
    items->layout()->addWidget(button);
    return button;
}

QWidget *TGroupBar::Group(const QString &name) const
{
    return findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
}

QToolButton *TGroupBar::ItemButton(const QAction *action) const
{
    return findChild<QToolButton *>(ItemName(action));
}

bool TGroupBar::IsGroupOpen(const QString &name) const
{
    QWidget *items = Items(Group(name));
    return items && !items->isHidden();
}

void TGroupBar::SetGroupOpen(const QString &name, bool open)
{
    QWidget *group = Group(name);
    QWidget *items = Items(group);
    if (!items)
        return;
    items->setVisible(open);
    if (auto *header = group->findChild<QToolButton *>(name + QStringLiteral("Caption"))) {
        const QSignalBlocker block(header);
        header->setChecked(open);
        header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    }
}
