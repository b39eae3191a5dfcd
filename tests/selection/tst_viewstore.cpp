// Named views through the suite root's views file: every member comes back as saved, whatever the
// texts hold, a number only as a number, and workstations saving at once keep each other's views.
#include "catalogue/fieldcatalogue.h"
#include "platform/codepage.h"
#include "platform/profilefile.h"
#include "platform/suitelibs.h"
#include "selection/viewstore.h"
#include "services/env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zks;

namespace {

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
    view.filters.addValue(QStringLiteral("chr_disease"),
                          ValueInfo{4, QStringLiteral("------"), 0, QStringLiteral("------")});
    view.filters.addValue(QStringLiteral("chr_disease"), ValueInfo{5, QStringLiteral("a|b:c;d,e%41=[x]"), 0, {}});
    view.filters.addValue(QStringLiteral("num_freezer"), ValueInfo{0, QStringLiteral("_Other"), 0, {}});
    view.filters.addValue(QStringLiteral("num_freezer"), ValueInfo{2, QStringLiteral("-80℃冰箱 2号"), 0, {}});
    // A text the database holds as bytes that are no UTF-8, and numbers that are no 32-bit whole number.
    view.filters.addValue(QStringLiteral("chr_disease"), ValueInfo{6, QStringLiteral("\\xC4\\xE3"), 0,
                                                                   QStringLiteral("\uFFFD"), QByteArray("\xC4\xE3")});
    view.filters.addValue(QStringLiteral("num_age"), ValueInfo{40, QStringLiteral("40.5"), 0, QStringLiteral("40.5")});
    view.filters.addValue(QStringLiteral("num_age"),
                          ValueInfo{0, QStringLiteral("3000000000"), 0, QStringLiteral("3000000000")});
    view.filters.setRange(QStringLiteral("dat_registerdate"), QDate(2024, 1, 1), std::nullopt);
    view.filters.setRange(QStringLiteral("dat_intime"), std::nullopt, QDate(2024, 12, 31));
    view.order = ResultOrder::CountDescending;
    view.hideZero = true;
    view.chartKind = ChartKind::Combination3d;
    view.shares = false;
    view.colours = {{QStringLiteral("line\r\nbreak\ttab"), 0x00ff00}, {QStringLiteral("emoji 🧪"), 255}};
    return view;
}

QString describe(const SavedView& v)
{
    QStringList lines{v.name, v.firstField, v.secondField, QString::number(v.allChosen), v.chosen.join(u'\x1f')};
    for (const FieldFilter& f : v.filters.conditions) {
        QStringList values;
        for (const ValueInfo& value : f.values)
            values << QStringLiteral("%1/%2/%3/%4")
                          .arg(value.Id)
                          .arg(value.Text, value.Stored, QString::fromLatin1(value.StoredBytes.toHex()));
        lines << f.fieldName + u'\x1f' + (f.from ? f.from->toString(Qt::ISODate) : QStringLiteral("open")) + u'\x1f' +
                     (f.to ? f.to->toString(Qt::ISODate) : QStringLiteral("open")) + u'\x1f' + values.join(u'\x1f');
    }
    lines << v.firstGrain.text() << v.secondGrain.text() << measureName(v.measure);
    lines << QString::number(int(v.order)) << QString::number(v.hideZero) << QString::number(v.chartKind)
          << QString::number(v.shares);
    for (const auto& [text, colour] : v.colours)
        lines << text + u'\x1f' + QString::number(colour);
    return lines.join(u'\n');
}

TableFieldInfo field(const char* name, const char* typeWord, const char* linkTable = "")
{
    TableFieldInfo f;
    f.FieldName = QLatin1String(name);
    f.TypeWord = QLatin1String(typeWord);
    f.ShowName = f.FieldName;
    f.LinkTable = QLatin1String(linkTable);
    return f;
}

