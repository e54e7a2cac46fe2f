// Saved toolbar layouts: restore rules, and the customise command with its dialog.
#include "TestMain.h"

#include "MainwinFixture.h"
#include "mainwin/TToolbarLayout.h"
#include "mainwin/uCustomToolbar.h"
#include "mainwin/uMain.h"
#include "pages/TModulePage.h"
#include "platform/Messages.h"
#include "store/Tools.h"
#include "store/uMainClass.h"
#include "store/uUser.h"

#include <QAction>
#include <QListWidget>
#include <QToolBar>
#include <QToolButton>

using namespace Fixture;

namespace {

// Positions count in this list: the tests below rely on btnSearch at 5, btnPrint at 8 and a length
// of 12, so a new or moved name means changing their literals too.
const QStringList kShouZhi{"btnInsertRecord", "btnEditRecord", "btnDeleteRecord", "btnSZQueryMonth",
                           "btnSZDateRange",  "btnSearch",     "btnShouZhiSort",  "btnPrintPreview",
                           "btnPrint",        "RzSpacer3",     "btnExportCSV",    "btnCustomToolbar"};
const QStringList kSZK{"btnSZKDay",   "btnSZKSubKind", "btnSZKPaymode", "btnSZKApplyto", "btnSZKCurrency",
                       "btnSZKChart", "RzToolButton1", "RzToolButton2", "RzSpacer4",     "RzToolButton17"};

// A toolbar as the pages build theirs: a named button per control, separators for spacers.
QToolBar *MakeToolbar(const QString &name, const QStringList &controls, QWidget *parent)
{
    auto *toolbar = new QToolBar(parent);
    toolbar->setObjectName(name);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon); // the design value
    for (const QString &control : controls) {
        if (control.startsWith("RzSpacer")) {
            // A separator has no button, so its name can only sit on the QAction that addSeparator
            // returns.
            toolbar->addSeparator()->setObjectName(control);
            continue;
        }
        auto *button = new QToolButton;
        button->setObjectName(control);
        button->setText(control);
        // The name goes on both objects: findChild<QToolButton *> finds the button, while the
        // action that addWidget returns carries it in the toolbar's action list, as for the
        // separators. The toolbar takes ownership of the button.
        toolbar->addWidget(button)->setObjectName(control);
    }
    return toolbar;
}

// Lists the controls in toolbar order. A hidden one keeps its place and comes back with "##"
// before its name, which is also how my.ini stores it.
QStringList Order(const QToolBar *toolbar)
{
    return TToolbarLayout::Controls(toolbar);
}

// One page that answers for two modules, each with its own toolbar, so the customise command has
// to choose the toolbar by the current module and not just by the page. Module 3 belongs to no
// toolbar here.
class TToolbarPage : public TModulePage {
public:
    explicit TToolbarPage(TfrmMain *main) : TModulePage(main, "tabToolbars")
    {
        ShouZhi = MakeToolbar("toolbarShouZhi", kShouZhi, this);
        SZK = MakeToolbar("toolbarSZK", kSZK, this);
    }
    QList<int> ModuleIds() const override { return {1, 2}; }
    QToolBar *ShouZhi;
    QToolBar *SZK;
};

} // namespace

// The temporary folder lives as long as the test object, so init() deletes my.ini and the recorded
// messages before each test and data row; otherwise a layout saved by one would be restored in the
// next.
class TestToolbar : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString MyIni() const { return m_dir.filePath("my.ini"); }

