/*
 * Reads one list of the user's list file through TMain::ListItems and lets FillCombo do the
 * filling.
 */
#include "entry/TPickLists.h"

#include "platform/TListWidgets.h"
#include "store/uMainClass.h"

void LoadListToCombo(QComboBox *combo, const QString &prefix, const QString &key, const QString &listFile,
                     bool selectFirst)
{
    FillCombo(combo, TMain::ListItems(prefix, key, listFile), selectFirst);
}
