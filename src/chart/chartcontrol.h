#pragma once

#include "chart/chartgrid.h"

#include <QImage>
#include <QWidget>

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChartGrid m_grid;
};

} // namespace zks
