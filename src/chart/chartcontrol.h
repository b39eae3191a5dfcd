#pragma once

#include "chart/chartgrid.h"
#include "chart/chartrenderer.h"

#include <QImage>
#include <QWidget>

#include <optional>
#include <utility>

namespace zks {

class ClipboardService;

/// The chart control: a widget that shows its ChartGrid in the grid's kind. The grid carries the
/// control's operations (kind, counts, current cell, labels, data, series colours, backdrop); after
/// changing it, call update() to show the change.
class ChartControl final : public QWidget
{
    Q_OBJECT

public:
    explicit ChartControl(QWidget* parent = nullptr);

    ChartGrid& grid() { return m_grid; }
    const ChartGrid& grid() const { return m_grid; }

    /// The chart as shown, at the widget's size; `scale` draws it with more pixels for print.
    QImage picture(qreal scale = 1.0) const;
    /// Clears the clipboard and puts the chart's picture on it.
    void copyPicture(ClipboardService& clipboard) const;

    /// Where each cell is drawn at the widget's size, in drawing order.
    QList<ChartCellArea> cellAreas() const;
    /// The grid's row and column (from 1) of the bar, point or slice drawn at a point of the widget.
    std::optional<std::pair<qint16, qint16>> cellAt(const QPoint& point) const;

signals:
    /// A left click on the bar, point or slice of a cell: the grid's row and column, from 1.
    void cellClicked(qint16 row, qint16 column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ChartGrid m_grid;
};

} // namespace zks
