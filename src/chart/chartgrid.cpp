/*
 * Stores a chart's cells, labels and colours behind setters that check their input before they
 * change anything, so a refused call leaves the grid as it was. The label lists define the grid's
 * size: columnCount() and rowCount() read their lengths, and the cells are one flat list kept in
 * step. Labels and data go to the current cell, which setRow and setColumn move, while series
 * colours are addressed by number.
 */
#include "chart/chartgrid.h"

#include "platform/zkserror.h"

#include <array>

namespace zks {
namespace {

constexpr qint32 InvalidPropertyValue = 380;

[[noreturn]] void invalidValue()
{
    throw ZksError(InvalidPropertyValue, QStringLiteral("Invalid property value"));
}

int channel(int value)
{
    if (value < 0 || value > 255)
        invalidValue();
    return value;
}

/// Series colours when the program sets none, in the order the chart control uses them.
QColor paletteColor(int series)
{
    // The eight colours repeat, so series 9 gets the first again; series must be at least 1, or
    // the index turns negative.
    static const std::array<QRgb, 8> palette = {0x0000FF, 0xFF0000, 0x00FF00, 0xFFFF00,
                                                0xFF00FF, 0x00FFFF, 0x800080, 0x008080};
    return QColor::fromRgb(palette[static_cast<size_t>((series - 1) % int(palette.size()))]);
}

} // namespace

void ChartGrid::setChartType(qint32 code)
{
    if (!ChartKind::isKnown(code))
        invalidValue();
    m_chartType = code;
}

// Copies the overlapping cells into a new zero-filled list, because a changed column count shifts
// the rows after the first: going from 2 to 3 columns moves row 2's first cell from index 2 to 3.
void ChartGrid::resizeCells(int rows, int columns)
{
    QList<double> cells(qsizetype(rows) * columns, 0.0);
    const int oldColumns = columnCount();
    for (int r = 0; r < qMin(rows, int(rowCount())); ++r)
        for (int c = 0; c < qMin(columns, oldColumns); ++c)
            cells[r * columns + c] = m_cells[r * oldColumns + c];
    m_cells = cells;
}

void ChartGrid::setColumnCount(qint16 count)
{
    if (count < 0)
        invalidValue();
    // Must come before the label resize, since resizeCells reads the old shape from the label
    // lists.
    resizeCells(rowCount(), count);
    m_columnLabels.resize(count);
    m_pens.resize(count);
    m_fills.resize(count);
    // Keeps the current column inside the grid, but never below 1, even with no columns left.
    if (m_column > qMax<qint16>(count, 1))
        m_column = qMax<qint16>(count, 1);
}

void ChartGrid::setRowCount(qint16 count)
{
    if (count < 0)
        invalidValue();
    resizeCells(count, columnCount());
    m_rowLabels.resize(count);
    if (m_row > qMax<qint16>(count, 1))
        m_row = qMax<qint16>(count, 1);
}

void ChartGrid::setRow(qint16 row)
{
    if (row < 1 || row > rowCount())
        invalidValue();
    m_row = row;
}

void ChartGrid::setColumn(qint16 column)
{
    if (column < 1 || column > columnCount())
        invalidValue();
    m_column = column;
}

void ChartGrid::setColumnLabel(const QString& text)
{
    // True only when the grid has no columns, as the current column then rests at 1.
    if (m_column > columnCount())
        invalidValue();
    m_columnLabels[m_column - 1] = text;
}

void ChartGrid::setRowLabel(const QString& text)
{
    if (m_row > rowCount())
        invalidValue();
    m_rowLabels[m_row - 1] = text;
}

void ChartGrid::setData(const QString& text)
{
    if (m_row > rowCount() || m_column > columnCount())
        invalidValue();
    bool ok = false;
    // Parsed before storing, in the C locale: the decimal mark is a point whatever the user's
    // settings, and blank text fails.
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        throw ZksError(ErrorNumber::TypeMismatch, QStringLiteral("Type mismatch"));
    m_cells[(m_row - 1) * columnCount() + (m_column - 1)] = value;
}

void ChartGrid::checkSeries(qint16 series) const
{
    if (series < 1 || series > columnCount())
        throw ZksError(ErrorNumber::NotFound, QStringLiteral("Item not found in this collection"));
}

void ChartGrid::setSeriesPen(qint16 series, int red, int green, int blue)
{
    checkSeries(series);
    m_pens[series - 1] = QColor(channel(red), channel(green), channel(blue));
}

void ChartGrid::setSeriesFill(qint16 series, int red, int green, int blue)
{
    checkSeries(series);
    m_fills[series - 1] = QColor(channel(red), channel(green), channel(blue));
}

void ChartGrid::setBackdrop(int red, int green, int blue)
{
    m_backdrop = QColor(channel(red), channel(green), channel(blue));
}

double ChartGrid::value(int row, int column) const
{
    // Reading outside the grid gives 0, unlike the setters, which throw.
    if (row < 1 || row > rowCount() || column < 1 || column > columnCount())
        return 0.0;
    return m_cells[(row - 1) * columnCount() + (column - 1)];
}

QColor ChartGrid::seriesColor(int series) const
{
    const std::optional<QColor> pen = seriesPen(series);
    const std::optional<QColor> fill = seriesFill(series);
    const std::optional<QColor>& first = m_chartType == ChartKind::Line2d ? pen : fill;
    const std::optional<QColor>& second = m_chartType == ChartKind::Line2d ? fill : pen;
    if (first)
        return *first;
    if (second)
        return *second;
    return paletteColor(series);
}

} // namespace zks
