#pragma once
// Whether a control's caption stands whole inside its box: the width the caption's text needs is no more than the
// room the style gives it, and, on the control as painted, no ink of the text touches the end of that room (a cut
// caption runs into it).
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyleOption>
#include <QWidget>

#include <optional>

namespace zks::test {

/// The caption a control shows, without its access-key marker; nullopt for a control without one.
inline std::optional<QString> captionOf(const QWidget* w)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(w))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    else if (const auto* frame = qobject_cast<const QGroupBox*>(w))
        text = frame->title();
    else
        return std::nullopt;
    // "&&" stands for "&" itself.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

/// The part of the control that its caption is drawn in, in the control's own coordinates.
inline QRect captionRoom(QWidget* w)
{
    if (auto* frame = qobject_cast<QGroupBox*>(w)) {
        QStyleOptionGroupBox option;
        option.initFrom(frame);
        option.text = frame->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        option.lineWidth = 1;
        option.textAlignment = frame->alignment();
        // The room is the frame's width less its indents, not the label rectangle, which the style sizes by the text.
        const QRect label =
            frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
        return QRect(label.left(), label.top(), frame->width() - 2 * label.left(), label.height());
    }
    if (auto* check = qobject_cast<QCheckBox*>(w)) {
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = check->text();
        return check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check) & check->rect();
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        if (button->menu())
            option.features |= QStyleOptionButton::HasMenu;
        QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        if (button->menu()) // the menu's arrow takes the right end
            room.setRight(room.right() - button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button));
        return room;
    }
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->contentsRect();
    return w->rect();
}

/// Empty when the caption fits its room; else what is wrong, for the failure's message.
inline QString captionProblem(QWidget* w)
{
    const std::optional<QString> caption = captionOf(w);
    if (!caption)
        return {};
    const auto* label = qobject_cast<const QLabel*>(w);
    if (label && label->wordWrap())
        return {};
    const QRect room = captionRoom(w);
    const int needed = w->fontMetrics().horizontalAdvance(*caption);
    if (needed > room.width())
        return QStringLiteral("\"%1\" needs %2 px, has %3").arg(*caption).arg(needed).arg(room.width());
    // On the picture: ink in the last column of the room, in a colour far from the room's own.
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = image.devicePixelRatio();
    const QRect pixels(QPoint(int(room.left() * ratio), int(room.top() * ratio)),
                       QPoint(int((room.right() + 1) * ratio) - 1, int((room.bottom() + 1) * ratio) - 1));
    const QRect inside = pixels & image.rect();
    if (inside.isEmpty())
        return {};
    const QColor text = w->palette().color(w->foregroundRole());
    const auto inked = [&](int x, int y) {
        const QColor c = QColor::fromRgb(image.pixel(x, y));
        return qAbs(c.lightness() - text.lightness()) < 60 &&
               qAbs(c.lightness() - w->palette().color(w->backgroundRole()).lightness()) > 80;
    };
    const int edge = inside.right();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        if (inked(edge, y))
            return QStringLiteral("\"%1\" has ink at the end of its room (x %2)").arg(*caption).arg(edge);
    return {};
}

} // namespace zks::test
