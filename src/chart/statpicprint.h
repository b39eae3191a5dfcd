#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

class QPagedPaintDevice;

namespace zks {

/// The one-page printout of the chart window, in 1/1440 inch from the page's top-left corner.
struct StatPicPrintout
{
    /// A caption drawn on the header strip, as its label shows it.
    struct Caption
    {
        QString text;
        QString fontFamily;
        qreal pointSize = 10.5;
        int left = 0; ///< relative to the strip
        int top = 0;
    };
    int stripWidth = 0; ///< the header strip's size on screen
    int stripHeight = 0;
    QList<Caption> captions;
    int lineX1 = 0; ///< the rule, relative to the strip
    int lineY1 = 0;
    int lineX2 = 0;
    int lineY2 = 0;
    int lineWidth = 15; ///< one screen pixel
    QColor lineColor = Qt::black;
    QImage chart;           ///< the chart's picture, when it is a raster
    QByteArray vectorChart; ///< the chart as SVG, drawn as vectors with the device's painter; wins over `chart`
    int chartWidth = 0;     ///< the chart's size on screen
    int chartHeight = 0;
    bool fillPage = false; ///< both pictures scaled alike to fill the page inside its margins
};

/// The header strip goes at (1000, 1000) and the chart right under it, at (1000, 1000 + strip height).
constexpr int StatPicPrintLeft = 1000;
constexpr int StatPicPrintTop = 1000;

/// Paints the printout as one page. Both pictures keep their size on screen, unless together they
/// are wider than the page: then both shrink alike to fit it; with `fillPage` they grow or shrink alike
/// to the largest size that fits the page inside a margin of StatPicPrintLeft on every side. False when the
/// device cannot be painted.
bool paintStatPicPage(QPagedPaintDevice& device, const StatPicPrintout& page);

} // namespace zks
