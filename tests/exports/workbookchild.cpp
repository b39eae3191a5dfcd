// Writes a sample-list workbook of ROWS rows, each marked with TAG, to FILE: zks_workbookchild FILE ROWS TAG.
// Exit status 0 when written, 4 with the reason when not.
#include "exports/rowtable.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4)
        return 64;
    zks::RowTable table;
    table.title = args.at(3);
    table.headings = {QStringLiteral("Tag"), QStringLiteral("Row"), QStringLiteral("Text")};
    const int rows = args.at(2).toInt();
    for (int r = 0; r < rows; ++r)
        table.rows << QStringList{args.at(3), QString::number(r),
                                  QStringLiteral("sample text %1 of %2").arg(r).arg(rows)};
    const zks::Result<zks::ExportWarnings> written = zks::writeRowTableXlsx(args.at(1), table);
    if (!written) {
        std::fprintf(stderr, "%s\n", written.failure().text().toLocal8Bit().constData());
        return 4;
    }
    return 0;
}
