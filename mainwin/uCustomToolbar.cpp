#include "mainwin/uCustomToolbar.h"

#include "mainwin/TToolbarLayout.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString Caption(QToolBar *toolbar, QAction *action)
{
    if (action->isSeparator())
        return QStringLiteral("（分隔）");
    QString text = action->text();
    if (auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(action))) {
        if (QAction *shown = button->defaultAction())
            text = shown->text().isEmpty() ? shown->toolTip() : shown->text();
    }
    text.remove(QLatin1Char('&'));
    return text.isEmpty() ? action->objectName() : text;
}

} // namespace

TfrmCustomToolbar::TfrmCustomToolbar(QToolBar *toolbar, QWidget *parent) : QDialog(parent), m_toolbar(toolbar)
{
    setObjectName(QStringLiteral("frmCustomToolbar"));
    setWindowTitle(QStringLiteral("墨蕨账簿-自定义工具栏"));

    lstControls = new QListWidget(this);
    lstControls->setObjectName(QStringLiteral("lstControls"));
    const QList<QAction *> actions = toolbar->actions();
    for (QAction *action : actions) {
        auto *item = new QListWidgetItem(Caption(toolbar, action), lstControls);
        item->setData(Qt::UserRole, action->objectName());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(action->isVisible() ? Qt::Checked : Qt::Unchecked);
    }
    if (lstControls->count() > 0)
        lstControls->setCurrentRow(0);

    btnMoveUp = new QPushButton(QStringLiteral("上移"), this);
    btnMoveUp->setObjectName(QStringLiteral("btnMoveUp"));
    btnMoveDown = new QPushButton(QStringLiteral("下移"), this);
    btnMoveDown->setObjectName(QStringLiteral("btnMoveDown"));
    cboTextOptions = new QComboBox(this);
    cboTextOptions->setObjectName(QStringLiteral("cboTextOptions"));
    cboTextOptions->addItems({QStringLiteral("只显示图标"), QStringLiteral("文字在图标右侧"),
                              QStringLiteral("文字在图标下方"), QStringLiteral("只显示文字")});
    cboTextOptions->setCurrentIndex(TToolbarLayout::TextOption(toolbar));
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {btnMoveUp, btnMoveDown, btnOK, btnCancel})
        b->setAutoDefault(false);

    auto *side = new QVBoxLayout;
    side->addWidget(btnMoveUp);
    side->addWidget(btnMoveDown);
    side->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addWidget(lstControls, 1);
    top->addLayout(side);
    auto *options = new QHBoxLayout;
    options->addWidget(new QLabel(QStringLiteral("按钮文字："), this));
    options->addWidget(cboTextOptions, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    auto *box = new QVBoxLayout(this);
    box->addWidget(new QLabel(QStringLiteral("勾选要显示的按钮，用“上移”“下移”调整顺序："), this));
    box->addLayout(top);
    box->addLayout(options);
    box->addLayout(bottom);
    resize(360, 420);

    connect(btnMoveUp, &QPushButton::clicked, this, &TfrmCustomToolbar::btnMoveUpClick);
    connect(btnMoveDown, &QPushButton::clicked, this, &TfrmCustomToolbar::btnMoveDownClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmCustomToolbar::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmCustomToolbar::Move(int step)
{
    const int row = lstControls->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= lstControls->count())
        return;
    QListWidgetItem *item = lstControls->takeItem(row);
    lstControls->insertItem(to, item);
    lstControls->setCurrentRow(to);
}

void TfrmCustomToolbar::btnMoveUpClick()
{
    Move(-1);
}
void TfrmCustomToolbar::btnMoveDownClick()
{
    Move(1);
}

void TfrmCustomToolbar::btnOKClick()
{
    for (int i = 0; i < lstControls->count(); ++i) {
        const QListWidgetItem *item = lstControls->item(i);
        TToolbarLayout::Place(m_toolbar, item->data(Qt::UserRole).toString(), i, item->checkState() == Qt::Checked);
    }
    TToolbarLayout::SetTextOption(m_toolbar, cboTextOptions->currentIndex());
    accept();
}
