#pragma once
// Filling and reading list boxes and combo boxes from plain lists of texts (the pick lists of
// list.ini are read and written by the store, store/uMainClass.h), and the list-box commands of
// the list editors.
#include <QStringList>

class QComboBox;
class QListWidget;

// Replaces the box's items with the list and selects the first (none when the list is empty).
void FillListBox(QListWidget *box, const QStringList &items);
// The items' texts in the box's order.
QStringList ListBoxTexts(const QListWidget *box);
// Replaces the combo's items with the list. selectFirst: item 0 selected; otherwise none, an
// editable combo keeping its typed text. An empty list changes nothing at all.
void FillCombo(QComboBox *combo, const QStringList &items, bool selectFirst);

// The selected item removed (the one above it, or the new first, selected next), or moved one
// place up or down with the selection; nothing without a selected item or at the list's end.
void ListBoxDeleteSelected(QListWidget *box);
void ListBoxMoveUp(QListWidget *box);
void ListBoxMoveDown(QListWidget *box);

// A suggestion list: its items replaced by the values and its height fitted to them (0 when
// empty, see SuggestionListHeight).
void ShowSuggestions(QListWidget *box, const QStringList &values);
// The height of a suggestion list of count items: below 7 items every row shows, from 7 on the
// list is 130/15 rows high (130 pixels at 15-pixel rows). A row is as tall as the list draws it,
// never below the font's line height (Chinese glyphs are taller than 15 pixels) nor 15 pixels.
int SuggestionListHeight(const QListWidget *box, int count);
