// The filters strip's entries: each filter a button of its own that asks for its removal; together they stay inside
// the strip, the wide ones shortened in the middle with their whole words as tooltip, the narrow ones whole.
#include "ui/removableentries.h"

#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace zks;

// The rows are never shown: each test sizes one, fills it and reads its buttons at once, so the
// layout must not wait for a show event.
class TestRemovableEntries : public QObject
{
    Q_OBJECT

private slots:
    void entriesShareTheRow_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<bool>>("whole"); // which entries show their words whole
        const QString freezer = QStringLiteral("冰箱：-80℃冰箱 2号");
        const QString date = QStringLiteral("登记日期：2024-01-01 至 2024-12-31");
        // Twelve names of 8 characters with 11 separators and a 3-character heading make 110
        // characters, far more than 480 pixels can show.
        const QString many = QStringLiteral("疾病：") + QStringList(12, QStringLiteral("慢性阻塞性肺疾病")).join(u'、');
        QTest::newRow("two that fit") << QStringList{freezer, date} << 480 << QList<bool>{true, true};
        QTest::newRow("a long one beside short ones")
            << QStringList{freezer, many, QStringLiteral("A: 1")} << 480 << QList<bool>{true, false, true};
        // The x gives the middle entry an ending of its own, 病x, so its kept tail cannot be
        // mistaken for a neighbour's.
        QTest::newRow("all too long") << QStringList{many, many + QStringLiteral("x"), many} << 300
                                      << QList<bool>{false, false, false};
    }

    void entriesShareTheRow()
    {
        QFETCH(QStringList, words);
        QFETCH(int, width);
        QFETCH(QList<bool>, whole);
        RemovableEntries row;
        // Sized before the entries are set, since this width is what they have to share.
        row.resize(width, 22);
        QList<RemovableEntries::Entry> entries;
        for (qsizetype i = 0; i < words.size(); ++i)
            entries.append({QStringLiteral("f%1").arg(i), words.at(i)});
        row.setRemoveText(QStringLiteral("Remove filter: %1"));
        row.setEntries(entries, words.join(QStringLiteral("; ")));
        QCOMPARE(row.text(), words.join(QStringLiteral("; ")));
        const QList<QToolButton*> buttons = row.buttons();
        QCOMPARE(buttons.size(), words.size());
        // Starting at -1 lets the first button begin at x = 0. From then on each left edge must
        // pass the previous right one: after a button over 0 to 99 the next starts at 100 or
        // later.
        int right = -1;
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            const QToolButton* button = buttons.at(i);
            QVERIFY2(row.rect().contains(button->geometry()), qPrintable(button->text()));
            QVERIFY(button->geometry().left() > right);
            right = button->geometry().right();
            // The words shown fit the button: none is cut by its edge.
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) < button->width(),
                     qPrintable(button->text()));
            if (whole.at(i))
                QCOMPARE(button->text(), words.at(i) + QStringLiteral(" ×"));
            else // shortened in the middle: its beginning and its end stay
                QVERIFY(button->text().contains(u'…') && button->text().startsWith(words.at(i).left(2)) &&
                        button->text().endsWith(words.at(i).right(2) + QStringLiteral(" ×")));
            // Holds for whole and shortened entries alike: the %1 of the remove text is filled
            // with the full words, not the ones shown.
            QCOMPARE(button->toolTip(), QStringLiteral("Remove filter: ") + words.at(i));
        }
    }

    void anEntryAsksForItsRemoval()
    {
        RemovableEntries row;
        row.setEmptyText(QStringLiteral("(no filter)"));
        row.resize(400, 22);
        QCOMPARE(row.text(), QStringLiteral("(no filter)"));
        row.setEntries({{QStringLiteral("num_freezer"), QStringLiteral("Freezer: 2")},
                        {QStringLiteral("dat_registerdate"), QStringLiteral("Registration date: from 2024-01-01")}},
                       QStringLiteral("Freezer: 2; Registration date: from 2024-01-01"));
        QSignalSpy asked(&row, &RemovableEntries::removeRequested);
        // Clicks the second of two, so that a row sending the first entry's key would fail.
        row.buttons().at(1)->click();
        QCOMPARE(asked.size(), 1);
        // The signal carries the entry's key, not its words.
        QCOMPARE(asked.first().first().toString(), QStringLiteral("dat_registerdate"));
        // With no entries left the row goes back to the text set at the start, without
        // setEmptyText being called again.
        row.setEntries({}, {});
        QVERIFY(row.buttons().isEmpty());
        QCOMPARE(row.text(), QStringLiteral("(no filter)"));
    }
};

QTEST_MAIN(TestRemovableEntries)
#include "tst_removableentries.moc"
