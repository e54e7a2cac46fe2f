#pragma once
// Shared by the tests of the records read back at a start (tst_records, tst_userfolders): a
// program folder with one user, Alpha, whose folder holds the ledger and the plan 装修 (its
// section plan1 in my.ini, its table plan20240101000000 and a ledger row of its source), the
// deletion of that plan, the records set aside in a folder, and a folder copied over another.
#include "TestMain.h"

#include "store/TIntent.h"
#include "store/TPlanDeletion.h"
#include "store/TSqlConnection.h"
#include "store/Tools.h"
#include "tests/mainwin/MainwinFixture.h"

#include <QDir>
#include <QDirIterator>

namespace Fixture {

class TPlanUserFolder {
public:
    TPlanUserFolder()
    {
        MakeUsers(T, {{"Alpha"}});
        TSqlConnection c;
        c.open(U + "zi.vudeva");
        c.execute("create table shouzhi (id integer primary key autoincrement, date varchar(10), kind "
                  "varchar(10), subkind varchar(40), money float, paymode varchar(20), cartype varchar(20), note "
                  "varchar(200), repeat varchar(10), currencymark varchar(10), exchangerate varchar(10), "
                  "foreigncurrency varchar(10), applyto varchar(40), source varchar(40), mark1 varchar(10), "
                  "mark2 varchar(10), mark3 varchar(10), mark4 varchar(10))");
        c.execute("create table plan20240101000000 (id integer primary key autoincrement, sz_id integer)");
        c.execute("insert into shouzhi (date, subkind, note, source) values ('2024-01-01', '餐饮', '午饭', '装修')");
        c.close();
        WriteIniInteger(U + "my.ini", "Plan", "Count", 1);
        WriteIniString(U + "my.ini", "plan1", "PlanName", "装修");
        WriteIniString(U + "my.ini", "plan1", "TableName", "plan20240101000000");
    }

    // The deletion of the plan 装修 with its table and its copies.
    static TPlanDeletion PlanDeletion()
    {
        TPlanDeletion d;
        d.Section = "plan1";
        d.PlanName = "装修";
        d.Table = "plan20240101000000";
        d.Drop = true;
        d.CopiesAction = TPlanDeletion::Copies::Delete;
        return d;
    }

private:
    TestEnv::ProgramFolder m_folder; // first: T and U are made from it

public:
    const QString T = m_folder.path();    // the program folder
    const QString U = T + "users/user1/"; // the user's folder
};

// The records set aside in a folder.
inline QStringList SetAside(const QString &folder)
{
    return QDir(folder).entryList(QStringList{QStringLiteral(".mojue-intent-*") + TIntent::SetAsideMarker() + "*"},
                                  QDir::Files | QDir::Hidden);
}

// Makes `to` hold exactly what `from` holds (links copied as links).
inline void CopyTreeOver(const QString &fromFolder, const QString &toFolder)
{
    const QString from = QDir::cleanPath(fromFolder);
    const QString to = QDir::cleanPath(toFolder);
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isSymLink()) {
            QFile::link(it.fileInfo().symLinkTarget(), target);
        } else if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else {
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(path, target);
        }
    }
}

} // namespace Fixture
