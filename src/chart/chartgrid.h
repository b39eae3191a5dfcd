#pragma once

#include "platform/chartkinds.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace zks {

/// The data and settings of a chart: a grid of rows (categories) by columns (series), the current
/// cell that label and data operations address, the series' pen and fill colours and the backdrop.
/// Operations that the chart control refuses (an unknown kind, an index outside the grid, data that is
/// not a number) throw ZksError, so that the caller's error trap logs them.
class ChartGrid final
{
public:
    void setChartType(qint32 code);
    qint32 chartType() const { return m_chartType; }

    void setColumnCount(qint16 count);
    void setRowCount(qint16 count);
    qint16 columnCount() const { return static_cast<qint16>(m_columnLabels.size()); }
    qint16 rowCount() const { return static_cast<qint16>(m_rowLabels.size()); }

    /// Current row and column, from 1.
    void setRow(qint16 row);
    void setColumn(qint16 column);
    qint16 row() const { return m_row; }
    qint16 column() const { return m_column; }

    /// Label of the current column (a series) or row (a category).
    void setColumnLabel(const QString& text);
    void setRowLabel(const QString& text);
    /// Value of the current cell, given as decimal text.
    void setData(const QString& text);

    /// Colour of a series' line, and the fill of all its data points (bars, areas, slices, markers).
    void setSeriesPen(qint16 series, int red, int green, int blue);
    void setSeriesFill(qint16 series, int red, int green, int blue);
    /// Solid fill of the whole chart's background.
    void setBackdrop(int red, int green, int blue);
    /// Whether the cells hold shares (0 to 1, the default) or counts, which decides the value axis' labels.
    void setValuesAreShares(bool shares) { m_shares = shares; }
    bool valuesAreShares() const { return m_shares; }
    /// Titles of the category axis and of the value axis; empty for none.
    void setAxisTitles(const QString& category, const QString& value)
    {
        m_categoryTitle = category;
        m_valueTitle = value;
    }
    QString categoryTitle() const { return m_categoryTitle; }
    QString valueTitle() const { return m_valueTitle; }

    // Read side, indexes from 1 like the operations.
    QString columnLabel(int column) const { return m_columnLabels.value(column - 1); }
    QString rowLabel(int row) const { return m_rowLabels.value(row - 1); }
    double value(int row, int column) const;
    std::optional<QColor> seriesPen(int series) const { return m_pens.value(series - 1); }
    std::optional<QColor> seriesFill(int series) const { return m_fills.value(series - 1); }
    QColor backdrop() const { return m_backdrop; }
    /// The colour a series is drawn in for the current kind: the pen in the 2D line kind, else the
    /// fill; whichever of them is set when the other is not; a palette colour when neither is.
    QColor seriesColor(int series) const;

private:
    void checkSeries(qint16 series) const;
    void resizeCells(int rows, int columns);

    qint32 m_chartType = ChartKind::Bar2d;
    QList<QString> m_columnLabels;
    QList<QString> m_rowLabels;
    QList<double> m_cells; ///< row-major, rowCount() x columnCount()
    QList<std::optional<QColor>> m_pens;
    QList<std::optional<QColor>> m_fills;
    QColor m_backdrop = Qt::white;
    bool m_shares = true;
    QString m_categoryTitle;
    QString m_valueTitle;
    qint16 m_row = 1;
    qint16 m_column = 1;
};

} // namespace zks
