// The store without widgets: a session, the table engine on a user's database with the shipped
// db.ini, a transaction and the pick lists, in a program with no QApplication.
#include "platform/Errors.h"
#include "platform/TRowSet.h"
#include "store/TSession.h"
#include "store/TTransaction.h"
#include "store/Tools.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestStoreOnly : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void engineWorksWithoutWidgets()
    {
        QVERIFY(!QCoreApplication::instance()->inherits("QGuiApplication"));
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        QVERIFY(QFile::copy(QStringLiteral(MOJUE_LAYOUT_DIR "/config/db.ini"), folder + QStringLiteral("db.ini")));

        TSession session;
        TMoney *m = MoneyPrice;
        m->DatabaseName = QStringLiteral("zi.vudeva");
        m->DataDir = folder;
        m->DbIniFile = folder + QStringLiteral("db.ini");
        m->OpenDatabase();
        m->TableName = QStringLiteral("price");
        m->FieldCount = m->ReadFieldCount();
        m->LoadFieldDefs();
        m->CreateTable();
        {
            TTransaction tx(m->Conn);
            m->InsertFromList({QStringLiteral("2026-03-01"), QStringLiteral("苹果"), QStringLiteral("斤"),
                               QStringLiteral("3.5"), QString()});
            tx.commit();
        }
        {
            TTransaction tx(m->Conn);
            m->InsertFromList({QStringLiteral("2026-03-02"), QStringLiteral("梨"), QStringLiteral("斤"),
                               QStringLiteral("2"), QString()});
        } // rolled back
        QCOMPARE(m->CountRows(QStringLiteral("price")), 1);
        m->BuildSelect();
        m->OpenQuery(); // no grid: the rows are read all the same
        QCOMPARE(m->Query->rows()->rowCount(), 1);

        const QString list = folder + QStringLiteral("list.ini");
        AppMain->SaveListFromStrings({QStringLiteral("餐饮"), QStringLiteral("交通")}, QStringLiteral("shouzhi"),
                                     QStringLiteral("zhichu"), list);
        QCOMPARE(TMain::ListItems(QStringLiteral("shouzhi"), QStringLiteral("zhichu"), list),
                 (QStringList{QStringLiteral("餐饮"), QStringLiteral("交通")}));
    }
};

QTEST_GUILESS_MAIN(TestStoreOnly)
#include "tst_storeonly.moc"
