#include "platform/TListWidgets.h"

#include <QComboBox>
#include <QListWidget>

namespace {

// The row of the selected item, or -1.
int selectedRow(const QListWidget *box)
{
    if (!box)
        return -1;
    const QList<QListWidgetItem *> selected = box->selectedItems();
    return selected.isEmpty() ? -1 : box->row(selected.first());
}

void swapTexts(QListWidget *box, int a, int b)
{
    const QString text = box->item(a)->text();
    box->item(a)->setText(box->item(b)->text());
    box->item(b)->setText(text);
}

} // namespace

void FillListBox(QListWidget *box, const QStringList &items)
{
    box->clear();
    box->addItems(items);
    box->setCurrentRow(items.isEmpty() ? -1 : 0);
}

QStringList ListBoxTexts(const QListWidget *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->item(i)->text();
    return texts;
}

void FillCombo(QComboBox *combo, const QStringList &items, bool selectFirst)
{
    if (items.isEmpty())
        return;
    // clear() also clears the text typed into an editable combo: keep it.
    const QString typed = combo->isEditable() ? combo->currentText() : QString();
    combo->clear();
    combo->addItems(items);
    if (selectFirst) {
        combo->setCurrentIndex(0);
    } else {
        combo->setCurrentIndex(-1);
        if (combo->isEditable())
            combo->setEditText(typed);
    }
}

void ListBoxDeleteSelected(QListWidget *box)
{
    const int row = selectedRow(box);
    if (row < 0)
        return;
    delete box->takeItem(row);
    box->setCurrentRow(box->count() == 0 ? -1 : qMax(0, row - 1));
}

void ListBoxMoveUp(QListWidget *box)
{
    const int row = selectedRow(box);
    if (row <= 0)
        return;
    swapTexts(box, row, row - 1);
    box->setCurrentRow(row - 1);
}

void ListBoxMoveDown(QListWidget *box)
{
    const int row = selectedRow(box);
    if (row < 0 || row + 1 >= box->count())
        return;
    swapTexts(box, row, row + 1);
    box->setCurrentRow(row + 1);
}

void ShowSuggestions(QListWidget *box, const QStringList &values)
{
    box->clear();
    box->addItems(values);
    box->setFixedHeight(SuggestionListHeight(box, box->count()));
}

int SuggestionListHeight(const QListWidget *box, int count)
{
    if (count <= 0)
        return 0;
    int row = qMax(15, box->fontMetrics().height());
    if (box->count() > 0)
        row = qMax(row, box->sizeHintForRow(0));
    const int frame = 2 * box->frameWidth();
    return (count < 7 ? row * count : (row * 130 + 14) / 15) + frame;
}
