// Named views through the suite root's views file: every member comes back as saved, whatever the
// texts hold, and workstations saving at once keep each other's views.
#include "platform/codepage.h"
#include "platform/suitelibs.h"
#include "selection/viewstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

using namespace zks;

namespace {

// Builds a view whose texts are hard to store: quotes, a trailing backslash, separators, a percent
// sequence, line breaks, a tab, spaces at the ends and a character GBK lacks. Just the name
// varies, so two views from here differ in nothing else.
SavedView hostileView(const QString& name)
{
    SavedView view;
    view.name = name;
    view.firstField = QStringLiteral("num_sampletype");
    view.secondField = QStringLiteral("chr_disease");
    view.allChosen = false;
    view.chosen = {QStringLiteral("DNA"), QStringLiteral("O'Brien, \"Jr\""), QStringLiteral("------"),
                   QStringLiteral("_Other"), QStringLiteral(" lead and trail ")};
    view.filters.addValue(QStringLiteral("chr_disease"), ValueInfo{3, QStringLiteral("C:\\temp\\"), 0, {}});
    // The one filter value that also has a stored form, equal to its text. The others leave it
    // empty, and the two cases must stay distinct after reading back.
    view.filters.addValue(QStringLiteral("chr_disease"),
                          ValueInfo{4, QStringLiteral("------"), 0, QStringLiteral("------")});
    view.filters.addValue(QStringLiteral("chr_disease"), ValueInfo{5, QStringLiteral("a|b:c;d,e%41=[x]"), 0, {}});
    view.filters.addValue(QStringLiteral("num_freezer"), ValueInfo{0, QStringLiteral("_Other"), 0, {}});
    view.filters.addValue(QStringLiteral("num_freezer"), ValueInfo{2, QStringLiteral("-80℃冰箱 2号"), 0, {}});
    // One range is open at its end and the next at its start, so a missing date is tested on both
    // sides.
    view.filters.setRange(QStringLiteral("dat_registerdate"), QDate(2024, 1, 1), std::nullopt);
    view.filters.setRange(QStringLiteral("dat_intime"), std::nullopt, QDate(2024, 12, 31));
    view.order = ResultOrder::CountDescending;
    view.hideZero = true;
    view.chartPickerIndex = 9;
    view.shares = false;
    view.colours = {{QStringLiteral("line\r\nbreak\ttab"), 0x00ff00}, {QStringLiteral("emoji 🧪"), 255}};
    return view;
}

// Turns a view into one text, so that a single QCOMPARE covers it and prints the difference. A new
// member of SavedView has to be added here, or the round trip will not notice when it is lost. The
// colour of a filter value is left out.
QString describe(const SavedView& v)
{
    QStringList lines{v.name, v.firstField, v.secondField, QString::number(v.allChosen), v.chosen.join(u'\x1f')};
    for (const FieldFilter& f : v.filters.conditions) {
        QStringList values;
        // Text and stored form go in together in one pass, so "%41" inside a value is not read as
        // a placeholder.
        for (const ValueInfo& value : f.values)
            values << QStringLiteral("%1/%2/%3").arg(value.Id).arg(value.Text, value.Stored);
        // A missing date is written as "open", which no ISO date can equal. The parts are joined
        // with the control character 1F because the texts themselves contain the usual separators.
        lines << f.fieldName + u'\x1f' + (f.from ? f.from->toString(Qt::ISODate) : QStringLiteral("open")) + u'\x1f' +
                     (f.to ? f.to->toString(Qt::ISODate) : QStringLiteral("open")) + u'\x1f' + values.join(u'\x1f');
    }
    lines << QString::number(int(v.order)) << QString::number(v.hideZero) << QString::number(v.chartPickerIndex)
          << QString::number(v.shares);
    for (const auto& [text, colour] : v.colours)
        lines << text + u'\x1f' + QString::number(colour);
    return lines.join(u'\n');
}

struct Root
{
    Root() : libs(dir.path())
    {
        // The temporary directory starts out empty, so the folder has to be made before anything
        // is saved.
        QDir(dir.path()).mkpath(QStringLiteral("etc"));
        libs.codePage().setName(QStringLiteral("GBK"));
    }
    QString file() const { return ViewStore::fileOf(dir.path()); }

    // Must stay declared before libs: members are built in this order and libs takes its path from
    // dir. They are destroyed in reverse, so the directory is deleted after libs is gone.
    QTemporaryDir dir;
    SuiteLibs libs;
};

} // namespace

