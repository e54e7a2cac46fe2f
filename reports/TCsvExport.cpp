#include "reports/TCsvExport.h"

#include "platform/Errors.h"
#include "platform/GbkCodec.h"
#include "platform/SafeSave.h"
#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"

#include <QAbstractItemModel>
#include <QHeaderView>

namespace {

QString Quoted(QString text)
{
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QStringLiteral("\",");
}

} // namespace

QByteArray TCsvExport::GridText(const TDBGrid *grid)
{
    const QAbstractItemModel *model = grid->model();
    QList<int> columns;
    for (int logical : grid->displayOrder())
        if (!grid->horizontalHeader()->isSectionHidden(logical))
            columns << logical;
    QString text;
    for (int c : columns)
        text += Quoted(model->headerData(c, Qt::Horizontal).toString());
    text += QStringLiteral("\r\n");
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c : columns)
            text += Quoted(model->index(r, c).data().toString());
        text += QStringLiteral("\r\n");
    }
    return GbkCodec::encode(text);
}

void TCsvExport::Write(const TDBGrid *grid, const QString &path)
{
    QString reason;
    if (!SafeSave::replace(path, GridText(grid), &reason))
        throw EInOutError(QStringLiteral("无法写入文件“%1”：%2").arg(path, reason));
}

QString TCsvExport::ProposedName(const QDate &date)
{
    return QStringLiteral("shouzhi_") + date.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".csv");
}
