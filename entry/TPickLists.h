#pragma once
// A pick list of the user's list.ini (prefix_key) loaded into a combo box of an entry window:
// the items replaced by the list; selectFirst: item 0 selected; otherwise none, an editable
// combo keeping its typed text. An empty or missing list changes nothing at all.
#include <QString>

class QComboBox;

void LoadListToCombo(QComboBox *combo, const QString &prefix, const QString &key, const QString &listFile,
                     bool selectFirst);
