// db.ini column definitions into the table engine: any db.ini, read, and the table made from it.
#include "FuzzCommon.h"

#include "platform/Errors.h"
#include "store/uMoney.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString dir = Fuzz::scratch();
    Fuzz::writeFile(dir + QStringLiteral("db.ini"), bytes);
    // Kept for the whole run and never destroyed: the connection registry it belongs to may be
    // gone when the program's statics are torn down.
    static TMoney &engine = *new TMoney;
    static bool opened = false;
    engine.DatabaseName = QStringLiteral("zi.vudeva");
    engine.DataDir = dir;
    engine.DbIniFile = dir + QStringLiteral("db.ini");
    try {
        if (!opened) {
            engine.OpenDatabase();
            opened = true;
        }
        for (const char *table : {"shouzhi", "trans", "table_plan"}) {
            engine.TableName = QString::fromLatin1(table);
            engine.TableMode = tmTable;
            engine.FieldCount = engine.ReadFieldCount();
            FUZZ_CHECK(engine.FieldCount >= 0 && engine.FieldCount <= 30);
            engine.LoadFieldDefs();
            if (!engine.TableExists(engine.TableName))
                engine.CreateTable();
            engine.DropTable();
        }
    } catch (const EMojueError &) {
        // Refused with the engine's error: what a bad db.ini must give.
    }
    return 0;
}
