#include "reports/TCsvExport.h"

#include "platform/Errors.h"
#include "platform/GbkCodec.h"
#include "platform/SafeSave.h"
#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"
#include "platform/TRowSet.h"
#include "platform/TSortProxy.h"
#include "platform/ValueText.h"

#include <QAbstractItemModel>
#include <QHeaderView>

namespace {

QString Quoted(QString text)
{
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QStringLiteral("\",");
}

} // namespace

namespace {

constexpr int kBlockRows = 2000;

// Hands the GBK text to `sink` a block of rows at a time; false when `progress` stopped it or
// `sink` failed.
bool EmitText(const TDBGrid *grid, const std::function<bool(const QByteArray &)> &sink, const TProgressFunc &progress)
{
    const QAbstractItemModel *model = grid->model();
    const TSortProxy *proxy = grid->sortProxy();
    const TGridModel *source = grid->dataSource();
    QList<int> columns;
    for (int logical : grid->displayOrder())
        if (!grid->horizontalHeader()->isSectionHidden(logical))
            columns << logical;
    QString text;
    for (int c : columns)
        text += Quoted(model->headerData(c, Qt::Horizontal).toString());
    text += QStringLiteral("\r\n");
    const int rows = model->rowCount();
    for (int r = 0; r < rows; ++r) {
        // The stored value of each cell as plain text (dates as stored, numbers in their shortest
        // decimal form without group separators), never the display format's rounded text.
        const int row = proxy->sourceRow(r);
        const TRowSet *set = source ? source->rowSet() : nullptr;
        for (int c : columns)
            text += Quoted(set && row >= 0 ? set->text(row, c)
                                           : ValueToText(model->index(r, c).data(TGridModel::RawValueRole)));
        text += QStringLiteral("\r\n");
        if ((r + 1) % kBlockRows == 0 || r + 1 == rows) {
            if (!sink(GbkCodec::encode(text)))
                return false;
            text.clear();
            if (progress && !progress(r + 1, rows))
                return false;
        }
    }
    return text.isEmpty() || sink(GbkCodec::encode(text));
}

} // namespace

QByteArray TCsvExport::GridText(const TDBGrid *grid)
{
    QByteArray bytes;
    EmitText(grid, [&bytes](const QByteArray &block) {
        bytes += block;
        return true;
    }, {});
    return bytes;
}

bool TCsvExport::Write(const TDBGrid *grid, const QString &path, const TProgressFunc &progress)
{
    // The text is made a block of rows at a time (progress told after each), then saved whole.
    QByteArray bytes;
    const bool whole = EmitText(grid, [&bytes](const QByteArray &block) {
        bytes += block;
        return true;
    }, progress);
    if (!whole)
        return false; // stopped: no file written
    QString reason;
    if (!SafeSave::replace(path, bytes, &reason))
        throw EInOutError(QStringLiteral("无法写入文件“%1”：%2").arg(path, reason));
    return true;
}

QString TCsvExport::ProposedName(const QDate &date)
{
    return QStringLiteral("shouzhi_") + date.toString(QStringLiteral("yyMMdd"));
}