struct Root
{
    Root() : libs(dir.path()), env(libs), catalogue(env)
    {
        QDir(dir.path()).mkpath(QStringLiteral("etc"));
        QDir(dir.path()).mkpath(QStringLiteral("log"));
        libs.codePage().setName(QStringLiteral("GBK"));
        libs.log().configure(dir.filePath(QStringLiteral("log")), 1);
        catalogue.setFields({field("num_sampletype", "long", "sample_type"), field("num_freezer", "long", "freezer"),
                             field("num_container", "long", "container_type"), field("num_age", "long"),
                             field("chr_disease", "string"), field("dat_registerdate", "date"),
                             field("dat_intime", "date")});
    }
    QString file() const { return ViewStore::fileOf(dir.path()); }
    /// The log's lines so far.
    QString log() const
    {
        QFile f(libs.log().currentFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    SuiteLibs libs;
    Env env;
    FieldCatalogue catalogue;
};

/// A views file with one view "v" counting age by disease, its Filters line as given, written as a hand or an
/// older program would write it.
void writeView(const Root& root, const QString& filters)
{
    QFile file(root.file());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[VIEWS]\r\nList=1\r\nNext=2\r\n1.Name=v\r\n1.First=num_age\r\n1.Second=chr_disease\r\n1.Chosen=*\r\n"
               "1.Filters=" +
               filters.toUtf8() + "\r\n");
}

/// A Filters line as the views file holds it, each level of parts encoded as the file's syntax has it.
QString filtersLine(const Root& root, const QString& field, const QList<QStringList>& values)
{
    const auto enc = [&](const QStringList& parts, QChar separator) {
        QStringList encoded;
        for (const QString& part : parts)
            encoded << encodeViewText(part, root.libs);
        return encoded.join(separator);
    };
    QStringList parts{field, QString(), QString()};
    for (const QStringList& value : values)
        parts << enc(value, u':');
    return enc({enc(parts, u'|')}, u';');
}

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
        QVERIFY(store.save(hostileView(QStringLiteral("other"))));
        QVERIFY(store.save(view));
        QCOMPARE(store.names(), (QStringList{QStringLiteral("other"), name}));
        const Result<SavedView> back = ViewStore(root.libs, root.file()).find(name, root.catalogue);
        QVERIFY(back);
        QCOMPARE(describe(*back), describe(view));

