// What a screen reader meets in the program: every control that takes the focus has a name in the interface
// language, the chart reads out its data, and the Tab key walks the controls in the order they are laid out.
#include "chart/chartcontrol.h"
#include "windowtour.h"

#include <QAccessible>
#include <QMenu>
#include <QRegularExpression>

using namespace zks;

namespace {

const QStringList EveryWindow = {QStringLiteral("zks_frmstat11004"), QStringLiteral("ReportPreview"),
                                 QStringLiteral("SampleListWindow"), QStringLiteral("zk_statpic"),
                                 QStringLiteral("PictureSize"),      QStringLiteral("ColorDialog")};

/// A part of another control (a spin box's text field, a scroll area's bars), which speaks for it.
bool isPartOfAControl(const QWidget* widget, const QWidget* window)
{
    for (const QWidget* w = widget; w && w != window; w = w->parentWidget()) {
        if (w->objectName().startsWith(u"qt_"))
            return true;
        if (w->parentWidget() && w->parentWidget()->focusProxy() == w)
            return true;
    }
    return false;
}

QString pathOf(const QWidget* widget, const QWidget* window)
{
    const QString name =
        widget->objectName().isEmpty() ? QLatin1String(widget->metaObject()->className()) : widget->objectName();
    return window->objectName() + QLatin1Char('.') + name;
}

/// The controls of a window that the Tab key stops at, in the order it does.
QList<QWidget*> tabChain(QWidget& window)
{
    QList<QWidget*> chain;
    for (QWidget* w = window.nextInFocusChain(); w && w != &window; w = w->nextInFocusChain())
        if (w->window() == &window && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&window) &&
            !isPartOfAControl(w, &window))
            chain << w;
    return chain;
}

/// Whether b comes after a in reading order: to the right of it or below it, as the parts of their closest common
/// container that hold them are placed (a group's controls go before the next group's).
bool readsAfter(QWidget* a, QWidget* b)
{
    if (a->isAncestorOf(b) || b->isAncestorOf(a))
        return true;
    QWidget* common = a->parentWidget();
    while (!common->isAncestorOf(b))
        common = common->parentWidget();
    const auto holder = [common](QWidget* w) {
        while (w->parentWidget() != common)
            w = w->parentWidget();
        return w->geometry();
    };
    const QRect first = holder(a);
    const QRect next = holder(b);
    constexpr int Slack = 4;
    return next.left() >= first.right() - Slack || next.top() >= first.bottom() - Slack;
}

/// What a screen reader announces a control by: its name, or on Linux for a drop-down list, which it names by its
/// value, the name of the label that the list is the buddy of.
QStringList spokenNames(QAccessibleInterface* control)
{
    QStringList names{control->text(QAccessible::Name)};
    for (const auto& [label, relation] : control->relations(QAccessible::Label))
        names << label->text(QAccessible::Name);
    return names;
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void everyControlIsNamedInTheInterfaceLanguage_data()
    {
        QTest::addColumn<int>("langId");
        QTest::newRow("Chinese") << 0;
        QTest::newRow("English") << 1;
    }

    void everyControlIsNamedInTheInterfaceLanguage()
    {
        QFETCH(int, langId);
        static const QRegularExpression word(QStringLiteral("\\p{L}"));
        static const QRegularExpression han(QStringLiteral("\\p{Han}"));
        QStringList unnamed;
        QStringList otherLanguage;
        QString chartDescription;
        QString chartData;
        test::WindowTour tour(langId);
        tour.run([&](QWidget& window) {
            QList<QWidget*> widgets = window.findChildren<QWidget*>();
            widgets.prepend(&window);
            for (QWidget* w : std::as_const(widgets)) {
                QAccessibleInterface* control = QAccessible::queryAccessibleInterface(w);
                if (!control || !control->state().focusable || isPartOfAControl(w, &window))
                    continue;
                // A name must say something: ">" or "94%" is no name.
                const QStringList names = spokenNames(control);
                const QString name = names.filter(word).value(0, names.join(u'/'));
                if (!name.contains(word))
                    unnamed << pathOf(w, &window) + QStringLiteral(" \"") + name + u'"';
                else if (langId == 1 ? name.contains(han)
                                     : !name.contains(han) && window.objectName() != u"ColorDialog")
                    otherLanguage << pathOf(w, &window) + QStringLiteral(" \"") + name + u'"';
            }
            for (const QMenu* menu : window.findChildren<QMenu*>())
                for (const QAction* item : menu->actions())
                    if (!item->isSeparator() && !item->text().contains(word))
                        unnamed << window.objectName() + QStringLiteral(" menu item ") + item->objectName();
            if (auto* chart = qobject_cast<zk_statpic*>(&window)) {
                chartDescription =
                    QAccessible::queryAccessibleInterface(chart->MSChart1)->text(QAccessible::Description);
                const SelectionState& state = tour.window->state();
                for (const GroupInfo& group : state.FirstItems)
                    if (group.Selected == 1 && chartData.isEmpty())
                        chartData = group.Value.Text + QStringLiteral(": ") + group.Items.at(0).Value.Text + u' ' +
                                    QString::number(group.Items.at(0).Count) + QStringLiteral(", ");
            }
        });
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(tour.seen, EveryWindow);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
        QVERIFY2(otherLanguage.isEmpty(), qPrintable(otherLanguage.join(u'\n')));
        // The chart reads out its data, group by group, starting with the first counted group's first value.
        QVERIFY(!chartData.isEmpty());
        QVERIFY2(chartDescription.startsWith(chartData), qPrintable(chartDescription.left(200)));
    }

    void theTabKeyFollowsTheLayout()
    {
        QStringList outOfOrder;
        test::WindowTour tour(0);
        tour.run([&](QWidget& window) {
            const QList<QWidget*> chain = tabChain(window);
            if (chain.size() < 2)
                outOfOrder << window.objectName() + QStringLiteral(": the Tab key reaches nothing");
            for (qsizetype i = 1; i < chain.size(); ++i)
                if (!readsAfter(chain.at(i - 1), chain.at(i)))
                    outOfOrder << pathOf(chain.at(i - 1), &window) + QStringLiteral(" -> ") +
                                      pathOf(chain.at(i), &window);
        });
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(tour.seen, EveryWindow);
        QVERIFY2(outOfOrder.isEmpty(), qPrintable(outOfOrder.join(u'\n')));
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
