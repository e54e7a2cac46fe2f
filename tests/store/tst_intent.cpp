// The intent records of changes that span several files: written whole before the first step,
// found at the next start, handed to their kind's handler, removed once the change is whole.
#include "TestMain.h"

#include "platform/Errors.h"
#include "platform/StepPoint.h"
#include "store/TIntent.h"

#include <QDir>

#include <csignal>


// The tests share one folder, and handlers are registered for the whole process, so both must be
// reset between tests; cleanup() does that.
class TestIntent : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Qt Test calls this after every test function, and the kill test also calls it before each
    // round. Hidden files are listed too, so that dot-named leftovers go as well.
    void cleanup()
    {
        TIntent::Unregister(QStringLiteral("test"));
        TIntent::Unregister(QStringLiteral("other"));
        StepPoint::setHook(nullptr);
        for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(m_dir.filePath(name));
    }

    void aRecordIsHandedToItsHandlerAndRemoved()
    {
        // Chinese text and an amount kept as a string, trailing zeros included, must come back
        // exactly.
        const QVariantMap data{{QStringLiteral("old"), QStringLiteral("工行卡")},
                               {QStringLiteral("new"), QStringLiteral("建行卡")},
                               {QStringLiteral("amount"), QStringLiteral("1234567.8900")}};
        TIntent::Begin(m_dir.path(), QStringLiteral("test"), data);
        QVERIFY(QFileInfo::exists(TIntent::RecordPath(m_dir.path(), QStringLiteral("test"))));

        QVariantMap seen;
        TIntent::Register(QStringLiteral("test"), [&](const TIntent &intent) {
            seen = intent.Data;
            return QStringLiteral("已完成上次未完成的操作。");
        });
        // The text a handler returns becomes one entry in the list from Recover().
        QCOMPARE(TIntent::Recover(m_dir.path()), QStringList{QStringLiteral("已完成上次未完成的操作。")});
        QCOMPARE(seen, data);
        QVERIFY(TIntent::Pending(m_dir.path()).isEmpty());
        // Nothing left: a second start tells nothing.
        QCOMPARE(TIntent::Recover(m_dir.path()), QStringList());
    }

    void aHandlerThatFailsKeepsTheRecordForTheNextStart()
    {
        TIntent::Begin(m_dir.path(), QStringLiteral("test"), {});
        int calls = 0;
        // The first call throws and the second succeeds with empty text. The exception's message
        // is reported and the record stays; empty text reports nothing, but the record is removed.
        TIntent::Register(QStringLiteral("test"), [&](const TIntent &) -> QString {
            if (++calls == 1)
                throw EInOutError(QStringLiteral("磁盘已满"));
            return QString();
        });
        QCOMPARE(TIntent::Recover(m_dir.path()), QStringList{QStringLiteral("磁盘已满")});
        QCOMPARE(TIntent::Pending(m_dir.path()).size(), 1);
        QCOMPARE(TIntent::Recover(m_dir.path()), QStringList());
        QCOMPARE(calls, 2);
        QVERIFY(TIntent::Pending(m_dir.path()).isEmpty());
    }

    void aKindWithoutHandlerIsLeftAlone()
    {
        TIntent::Begin(m_dir.path(), QStringLiteral("other"), {});
        QCOMPARE(TIntent::Recover(m_dir.path()), QStringList());
        QCOMPARE(TIntent::Pending(m_dir.path()).size(), 1);
    }

    void kindsAreThePrograms()
    {
        // A kind containing a path is refused with an exception, and the folder stays empty.
        QVERIFY_THROWS_EXCEPTION(EInOutError, TIntent::Begin(m_dir.path(), QStringLiteral("../x"), {}));
        QVERIFY(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void everyUserFolderIsRecovered()
    {
        // A separate folder is used because cleanup() removes only files, not subfolders.
        QTemporaryDir app;
        QVERIFY(QDir(app.path()).mkpath(QStringLiteral("users/user1")));
        QVERIFY(QDir(app.path()).mkpath(QStringLiteral("users/user12")));
        QVERIFY(QDir(app.path()).mkpath(QStringLiteral("users/other")));
        TIntent::Begin(app.path(), QStringLiteral("test"), {{QStringLiteral("n"), 0}});
        TIntent::Begin(app.filePath(QStringLiteral("users/user1")), QStringLiteral("test"), {{QStringLiteral("n"), 1}});
        TIntent::Begin(app.filePath(QStringLiteral("users/user12")), QStringLiteral("test"),
                       {{QStringLiteral("n"), 12}});
        TIntent::Begin(app.filePath(QStringLiteral("users/other")), QStringLiteral("test"), {{QStringLiteral("n"), 99}});
        // Each handler call returns its record's number, so the result shows both which folders
        // were visited and in what order.
        TIntent::Register(QStringLiteral("test"),
                          [](const TIntent &intent) { return intent.Data.value(QStringLiteral("n")).toString(); });
        // The program folder first, then the user folders by name; a folder not named user<N> is no user's.
        QCOMPARE(TIntent::RecoverAll(app.path()), (QStringList{"0", "1", "12"}));
        QCOMPARE(TIntent::Pending(app.filePath(QStringLiteral("users/other"))).size(), 1);
    }

    // A kill at any point of writing a record leaves either no record or the whole record.
    void aKillWhileWritingLeavesNoRecordOrAWholeOne()
    {
        const QVariantMap data{{QStringLiteral("file"), QStringLiteral("zi.vudeva")}};
        int killed = 0;
        // Each round kills the child one step point later, until Begin() gets through without
        // reaching the chosen point and the child ends with 0.
        for (int point = 1;; ++point) {
            cleanup();
            const int end = TestEnv::runInChild([&] {
                TestEnv::killAtStepPoint(point);
                TIntent::Begin(m_dir.path(), QStringLiteral("test"), data);
                return 0;
            });
            // A child ended by a signal is reported as 1000 plus the signal number; any other
            // result is a failure.
            QVERIFY2(end == 0 || end == 1000 + SIGKILL, qPrintable(QString::number(end)));
            const QList<TIntent> pending = TIntent::Pending(m_dir.path());
            QVERIFY(pending.size() <= 1);
            // A record that can be found must be complete; a half-written one must not be listed.
            if (!pending.isEmpty())
                QCOMPARE(pending.first().Data, data);
            if (end == 0) {
                QCOMPARE(pending.size(), 1);
                break;
            }
            ++killed;
            // Stops the loop if the child never finishes normally.
            QVERIFY(point < 50);
        }
        // Without this, the test would pass with no kill at all if the writing no longer went
        // through step points.
        QVERIFY(killed >= 4);
    }
};

MOJUE_TEST_MAIN(TestIntent)
#include "tst_intent.moc"
