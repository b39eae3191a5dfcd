#pragma once

#include <QByteArray>
#include <QString>

#include <xlsxwriter.h>

#include <list>

namespace zks {

/// Keeps the UTF-8 texts handed to the C library alive until the workbook is closed.
class Utf8Texts
{
public:
    const char* operator()(const QString& text)
    {
        m_texts.push_back(text.toUtf8());
        return m_texts.back().constData();
    }

private:
    std::list<QByteArray> m_texts;
};

/// The width of a text in the digit widths that spreadsheets measure columns in; a CJK character takes two.
double sheetTextWidth(const QString& text);

/// A sheet name without the characters []:*?/\ and at most 31 characters long; the fallback when nothing is left.
QString sheetName(QString name, const QString& fallback);

/// A new workbook to be written to the file; null with the reason when it cannot be made.
lxw_workbook* newWorkbook(const QString& path, QString* error);

/// Closes and writes the workbook; false with the library's reason when that fails.
bool closeWorkbook(lxw_workbook* book, QString* error);

} // namespace zks