class TestViewStore : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("chinese") << QStringLiteral("每月冰箱报表");
        QTest::newRow("quotes and separators") << QStringLiteral("'x', \"y\"; a=b [c] %20");
        QTest::newRow("outside the code page") << QStringLiteral("🧪 view");
        QTest::newRow("spaces at the ends") << QStringLiteral("  padded  ");
    }

    // Every member of a view comes back from the file as it was saved, beside another view, and the
    // file stays a settings file in the code page whose Chinese texts read as they are.
    void roundTrip()
    {
        QFETCH(QString, name);
        Root root;
        ViewStore store(root.libs, root.file());
        const SavedView view = hostileView(name);
        // Another view is saved first to show that the second save adds to the file, and that
        // names() lists views in the order they were saved.
        QVERIFY(store.save(hostileView(QStringLiteral("other"))));
        QVERIFY(store.save(view));
        QCOMPARE(store.names(), (QStringList{QStringLiteral("other"), name}));
        // A fresh ViewStore is used, so the view has to come from the file and not from anything
        // the first object still holds.
        const std::optional<SavedView> back = ViewStore(root.libs, root.file()).find(name);
        QVERIFY(back);
        QCOMPARE(describe(*back), describe(view));

        QFile file(root.file());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = root.libs.codePage().decode(file.readAll());
        QVERIFY(text.contains(QStringLiteral("-80℃冰箱")));
        // One colour key holds a tab, so its absence shows that the file stores it in another
        // form.
        QVERIFY(!text.contains(QLatin1Char('\t')));
    }

    // Saving a name again replaces that view; renaming keeps its content; deleting leaves the others.
    void replaceRenameDelete()
    {
        Root root;
        ViewStore store(root.libs, root.file());
        SavedView a = hostileView(QStringLiteral("a"));
        QVERIFY(store.save(a));
        QVERIFY(store.save(hostileView(QStringLiteral("b"))));
        // The second version has another field and no filters. Filter entries of the first version
        // left in the file would show up in describe(), and a view added instead of replaced would
        // show up in names().
        a.secondField = QStringLiteral("num_container");
        a.filters = {};
        QVERIFY(store.save(a));
        QCOMPARE(store.names(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(describe(*store.find(QStringLiteral("a"))), describe(a));

        // Renaming onto a name already in use is refused and must not touch either view, so the
        // next rename still finds "a".
        QVERIFY(!store.rename(QStringLiteral("a"), QStringLiteral("b")));
        QVERIFY(store.rename(QStringLiteral("a"), QStringLiteral("c")));
        QVERIFY(!store.find(QStringLiteral("a")));
        // describe() includes the name, so the local copy has to follow the rename.
        a.name = QStringLiteral("c");
        QCOMPARE(describe(*store.find(QStringLiteral("c"))), describe(a));

        QVERIFY(store.remove(QStringLiteral("b")));
        QVERIFY(!store.remove(QStringLiteral("b")));
        QCOMPARE(store.names(), QStringList{QStringLiteral("c")});
        // A name of spaces alone is refused, whereas roundTrip() keeps the spaces around "  padded
        // ".
        QVERIFY(!store.save(hostileView(QStringLiteral("   "))));

        // The last state of each process number stands apart from the named views.
        QVERIFY(store.saveLast(7, hostileView(QStringLiteral("(last)"))));
        QVERIFY(store.last(7));
        QVERIFY(!store.last(8));
        QCOMPARE(store.names(), QStringList{QStringLiteral("c")});
    }

    // Two processes saving views into one file at the same moment: every view of both is there.
    void concurrentSavesKeepBoth()
    {
        Root root;
        constexpr int perProcess = 25;
        // Each process makes its own ViewStore after the fork, so the two meet just in the file.
        const auto saveMany = [&](const QString& prefix) {
            ViewStore store(root.libs, root.file());
            for (int i = 0; i < perProcess; ++i)
                if (!store.save(hostileView(prefix + QString::number(i))))
                    return false;
            return true;
        };
        const pid_t child = fork();
        QVERIFY(child >= 0);
        // The child reports through its exit code, because a failed QVERIFY would only return from
        // this slot and let the child run on through the tests. _exit() also skips the
        // destructors, so the child does not delete the directory the parent is still using.
        if (child == 0)
            _exit(saveMany(QStringLiteral("child ")) ? 0 : 1);
        // The result is kept until the child has been waited for. Returning earlier would delete
        // the directory while the child may still be saving.
        const bool parentSaved = saveMany(QStringLiteral("parent "));
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(parentSaved);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        const QStringList names = ViewStore(root.libs, root.file()).names();
        // 25 views from each side make 50. If one process wrote back a file it had read before the
        // other's save, the count would be lower.
        QCOMPARE(names.size(), 2 * perProcess);
        for (int i = 0; i < perProcess; ++i)
            for (const char* prefix : {"child ", "parent "})
                QVERIFY2(names.contains(QLatin1String(prefix) + QString::number(i)), prefix);
    }
};

QTEST_GUILESS_MAIN(TestViewStore)
#include "tst_viewstore.moc"
