#include "store/vrnCsvParser.h"

#include "platform/Errors.h"
#include "platform/GbkCodec.h"

#include <QBuffer>
#include <QFile>

namespace {
constexpr char Quote = '"';

enum TScanState { ssFieldStart, ssUnquoted, ssQuoted, ssAfterInnerQuote };
} // namespace

void SplitCsvFields(const char *Line, qsizetype Size, char Delimiter, QByteArray &Bytes, QList<qsizetype> &Ends)
{
    // The field being read is Bytes from the end of the last field appended up to `o`; every
    // byte of the line gives at most one byte of a field.
    Ends.resize(0);
    Bytes.resize(Size);
    char *const base = Bytes.data();
    char *o = base;
    auto append = [&] { Ends.append(o - base); };
    TScanState state = ssFieldStart;
    for (qsizetype i = 0; i < Size; ++i) {
        const char b = Line[i];
        const bool last = i == Size - 1;
        switch (state) {
        case ssFieldStart:
            o = base + (Ends.isEmpty() ? 0 : Ends.last());
            if (b == Quote) {
                state = ssQuoted;
            } else if (b == Delimiter) {
                append();
                if (last)
                    append();
            } else {
                *o++ = b;
                if (last)
                    append();
                state = ssUnquoted;
            }
            break;
        case ssUnquoted:
            if (b == Delimiter) {
                append();
                if (last)
                    append();
                state = ssFieldStart;
            } else {
                *o++ = b;
                if (last)
                    append();
            }
            break;
        case ssQuoted:
            if (b == Quote) {
                if (last)
                    append();
                else if (Line[i + 1] == Delimiter)
                    state = ssUnquoted;
                else
                    state = ssAfterInnerQuote;
            } else {
                *o++ = b;
            }
            break;
        case ssAfterInnerQuote:
            // Everything up to the next quote is dropped, the delimiter included.
            if (b == Quote) {
                *o++ = Quote;
                state = ssQuoted;
            }
            break;
        }
    }
    Bytes.resize(Ends.isEmpty() ? 0 : Ends.last());
}

void SplitCsvLine(const QByteArray &Line, QByteArrayList &List, char Delimiter)
{
    QByteArray bytes;
    QList<qsizetype> ends;
    SplitCsvFields(Line.constData(), Line.size(), Delimiter, bytes, ends);
    qsizetype from = 0;
    for (const qsizetype end : std::as_const(ends)) {
        List.append(end > from ? bytes.mid(from, end - from) : QByteArray());
        from = end;
    }
}

TvrnCsvParser::TvrnCsvParser()
{
    SetDelimiterKind(0);
}

TvrnCsvParser::~TvrnCsvParser()
{
    Close();
}

void TvrnCsvParser::SetDelimiterKind(quint8 Kind)
{
    DelimiterKind = Kind;
    if (Kind == 0)
        Delimiter = ',';
    else if (Kind == 1)
        Delimiter = '\t';
}

void TvrnCsvParser::Open(const QString &FileName)
{
    Close();
    auto file = std::make_unique<QFile>(FileName);
    // Binary mode: line breaks are found by Next, not translated by the device.
    if (!file->open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("无法读取文件：%1").arg(FileName));
    InputFile = std::move(file);
    this->FileName = FileName;
    FirstLinePending = true;
    IsOpen = true;
}

void TvrnCsvParser::OpenText(const QByteArray &Text)
{
    Close();
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(Text);
    buffer->open(QIODevice::ReadOnly);
    InputFile = std::move(buffer);
    FileName.clear();
    FirstLinePending = true;
    IsOpen = true;
}

bool TvrnCsvParser::atEnd() const
{
    if (!IsOpen)
        throw EInOutError(QStringLiteral("文件未打开"));
    // Looks for one more byte rather than comparing with the file's size, which some files
    // (pipes, system files) do not report; a failing read shows here as well.
    char next;
    const qint64 got = InputFile->peek(&next, 1);
    if (got < 0 || readFailed())
        throwReadError();
    return got == 0;
}

bool TvrnCsvParser::readFailed() const
{
    const auto *file = qobject_cast<const QFileDevice *>(InputFile.get());
    return file && file->error() != QFileDevice::NoError;
}

void TvrnCsvParser::throwReadError() const
{
    throw EInOutError(QStringLiteral("无法读取文件：%1").arg(FileName));
}

void TvrnCsvParser::readLine()
{
    CurrentLine = InputFile->readLine();
    if (readFailed())
        throwReadError();
    // A line ends at CR LF or at a lone LF; a lone CR stays part of the line.
    if (CurrentLine.endsWith('\n')) {
        CurrentLine.chop(1);
        if (CurrentLine.endsWith('\r'))
            CurrentLine.chop(1);
    }
}

bool TvrnCsvParser::Next()
{
    Fields.clear();
    if (FirstLinePending && SkipHeader && !atEnd()) {
        readLine();
        FirstLinePending = false;
    }
    if (atEnd())
        return false;
    readLine();
    SplitCsvLine(CurrentLine, Fields, Delimiter);
    return true;
}

void TvrnCsvParser::Close()
{
    if (!IsOpen)
        return;
    InputFile->close();
    InputFile.reset();
    IsOpen = false;
}

QString TvrnCsvParser::Field(int Index) const
{
    if (Index < 0 || Index >= Fields.size())
        throw EListError(QStringLiteral("列表索引超出范围（%1）").arg(Index));
    return GbkCodec::decode(Fields.at(Index));
}
