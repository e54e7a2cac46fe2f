#include "mainwin/TToolbarLayout.h"

#include "store/Tools.h"

#include <QAction>
#include <QToolBar>

namespace {

const QString kHidden = QStringLiteral("##");

QAction *Find(const QToolBar *toolbar, const QString &name)
{
    const QList<QAction *> actions = toolbar->actions();
    for (QAction *action : actions) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

} // namespace

namespace TToolbarLayout {

QStringList Controls(const QToolBar *toolbar)
{
    QStringList names;
    const QList<QAction *> actions = toolbar->actions();
    for (const QAction *action : actions)
        names.append((action->isVisible() ? QString() : kHidden) + action->objectName());
    return names;
}

int TextOption(const QToolBar *toolbar)
{
    switch (toolbar->toolButtonStyle()) {
    case Qt::ToolButtonIconOnly:
        return 0;
    case Qt::ToolButtonTextUnderIcon:
        return 2;
    case Qt::ToolButtonTextOnly:
        return 3;
    default:
        return 1;
    }
}

void SetTextOption(QToolBar *toolbar, int option)
{
    static const Qt::ToolButtonStyle styles[] = {Qt::ToolButtonIconOnly, Qt::ToolButtonTextBesideIcon,
                                                 Qt::ToolButtonTextUnderIcon, Qt::ToolButtonTextOnly};
    if (option >= 0 && option < 4)
        toolbar->setToolButtonStyle(styles[option]);
}

void Save(const QToolBar *toolbar, const QString &iniFile)
{
    const QString section = toolbar->objectName();
    const QStringList controls = Controls(toolbar);
    TIniBatch ini(iniFile);
    ini.WriteInteger(section, QStringLiteral("TextOptions"), TextOption(toolbar));
    ini.WriteInteger(section, QStringLiteral("Count"), int(controls.size()));
    for (int i = 0; i < controls.size(); ++i)
        ini.WriteString(section, QStringLiteral("Control%1").arg(i), controls[i]);
    ini.Save();
}

void Place(QToolBar *toolbar, const QString &name, int index, bool visible)
{
    QAction *action = Find(toolbar, name);
    if (!action)
        return;
    const QList<QAction *> actions = toolbar->actions();
    if (actions.indexOf(action) != index) {
        toolbar->removeAction(action);
        const QList<QAction *> rest = toolbar->actions();
        toolbar->insertAction(index < rest.size() ? rest[index] : nullptr, action);
    }
    action->setVisible(visible);
}

void Restore(QToolBar *toolbar, const QString &iniFile)
{
    const QString section = toolbar->objectName();
    const int count = ReadIniInteger(iniFile, section, QStringLiteral("Count"), 0);
    if (count > 0 && count == toolbar->actions().size()) {
        for (int i = 0; i < count; ++i) {
            QString name = ReadIniString(iniFile, section, QStringLiteral("Control%1").arg(i), QString());
            if (name.isEmpty())
                continue;
            const bool hidden = name.startsWith(kHidden);
            if (hidden)
                name = name.mid(kHidden.size());
            Place(toolbar, name, i, !hidden);
        }
        toolbar->update();
    }
    const int option = ReadIniInteger(iniFile, section, QStringLiteral("TextOptions"), -1);
    if (option != -1)
        SetTextOption(toolbar, option);
}

} // namespace TToolbarLayout
