/*
 * Maps a report's query code to a chart id, and the id to the ini section that holds that chart's
 * settings. ReadSettings takes the section from ChartId as it stands, so the id from ChartIdOf
 * must be stored there first.
 */
#include "store/TChart.h"

#include "store/Tools.h"
#include "store/uConst.h"

TChart *ChartInfo = nullptr;

int TChart::ChartIdOf(int queryCode, int current)
{
    switch (queryCode) {
    case qcDayZhichu:
        return ciDayZhichu;
    case qcKindShouru:
        return ciKindShouru;
    case qcKindZhichu:
        return ciKindZhichu;
    case qcPaymodeZhichu:
        return ciPaymodeZhichu;
    case qcPaymodeShouru:
        return ciPaymodeShouru;
    case qcApplytoZhichu:
    case qcApplytoOneZhichu:
        return ciApplytoZhichu;
    case qcApplytoShouru:
    case qcApplytoOneShouru:
        return ciApplytoShouru;
    case qcDayShouru:
        return ciDayShouru;
    case qcCurrencyZhichu:
        return ciCurrencyZhichu;
    case qcApplyto0Zhichu:
        return ciApplyto0Zhichu;
    case qcApplyto0Shouru:
        return ciApplyto0Shouru;
    // A query code without a chart of its own keeps the caller's current id.
    default:
        return current;
    }
}

QString TChart::Section() const
{
    return QStringLiteral("chart_") + QString::number(ChartId);
}

void TChart::ReadSettings(const QString &chartIni, int queryCode, const QString &applyto)
{
    const QString section = Section();
    Title = ReadIniString(chartIni, section, QStringLiteral("ChartTitle"), QString());
    // These two codes share a section, and so a title, with the general applyto reports; the
    // suffix tells them apart: "A" with applyto "B" becomes "A-B".
    if (queryCode == qcApplytoOneZhichu || queryCode == qcApplytoOneShouru)
        Title += QStringLiteral("-") + applyto;
    SeriesType = ReadIniInteger(chartIni, section, QStringLiteral("SeriesType"), stBar);
    XLabel = ReadIniString(chartIni, section, QStringLiteral("XLabel"), QString());
    YValues = ReadIniString(chartIni, section, QStringLiteral("YValues"), QString());
}
