#include "exports/workbookparts.h"

#include <QFile>

namespace zks {

double sheetTextWidth(const QString& text)
{
    double width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 ? 2.0 : 1.0;
    return width;
}

QString sheetName(QString name, const QString& fallback)
{
    for (const QChar c : QStringLiteral("[]:*?/\\"))
        name.remove(c);
    name = name.left(31).trimmed();
    return name.isEmpty() ? fallback : name;
}

lxw_workbook* newWorkbook(const QString& path, QString* error)
{
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    if (!book && error)
        *error = QStringLiteral("the workbook cannot be created");
    return book;
}

bool closeWorkbook(lxw_workbook* book, QString* error)
{
    const lxw_error status = workbook_close(book);
    if (status != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(status));
        return false;
    }
    return true;
}

} // namespace zks
