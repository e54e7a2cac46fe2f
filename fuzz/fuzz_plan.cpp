// Plan files: any my.ini and plan.ini (split at the first 0 byte), every plan and template loaded.
#include "FuzzCommon.h"

#include "plans/uPlan.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype nul = input.indexOf('\0');
    const QString myIni = Fuzz::scratch() + QStringLiteral("my.ini");
    const QString planIni = Fuzz::scratch() + QStringLiteral("plan.ini");
    Fuzz::writeFile(myIni, nul < 0 ? input : input.left(nul));
    Fuzz::writeFile(planIni, nul < 0 ? QByteArray() : input.mid(nul + 1));

    TPlanManage manage;
    manage.TemplateIni = planIni;
    manage.PlanListIni = myIni;
    TPlan plan;
    plan.IniFile = myIni;
    TPlanTemplate templ;
    templ.IniFile = planIni;
    FUZZ_CHECK(manage.GetPlanCount() >= 0);
    const qint32 last = manage.GetPlanLastID();
    FUZZ_CHECK(last >= 0);
    manage.GetTemplateCount();
    const qint32 lastTemplate = manage.GetTemplateLastID();
    for (const qint32 n : {0, 1, 2, 3, last})
        plan.LoadPlan(n);
    FUZZ_CHECK(plan.DetailKindZhichu.size() == plan.DetailKindZhichuCount);
    for (const qint32 n : {0, 1, 2, lastTemplate})
        templ.LoadTemplate(quint16(qBound(0, n, 65535)));
    FUZZ_CHECK(templ.DetailKindShouru.size() == templ.DetailKindShouruCount);
    return 0;
}
