#pragma once
// A signed-in user with the ledger and transfer tables in the database, and the settings window
// installed on the main window as the program does it.
#include "TTransFixture.h"

#include "admin/uSetup.h"
#include "mainwin/uProgram.h"
#include "platform/Modal.h"
#include "store/uTransBal.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

// A signed-in user with the ledger and transfer tables in the database, and the settings window
// installed on the main window as the program does it.
class TSetupFixture : public TTransFixture {
public:
    TSetupFixture()
    {
        Open(); // the ledger engine is connected from sign-in on
        w = Program::InstallSetup(main.get());
        w->PrepareShow();
    }

    void Choose(int list)
    {
        QTest::mouseClick(w->groupListButtons->button(list), Qt::LeftButton);
        QCOMPARE(w->ShownList(), list);
    }
    QStringList Items() const
    {
        QStringList out;
        for (int i = 0; i < w->lstEditList->count(); ++i)
            out << w->lstEditList->item(i)->text();
        return out;
    }
    static QStringList Saved(int list)
    {
        QStringList out;
        AppMain->LoadListToStrings(out, QString::fromUtf8(TfrmSetup::Lists[list].Prefix),
                                   QString::fromUtf8(TfrmSetup::Lists[list].Key), CurrentUser->ListIni);
        return out;
    }
    static void SetList(int list, const QStringList &items)
    {
        const QString section = QString::fromUtf8(TfrmSetup::Lists[list].Prefix) + QLatin1Char('_')
            + QString::fromUtf8(TfrmSetup::Lists[list].Key);
        EraseIniSection(CurrentUser->ListIni, section);
        if (items.isEmpty())
            return;
        WriteIniInteger(CurrentUser->ListIni, section, QStringLiteral("count"), int(items.size()));
        for (int i = 0; i < items.size(); ++i)
            WriteIniString(CurrentUser->ListIni, section, QStringLiteral("s%1").arg(i + 1), items[i]);
    }
    void Click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    void SelectRow(int row) { w->lstEditList->setCurrentRow(row); }

    // The open in-place editor.
    QLineEdit *Editor() const
    {
        return qobject_cast<QLineEdit *>(w->lstEditList->indexWidget(w->lstEditList->currentIndex()));
    }
    // Types text into the open editor (replacing its text) and closes it with Enter, or
    // cancels it with Escape.
    void FinishEdit(const QString &text, bool cancel = false)
    {
        QLineEdit *editor = Editor();
        QVERIFY(editor);
        if (!cancel) {
            editor->selectAll();
            editor->insert(text);
        }
        QTest::keyClick(editor, cancel ? Qt::Key_Escape : Qt::Key_Return);
        QCoreApplication::processEvents(); // Enter closes the editor through a queued call
        QVERIFY(!Editor());
        QCoreApplication::processEvents(); // the window's handler of the closed editor is queued too
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void EditRow(int row, const QString &text)
    {
        SelectRow(row);
        Click(w->btnListEdit);
        FinishEdit(text);
    }
    int AddLedgerRow(const QString &subkind, const QString &cartype = QString(),
                     const QString &paymode = QStringLiteral("现金"), const QString &applyto = QStringLiteral("本人"),
                     const QString &currency = QString())
    {
        const int id = AddRow(QStringLiteral("2026-03-01"), QStringLiteral("支出"), 10, QString(), subkind);
        ExecSql(
            MoneyShouZhi,
            QStringLiteral("update shouzhi set cartype = ?, paymode = ?, applyto = ?, currencymark = ? where id = ?"),
            {cartype, paymode, applyto, currency, id});
        return id;
    }

    TfrmSetup *w = nullptr;
};
