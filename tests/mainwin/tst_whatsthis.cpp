// The what's-this help of the main window: entered by the frame's help button (window managers
// on Linux draw none in the title bar) and by Shift+F1; a click on a control then shows the long
// part of its hint.
#include "TestMain.h"

#include "TLedgerFixture.h"

#include <QToolButton>
#include <QWhatsThis>

namespace {

QWidget *ShownHelpText()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QWhatsThat") && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

class TestWhatsThis : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void helpButtonAndShiftF1_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("help button") << true;
        QTest::newRow("Shift+F1") << false;
    }
    void helpButtonAndShiftF1()
    {
        QFETCH(bool, byButton);
        TLedgerFixture f;
        f.main->resize(900, 600);
        f.ShowMain();
        QToolButton *help = f.main->findChild<QToolButton *>(QStringLiteral("btnFormHelp"));
        QVERIFY(help && help->isVisible());
        QCOMPARE(help->toolTip(), QStringLiteral("Help"));
        if (byButton)
            QTest::mouseClick(help, Qt::LeftButton);
        else
            QTest::keyClick(f.main.get(), Qt::Key_F1, Qt::ShiftModifier);
        QVERIFY(QWhatsThis::inWhatsThisMode());
        TDBGrid *grid = f.page->grdShouZhi;
        QVERIFY(grid->isVisible());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
        QVERIFY(!QWhatsThis::inWhatsThisMode());
        QWidget *text = ShownHelpText();
        QVERIFY(text);
        TestEnv::Shot(text, "whatsthis_grid");
        QWhatsThis::hideText();
        QTRY_VERIFY(!ShownHelpText());
    }
};

MOJUE_TEST_MAIN(TestWhatsThis)
#include "tst_whatsthis.moc"
