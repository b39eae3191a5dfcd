#pragma once

#include <QtGlobal>

namespace zks {

/// A place in 1/1440 inch: left, top, width, height.
struct TwipsRect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const TwipsRect&) const = default;
};

/// The places of the chart window's parts, in 1/1440 inch; the header strip's labels and rule are
/// relative to the strip, the chart to the chart area, the rest to the window's client area.
struct StatPicLayout
{
    TwipsRect picTj{-15, 0, 11280, 900};
    TwipsRect lblTitle{3315, 45, 4095, 315};
    TwipsRect lblJYRQ{75, 525, 1050, 210};
    TwipsRect lblDate{2085, 525, 1050, 210};
    int line1X1 = 75;
    int line1Y1 = 810;
    int line1X2 = 10845;
    int line1Y2 = 810;
    TwipsRect picMschart{-45, 855, 11000, 5775};
    TwipsRect chart{75, 60, 10830, 5655};
    TwipsRect cmdPrint{2250, 6735, 1110, 390};
    TwipsRect cmdClose{7380, 6735, 1110, 390};
    bool operator==(const StatPicLayout&) const = default;
};

/// The designed outer size of the chart window, in 1/1440 inch.
constexpr int StatPicDesignWidth = 10935;
constexpr int StatPicDesignHeight = 7215;

/// The smallest outer size at which the two buttons stand apart (cmdClose keeps 2580 to the right edge,
/// cmdPrint its left) and the chart keeps room for its axis labels, in 1/1440 inch.
constexpr int StatPicMinimumWidth = 2250 + 1110 + 240 + 1110 + 2580;
constexpr int StatPicMinimumHeight = 5400;

/// Lays the window out again for its outer width and height (1/1440 inch): title centred, header
/// strip and chart area as wide as the window, chart area and chart filling the height, rule as
/// long as the chart, buttons kept at the bottom and cmdClose at the right. The rules run in order
/// on `layout`; a rule that would give a negative size throws ZksError and leaves the later rules undone.
void relayoutStatPic(StatPicLayout& layout, int width, int height);

} // namespace zks
