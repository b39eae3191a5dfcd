#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace zks {

/// A row of entries that can each be taken away alone: every entry is a button with its words and a "×", which
/// asks for its removal. Entries wider than the row together share it, each shortened in the middle with its whole
/// words as tooltip; without entries the row shows its empty text.
class RemovableEntries : public QWidget
{
    Q_OBJECT

public:
    struct Entry
    {
        QString key;   ///< what removeRequested() names
        QString words; ///< what the entry shows
    };

    explicit RemovableEntries(QWidget* parent = nullptr);

    /// The entries in their order, and the whole of them in words (the row's text and tooltip).
    void setEntries(const QList<Entry>& entries, const QString& statement);
    /// Shown while there is no entry.
    void setEmptyText(const QString& text);
    /// The tooltip and accessible name of an entry's button: %1 stands for its words ("Remove the filter %1").
    void setRemoveText(const QString& text);
    /// The keyboard reaches the entries between these two controls.
    void setTabNeighbours(QWidget* before, QWidget* after);

    /// The statement, or the empty text while there is no entry.
    QString text() const;
    /// The entries' buttons, in their order.
    QList<QToolButton*> buttons() const { return m_buttons; }

signals:
    void removeRequested(const QString& key);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void layOut();

    QList<Entry> m_entries;
    QString m_statement;
    QString m_removeText;
    QLabel* m_empty = nullptr;
    QList<QToolButton*> m_buttons;
    QWidget* m_before = nullptr;
    QWidget* m_after = nullptr;
};

} // namespace zks