        QFile file(root.file());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = root.libs.codePage().decode(file.readAll());
        QVERIFY(text.contains(QStringLiteral("-80℃冰箱")));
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
        a.secondField = QStringLiteral("num_container");
        a.filters = {};
        QVERIFY(store.save(a));
        QCOMPARE(store.names(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(describe(*store.find(QStringLiteral("a"), root.catalogue)), describe(a));

        QVERIFY(!store.rename(QStringLiteral("a"), QStringLiteral("b")));
        QVERIFY(store.rename(QStringLiteral("a"), QStringLiteral("c")));
        QVERIFY(!store.find(QStringLiteral("a"), root.catalogue));
        a.name = QStringLiteral("c");
        QCOMPARE(describe(*store.find(QStringLiteral("c"), root.catalogue)), describe(a));

        QVERIFY(store.remove(QStringLiteral("b")));
        QVERIFY(!store.remove(QStringLiteral("b")));
        QCOMPARE(store.names(), QStringList{QStringLiteral("c")});
        QVERIFY(!store.save(hostileView(QStringLiteral("   "))));

        // The last state of each process number stands apart from the named views.
        QVERIFY(store.saveLast(7, hostileView(QStringLiteral("(last)"))));
        QVERIFY(store.hasLast(7));
        QVERIFY(!store.hasLast(8));
        QCOMPARE(describe(*store.last(7, root.catalogue)), describe(hostileView(QStringLiteral("(last)"))));
        QVERIFY(!store.last(8, root.catalogue));
        QCOMPARE(store.names(), QStringList{QStringLiteral("c")});
    }

    void numbersAreReadAsNumbers_data()
    {
        QTest::addColumn<QStringList>("value"); // id, text, stored[, bytes] as the file holds them
        QTest::addColumn<bool>("kept");
        QTest::addColumn<qint32>("id");
        QTest::addColumn<QString>("stored"); // the stored form the view gives, as SqlNumber writes it
        const auto v = [](const char* id, const char* stored) {
            return QStringList{QLatin1String(id), QStringLiteral("shown"), QLatin1String(stored)};
        };
        QTest::newRow("whole") << v("40", "") << true << 40 << QString();
        QTest::newRow("fraction") << v("40", "40.5") << true << 40 << QStringLiteral("40.5");
        QTest::newRow("sign, zeros and point") << v("40", "+040.50") << true << 40 << QStringLiteral("40.5");
        QTest::newRow("beyond 32 bits") << v("0", "3000000000") << true << 0 << QStringLiteral("3000000000");
        QTest::newRow("sql after a number") << v("0", "40) or (1=1") << false << 0 << QString();
        QTest::newRow("a statement") << v("0", "1; drop table x") << false << 0 << QString();
        QTest::newRow("a subquery") << v("0", "(select 1)") << false << 0 << QString();
        QTest::newRow("too large") << v("0", "1e999") << false << 0 << QString();
        QTest::newRow("exponent") << v("0", "1e3") << false << 0 << QString();
        QTest::newRow("blank around") << v("0", " 40") << false << 0 << QString();
        QTest::newRow("empty id") << v("", "") << false << 0 << QString();
        QTest::newRow("sql as the id") << v("40) or (1=1", "") << false << 0 << QString();
        QTest::newRow("bytes on a number") << (v("40", "") << QStringLiteral("C4E3")) << false << 0 << QString();
    }

    // A numeric field's value is a number when the view is read, written again in the one decimal form; a value
    // that is none never leaves the store: it is left out, with a line in the log naming the view and the field,
    // and the view counts its other values.
    void numbersAreReadAsNumbers()
    {
        QFETCH(QStringList, value);
        QFETCH(bool, kept);
        QFETCH(qint32, id);
        QFETCH(QString, stored);
        Root root;
        const QStringList other{QStringLiteral("41"), QStringLiteral("41"), QString()};
        writeView(root, filtersLine(root, QStringLiteral("num_age"), {value, other}));
        const Result<SavedView> view = ViewStore(root.libs, root.file()).find(QStringLiteral("v"), root.catalogue);
        QVERIFY2(view, qPrintable(view ? QString() : view.failure().text()));
        QCOMPARE(view->filters.conditions.size(), 1);
        const QList<ValueInfo>& values = view->filters.conditions.first().values;
        QCOMPARE(values.size(), kept ? 2 : 1);
        QCOMPARE(values.last().Id, 41);
        if (kept) {
            QCOMPARE(values.first().Id, id);
            QCOMPARE(values.first().Stored, stored);
            QVERIFY(values.first().StoredBytes.isEmpty());
            QVERIFY(root.log().isEmpty());
        } else {
            QVERIFY2(root.log().contains(QStringLiteral("view \"v\", filter on num_age:")), qPrintable(root.log()));
        }
    }

    // A filter whose every value is left out would count the whole stock: the view is refused, naming the field.
    void aFilterLeftWithoutAValueRefusesTheView()
    {
        Root root;
        writeView(root, filtersLine(root, QStringLiteral("num_age"),
                                    {{QStringLiteral("0"), QStringLiteral("40"), QStringLiteral("40) or (1=1")}}));
        const ViewStore store(root.libs, root.file());
        QCOMPARE(store.names(), QStringList{QStringLiteral("v")});
        const Result<SavedView> view = store.find(QStringLiteral("v"), root.catalogue);
        QVERIFY(!view);
        QVERIFY2(view.failure().text().contains(QStringLiteral("num_age")), qPrintable(view.failure().text()));
        QVERIFY(root.log().contains(QStringLiteral("40) or (1=1")));

        // A text field keeps such a value: it is the text it is, which a statement carries as a literal.
        writeView(root, filtersLine(root, QStringLiteral("chr_disease"),
                                    {{QStringLiteral("0"), QStringLiteral("40) or (1=1"), QString()}}));
        const Result<SavedView> text = store.find(QStringLiteral("v"), root.catalogue);
        QVERIFY(text);
        QCOMPARE(text->filters.conditions.first().values.first().Text, QStringLiteral("40) or (1=1"));
    }

    // The file keeps the syntax older programs read: a value is "id:text:stored", and a text held as bytes that
    // are no UTF-8 is followed by its twin with the bytes as a fourth part, which older programs leave out.
    void valuesKeepTheOlderSyntax()
    {
        Root root;
        SavedView view = hostileView(QStringLiteral("v"));
        view.filters = {};
        view.filters.addValue(QStringLiteral("num_age"),
                              ValueInfo{40, QStringLiteral("40.5"), 0, QStringLiteral("40.5")});
        view.filters.addValue(QStringLiteral("chr_disease"), ValueInfo{3, QStringLiteral("O'Brien"), 0, {}});
        view.filters.addValue(QStringLiteral("chr_disease"),
                              ValueInfo{4, QStringLiteral("\\xC4"), 0, QStringLiteral("\uFFFD"), QByteArray("\xC4")});
        QVERIFY(ViewStore(root.libs, root.file()).save(view));
        const profile::Snapshot file(root.libs, root.file());
        const QString written = file.readString(QStringLiteral("VIEWS"), QStringLiteral("1.Filters"), {}, 1 << 20);
        const QString numbers = filtersLine(root, QStringLiteral("num_age"),
                                            {{QStringLiteral("40"), QStringLiteral("40.5"), QStringLiteral("40.5")}});
        const QStringList bytes{QStringLiteral("4"), QStringLiteral("\\xC4"), QStringLiteral("\uFFFD")};
        const QString texts = filtersLine(root, QStringLiteral("chr_disease"),
                                          {{QStringLiteral("3"), QStringLiteral("O'Brien"), QString()},
                                           bytes,
                                           bytes + QStringList{QStringLiteral("c4")}});
        QCOMPARE(written, numbers + u';' + texts);
        const Result<SavedView> back = ViewStore(root.libs, root.file()).find(QStringLiteral("v"), root.catalogue);
        QVERIFY(back);
        QCOMPARE(describe(*back), describe(view));
    }

    void aGrainedPairAndItsMeasureComeBack_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("measure");
        QTest::newRow("month, registered") << QStringLiteral("dat_registerdate@month")
                                           << QStringLiteral("num_sampletype") << QStringLiteral("registered");
        QTest::newRow("negative and decimal breaks")
            << QStringLiteral("num_age@-5/0/18.5") << QStringLiteral("dat_intime@week") << QStringLiteral("stock");
        QTest::newRow("decimal width") << QStringLiteral("chr_disease") << QStringLiteral("num_age@band2.5")
                                       << QStringLiteral("registered");
    }