private Q_SLOTS:
    void init()
    {
        QFile::remove(MyIni());
        Msg::clearShown();
    }

    void restoreAppliesAMatchingLayout()
    {
        QWidget host;
        QToolBar *toolbar = MakeToolbar("toolbarShouZhi", kShouZhi, &host);
        host.show();
        QStringList saved = kShouZhi;
        saved.swapItemsAt(0, 5); // btnSearch first, btnInsertRecord at 5
        QString text = "[toolbarShouZhi]\nTextOptions=2\nCount=12\n";
        // Only index 5 gets the hidden mark: the lines run Control0=btnSearch up to
        // Control5=##btnInsertRecord and on to Control11=btnCustomToolbar.
        for (int i = 0; i < saved.size(); ++i)
            text += QStringLiteral("Control%1=%2%3\n").arg(i).arg(i == 5 ? "##" : "", saved[i]);
        WriteText(MyIni(), text);
        TToolbarLayout::Restore(toolbar, MyIni());
        QStringList expected = saved;
        expected[5] = "##btnInsertRecord";
        QCOMPARE(Order(toolbar), expected);
        // Lets pending layout work run first, so that the hidden state checked next is the one
        // that lasts and not one the toolbar's layout is about to change.
        QCoreApplication::processEvents();
        QVERIFY(toolbar->findChild<QToolButton *>("btnInsertRecord")->isHidden());
        QVERIFY(!toolbar->findChild<QToolButton *>("btnSearch")->isHidden());
        QCOMPARE(toolbar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    }

    // A Count that differs from the toolbar's own number of controls (11 against 12) discards the
    // saved order and hidden marks as a whole, yet TextOptions is still applied.
    void restoreIgnoresAnotherCountButTheTextOption()
    {
        QWidget host;
        QToolBar *toolbar = MakeToolbar("toolbarShouZhi", kShouZhi, &host);
        WriteText(MyIni(),
                  "[toolbarShouZhi]\nTextOptions=0\nCount=11\nControl0=btnSearch\nControl1=##btnInsertRecord\n");
        TToolbarLayout::Restore(toolbar, MyIni());
        QCOMPARE(Order(toolbar), kShouZhi);
        QCOMPARE(toolbar->toolButtonStyle(), Qt::ToolButtonIconOnly);
        // Nothing saved: nothing changes.
        QFile::remove(MyIni());
        // Text only is neither the design style nor the icon-only style left by the first restore,
        // so a fallback to either would show up.
        toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        TToolbarLayout::Restore(toolbar, MyIni());
        QCOMPARE(toolbar->toolButtonStyle(), Qt::ToolButtonTextOnly);
    }

    void customiseCommandSavesPerPage_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");
        QTest::newRow("ledger") << 1 << "toolbarShouZhi" << 12 << "收支工具栏自定义已经保存。";
        QTest::newRow("statistics") << 2 << "toolbarSZK" << 10 << "收支归类分析工具栏自定义已经保存。";
        // No page serves module 3. The empty section tells the test to expect no dialog, no
        // message and no file.
        QTest::newRow("transfers") << 3 << "" << 0 << "";
    }
    void customiseCommandSavesPerPage()
    {
        QFETCH(int, module);
        QFETCH(QString, section);
        QFETCH(int, count);
        QFETCH(QString, message);
        // Declared before the main window, so it is destroyed after it and the folder outlasts the
        // window.
        TestEnv::ProgramFolder folder;
        TfrmMain main;
        main.AddPage(new TToolbarPage(&main));
        CurrentUser->MyIni = MyIni();
        AppMain->CurrentModule = module;
        TModalScript script;
        // The step has to be queued before the trigger, because the dialog is modal and the
        // trigger does not return until something closes it.
        script.Then(Press("btnCancel"));
        main.Action("actFuncCustomToolbar")->trigger();
        if (section.isEmpty()) {
            QVERIFY(script.Run().isEmpty());
            QVERIFY(Msg::shownTexts().isEmpty());
            QVERIFY(!QFile::exists(MyIni()));
            return;
        }
        // The dialog was cancelled, and the layout is still saved and reported, with a message
        // that names the page's toolbar.
        QCOMPARE(script.Run(), QStringList{"frmCustomToolbar"});
        QCOMPARE(Msg::shownTexts(), QStringList{message});
        QCOMPARE(Msg::shownMessages().first().icon, Msg::Information);
        // Saved even when nothing changed.
        QCOMPARE(ReadIniSectionKeys(MyIni(), section).mid(0, 3), (QStringList{"TextOptions", "Count", "Control0"}));
        // The default of 0 matches neither 12 nor 10, so a missing Count fails as well.
        QCOMPARE(ReadIniInteger(MyIni(), section, "Count", 0), count);
    }

    void customiseDialogMovesAndHides()
    {
        TestEnv::ProgramFolder folder;
        TfrmMain main;
        auto *page = new TToolbarPage(&main);
        main.AddPage(page);
        CurrentUser->MyIni = MyIni();
        // A section of somebody else's, to prove below that saving a layout keeps the rest of the
        // file.
        WriteText(MyIni(), "[other]\nkeep=1\n");
        AppMain->CurrentModule = 1;
        TModalScript script;
        script.Then([](QDialog &d) -> int {
            auto *list = d.findChild<QListWidget *>("lstControls");
            STEP_COMPARE(list->count(), 12);
            list->setCurrentRow(5); // btnSearch
            // Five clicks carry row 5 to row 0 without selecting again, so the selection has to
            // travel with the moved item.
            for (int i = 0; i < 5; ++i)
                Click(d, "btnMoveUp");
            Click(d, "btnMoveUp"); // already first: nothing
            STEP_COMPARE(list->item(0)->data(Qt::UserRole).toString(), QStringLiteral("btnSearch"));
            // Moving btnSearch from 5 to 0 pushes only rows 0 to 4 down by one; row 8 is still
            // btnPrint.
            list->item(8)->setCheckState(Qt::Unchecked); // btnPrint
            Click(d, "btnOK");
            return d.result();
        });
        main.Action("actFuncCustomToolbar")->trigger();
        QStringList expected{"btnSearch",       "btnInsertRecord", "btnEditRecord",  "btnDeleteRecord",
                             "btnSZQueryMonth", "btnSZDateRange",  "btnShouZhiSort", "btnPrintPreview",
                             "##btnPrint",      "RzSpacer3",       "btnExportCSV",   "btnCustomToolbar"};
        QCOMPARE(Order(page->ShouZhi), expected);
        // The whole file is compared byte for byte: the foreign section first, CRLF line ends, and
        // TextOptions=1, which stands for the text-beside-icon style set in MakeToolbar.
        QString saved = "[other]\r\nkeep=1\r\n[toolbarShouZhi]\r\nTextOptions=1\r\nCount=12\r\n";
        for (int i = 0; i < expected.size(); ++i)
            saved += QStringLiteral("Control%1=%2\r\n").arg(i).arg(expected[i]);
        QCOMPARE(ReadBytes(MyIni()), saved.toLatin1());

        // The next sign-in restores it on a toolbar in design order.
        QWidget host;
        QToolBar *fresh = MakeToolbar("toolbarShouZhi", kShouZhi, &host);
        TToolbarLayout::Restore(fresh, MyIni());
        QCOMPARE(Order(fresh), expected);
    }
};

MOJUE_TEST_MAIN(TestToolbar)
#include "tst_toolbar.moc"
