#pragma once

#include "platform/twips.h"

class QWidget;

/// The conversions of platform/twips.h at the DPI of the screen a widget is on.
namespace zks::twips {

/// The logical DPI of the screen a widget is on (96 when there is no screen).
QPointF logicalDpi(const QWidget* widget);

/// Sets a widget's geometry from a place designed in 1/1440 inch (relative to its parent).
void place(QWidget* widget, int left, int top, int width, int height);

} // namespace zks::twips