    // A field by period or band is stored as COLUMN@GRAIN, where an older version finds no column and refuses the
    // view instead of counting stored values; the measure comes back as saved.
    void aGrainedPairAndItsMeasureComeBack()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, measure);
        Root root;
        const auto split = [](const QString& text) { return splitGrainedName(text, {}); };
        SavedView view = hostileView(QStringLiteral("grained"));
        view.firstField = split(first).name;
        view.firstGrain = split(first).grain;
        view.secondField = split(second).name;
        view.secondGrain = split(second).grain;
        view.measure = *measureNamed(measure);
        QVERIFY(ViewStore(root.libs, root.file()).save(view));
        const profile::Snapshot file(root.libs, root.file());
        QCOMPARE(decodeViewText(file.readString(QStringLiteral("VIEWS"), QStringLiteral("1.First"), {}, 1 << 20)),
                 first);
        QCOMPARE(decodeViewText(file.readString(QStringLiteral("VIEWS"), QStringLiteral("1.Second"), {}, 1 << 20)),
                 second);
        const Result<SavedView> back =
            ViewStore(root.libs, root.file()).find(QStringLiteral("grained"), root.catalogue);
        QVERIFY(back);
        QCOMPARE(describe(*back), describe(view));
    }

    // A file of a version before grains and measures: its fields count their stored values, in stock.
    void anOlderViewCountsStoredValuesInStock()
    {
        Root root;
        writeView(root, QString());
        const Result<SavedView> back = ViewStore(root.libs, root.file()).find(QStringLiteral("v"), root.catalogue);
        QVERIFY(back);
        QCOMPARE(back->firstField, QStringLiteral("num_age"));
        QVERIFY(back->firstGrain.isValue() && back->secondGrain.isValue());
        QCOMPARE(back->measure, Measure::Stock);
    }

    void chartKindOfOlderAndNewerFiles_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<int>("kind");
        QTest::newRow("older file, pie's row") << QByteArray("1.Chart=4\r\n") << ChartKind::Pie2d;
        QTest::newRow("older file, first row") << QByteArray("1.Chart=0\r\n") << ChartKind::Bar2d;
        QTest::newRow("older file, last row") << QByteArray("1.Chart=11\r\n") << ChartKind::XYScatter2d;
        QTest::newRow("no chart at all") << QByteArray() << ChartKind::Pie2d;
        QTest::newRow("code and its row") << QByteArray("1.ChartKind=8\r\n1.Chart=10\r\n") << ChartKind::Combination3d;
        QTest::newRow("code alone") << QByteArray("1.ChartKind=16\r\n") << ChartKind::XYScatter2d;
        // An older version saving the view again rewrites the row and leaves the code.
        QTest::newRow("row rewritten by an older version")
            << QByteArray("1.ChartKind=8\r\n1.Chart=0\r\n") << ChartKind::Bar2d;
        QTest::newRow("code of no kind") << QByteArray("1.ChartKind=99\r\n1.Chart=2\r\n") << ChartKind::Line2d;
    }

    // A view keeps its chart kind's code; the picker's row of older files reads as the kind it showed.
    void chartKindOfOlderAndNewerFiles()
    {
        QFETCH(QByteArray, lines);
        QFETCH(int, kind);
        Root root;
        writeView(root, QString());
        {
            QFile file(root.file());
            QVERIFY(file.open(QIODevice::Append));
            file.write(lines);
        }
        const Result<SavedView> read = ViewStore(root.libs, root.file()).find(QStringLiteral("v"), root.catalogue);
        QVERIFY(read);
        QCOMPARE(read->chartKind, kind);
    }

    // A saved view names its kind by code, and by the picker's row for the older versions that read only that.
    void aSavedViewWritesTheKindsCode()
    {
        Root root;
        SavedView view = hostileView(QStringLiteral("v"));
        view.chartKind = ChartKind::Step3d;
        QVERIFY(ViewStore(root.libs, root.file()).save(view));
        const profile::Snapshot file(root.libs, root.file());
        QCOMPARE(file.readString(QStringLiteral("VIEWS"), QStringLiteral("1.ChartKind"), {}), QStringLiteral("6"));
        QCOMPARE(file.readString(QStringLiteral("VIEWS"), QStringLiteral("1.Chart"), {}), QStringLiteral("8"));
    }

    // Past the 4 MiB of the other settings files a views file is read and written as before: a view whose filter
    // alone makes 5 MiB comes back whole, and views saved after it keep it.
    void aViewsFileOfAnySizeKeepsEveryView()
    {
        Root root;
        ViewStore store(root.libs, root.file());
        SavedView big = hostileView(QStringLiteral("big"));
        FieldFilter diseases{QStringLiteral("chr_disease"), {}, std::nullopt, std::nullopt};
        for (int i = 0; i < 60000; ++i)
            diseases.values << ValueInfo{i + 1, QStringLiteral("d%1-").arg(i) + QString(80, QChar(u'x')), 0, {}};
        big.filters.conditions = {diseases};
        QVERIFY(store.save(big));
        QVERIFY(QFileInfo(root.file()).size() > 5 * 1024 * 1024);
        for (int i = 0; i < 3; ++i)
            QVERIFY(store.save(hostileView(QStringLiteral("after %1").arg(i))));
        QCOMPARE(*store.readNames(), (QStringList{QStringLiteral("big"), QStringLiteral("after 0"),
                                                  QStringLiteral("after 1"), QStringLiteral("after 2")}));
        const Result<SavedView> back = store.find(QStringLiteral("big"), root.catalogue);
        QVERIFY(back);
        QCOMPARE(describe(*back), describe(big));
    }

    void anUnreadableFileIsReportedNeverEmpty_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("garbage") << QStringLiteral("garbage");
        QTest::newRow("FIFO") << QStringLiteral("fifo");
        QTest::newRow("folder") << QStringLiteral("folder");
    }

    // Whatever stands where the views file belongs, every reader says the file cannot be read, and a save leaves
    // it as it was.
    void anUnreadableFileIsReportedNeverEmpty()
    {
        QFETCH(QString, kind);
        Root root;
        const QByteArray path = QFile::encodeName(root.file());
        if (kind == QLatin1String("garbage")) {
            QFile file(root.file());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR garbage\nname=x\n", 28));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        } else {
            QVERIFY(QDir().mkpath(root.file()));
        }
        // Only the garbage is read back here: opening the FIFO would wait for a writer.
        const auto before = [&] {
            QFile f(root.file());
            return kind == QLatin1String("garbage") && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray content = before();
        ViewStore store(root.libs, root.file());
        const Result<QStringList> names = store.readNames();
        QVERIFY(!names);
        QVERIFY2(names.failure().text().contains(QStringLiteral("zks_11004_views.ini")),
                 qPrintable(names.failure().text()));
        QVERIFY(!store.find(QStringLiteral("x"), root.catalogue));
        QVERIFY(!store.save(hostileView(QStringLiteral("x"))));
        QVERIFY(!store.remove(QStringLiteral("x")));
        QCOMPARE(before(), content);
    }

    // No file yet, or an empty one, is a root without views.
    void aMissingOrEmptyFileHoldsNoViews()
    {
        Root root;
        QCOMPARE(*ViewStore(root.libs, root.file()).readNames(), QStringList());
        QFile file(root.file());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(*ViewStore(root.libs, root.file()).readNames(), QStringList());
        QVERIFY(ViewStore(root.libs, root.file()).save(hostileView(QStringLiteral("first"))));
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
