#pragma once

#include "exports/picturefile.h"

#include <QSize>
#include <QString>

namespace zks {

class ChartGrid;

/// The chart as a picture of `size` logical pixels for the export formats (an SVG keeps it vector); it refers to
/// the grid, which must outlive it.
PictureDocument chartPicture(const ChartGrid& grid, const QSize& size, const QString& title);

} // namespace zks
