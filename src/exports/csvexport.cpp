#include "exports/csvexport.h"

#include <QLocale>
#include <QSaveFile>

namespace zks {
namespace {

QString field(const QString& text)
{
    if (!text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('\r')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString line(const QStringList& fields)
{
    QStringList out;
    for (const QString& f : fields)
        out << field(f);
    return out.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QString fraction(double value)
{
    // The shortest text that reads back as the same double.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QByteArray csvText(const ExportTable& table, const ExportTexts& texts)
{
    QString text = line(texts.headings());
    for (const ExportCell& cell : table.cells())
        text +=
            line({cell.group, cell.value, QString::number(cell.count), QString::number(table.groupTotal(cell.group)),
                  fraction(table.shareOfGroup(cell)), fraction(table.shareOfTotal(cell))});
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

bool writeCsv(const QString& path, const ExportTable& table, const ExportTexts& texts, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(csvText(table, texts)) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace zks
