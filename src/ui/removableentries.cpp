/*
 * Shows entries as a row of buttons whose click asks for removal; the row itself removes nothing,
 * and the owner answers removeRequested() by calling setEntries() again. A change of entries,
 * removal text or tab neighbours goes through rebuild(), which replaces the buttons and ends in
 * layOut(). Resizes and font or style changes only need layOut(), which relies on buttons and
 * entries having the same order and count.
 */
#include "ui/removableentries.h"

#include <QEvent>
#include <QLabel>
#include <QToolButton>

#include <algorithm>
#include <numeric>

namespace zks {
namespace {

constexpr int Spacing = 4;
const QString Cross = QStringLiteral(" \u00D7");

/// The widths that fit `sizes` into `room`: each its own while all fit, else each at most one cap, the largest cap
/// with which they fit (the narrow ones keep their width, the wide ones share what is left alike); never below
/// `least`.
QList<int> sharedWidths(const QList<int>& sizes, int room, int least)
{
    const int total = std::accumulate(sizes.cbegin(), sizes.cend(), 0);
    if (total <= room)
        return sizes;
    QList<int> sorted = sizes;
    std::sort(sorted.begin(), sorted.end());
    int left = room;
    int cap = least;
    // Goes from narrow to wide, and each entry below its equal share leaves more for the rest.
    // With sizes 30, 100, 200 and room 180, the shares are 60, then 75; 100 exceeds 75, so the cap
    // is 75 and the widths are 30, 75, 75.
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const int share = left / int(sorted.size() - i);
        if (sorted.at(i) > share) {
            cap = std::max(share, least);
            break;
        }
        left -= sorted.at(i);
    }
    QList<int> widths;
    for (const int size : sizes)
        widths << std::max(std::min(size, cap), least);
    return widths;
}

} // namespace

RemovableEntries::RemovableEntries(QWidget* parent) : QWidget(parent), m_empty(new QLabel(this))
{
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void RemovableEntries::setEntries(const QList<Entry>& entries, const QString& statement)
{
    m_entries = entries;
    m_statement = statement;
    rebuild();
}

void RemovableEntries::setEmptyText(const QString& text)
{
    m_empty->setText(text);
}

void RemovableEntries::setRemoveText(const QString& text)
{
    m_removeText = text;
    rebuild();
}

void RemovableEntries::setTabNeighbours(QWidget* before, QWidget* after)
{
    m_before = before;
    m_after = after;
    rebuild();
}

QString RemovableEntries::text() const
{
    return m_entries.isEmpty() ? m_empty->text() : m_statement;
}

void RemovableEntries::rebuild()
{
    // The old buttons are destroyed, so pointers taken from buttons() do not survive a rebuild.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    setToolTip(m_statement);
    m_empty->setVisible(m_entries.isEmpty());
    QWidget* previous = m_before;
    for (const Entry& entry : std::as_const(m_entries)) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("removeEntry_") + entry.key);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        const QString remove = m_removeText.isEmpty() ? entry.words : m_removeText.arg(entry.words);
        button->setToolTip(remove);
        button->setAccessibleName(remove);
        button->setFocusPolicy(Qt::StrongFocus);
        // The key is copied into the lambda because the entry reference ends with the loop pass.
        connect(button, &QToolButton::clicked, this, [this, key = entry.key] { emit removeRequested(key); });
        // A child added to a parent that is already visible stays hidden until it is shown.
        button->show();
        if (previous)
            QWidget::setTabOrder(previous, button);
        previous = button;
        m_buttons << button;
    }
    // Closes the chain before, buttons, after. Without a single button, previous still equals
    // m_before and the order is left alone.
    if (previous && m_after && previous != m_before)
        QWidget::setTabOrder(previous, m_after);
    layOut();
}

void RemovableEntries::layOut()
{
    m_empty->setGeometry(rect());
    if (m_buttons.isEmpty())
        return;
    const int gaps = Spacing * int(m_buttons.size() - 1);
    QList<int> natural;
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        // The full words go back first, since a text shortened by an earlier layout would give too
        // small a natural width.
        m_buttons.at(i)->setText(m_entries.at(i).words + Cross);
        natural << m_buttons.at(i)->sizeHint().width();
    }
    const QFontMetrics metrics = m_buttons.first()->fontMetrics();
    // What the button adds around its text, measured on the first and used for all: a hint of 90
    // with a text of 70 gives 20.
    const int frame = natural.first() - metrics.horizontalAdvance(m_buttons.first()->text());
    const int least = frame + metrics.horizontalAdvance(QStringLiteral("\u2026") + Cross);
    const QList<int> widths = sharedWidths(natural, std::max(0, width() - gaps), least);
    int x = 0;
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        QToolButton* button = m_buttons.at(i);
        // Only the words are shortened; the cross is added afterwards, so it stays visible.
        if (widths.at(i) < natural.at(i))
            button->setText(metrics.elidedText(m_entries.at(i).words, Qt::ElideMiddle,
                                               widths.at(i) - frame - metrics.horizontalAdvance(Cross)) +
                            Cross);
        button->setGeometry(x, 0, widths.at(i), height());
        x += widths.at(i) + Spacing;
    }
}

void RemovableEntries::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void RemovableEntries::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // These alter the buttons' size hints without any resize event.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        layOut();
}

} // namespace zks
