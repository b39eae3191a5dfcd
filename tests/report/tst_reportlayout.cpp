/*
 * Checks how a report definition and shaped data become pages, pictures and PDF files. The layout
 * tests take a fresh definition from makeRptStorage, join it with data from the test helpers and
 * read the sections and texts that layoutReport placed; others go on to renderReportPage,
 * writeReportPdf or printReport and check pixels or the text of the file. Places are in twips,
 * 1/1440 inch, counted from the corner of the paper, so a designed place has to be moved by the
 * page margin before it is compared. The tests share one temporary folder and use different file
 * names in it.
 */
#include "platform/suitefonts.h"
#include "platform/zkserror.h"
#include "report/reportpainter.h"
#include "report/rptstorage.h"
#include "reporttesthelpers.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPdfWriter>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QtTest>

using namespace zks;
using test::GroupRows;

// A slot whose name ends in _data supplies rows to the slot of the same name, which then runs once
// per row. Columns are fetched by name and type, so renaming one means changing both slots.
class TestReportLayout : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and is then deleted with its content, which is why files
    // meant for a later look are copied out of it.
    QTemporaryDir m_dir;

    /// Saves a page picture where $ZKS_KEEP_PAGES names a folder, for a look by eye.
    static void keep(const QImage& image, const QString& name)
    {
        // An unset variable reads as an empty text, so a normal run saves nothing.
        const QString folder = qEnvironmentVariable("ZKS_KEEP_PAGES");
        if (!folder.isEmpty())
            image.save(folder + QLatin1Char('/') + name);
    }

private slots:
    void formatsValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // The percent format multiplies by 100 and keeps two decimals: 0.125 becomes 12.5 and
        // prints as 12.50%.
        const QString percent = QStringLiteral("0.00%");
        QTest::newRow("an eighth") << QVariant(0.125) << percent << QStringLiteral("12.50%");
        QTest::newRow("all") << QVariant(1.0) << percent << QStringLiteral("100.00%");
        QTest::newRow("none") << QVariant(0.0) << percent << QStringLiteral("0.00%");
        // The nearest float to a third, widened to double, is about 0.33333334; two decimals must
        // hide that error.
        QTest::newRow("a third as stored") << QVariant(double(1.0f / 3.0f)) << percent << QStringLiteral("33.33%");
        QTest::newRow("integer zero") << QVariant(0) << percent << QStringLiteral("0.00%");
        // Minus 0.00001 is -0.001 percent and rounds to zero, and the zero must not keep its minus
        // sign.
        QTest::newRow("tiny negative") << QVariant(-0.00001) << percent << QStringLiteral("0.00%");
        QTest::newRow("rate as text") << QVariant(QStringLiteral("0.5")) << percent << QStringLiteral("50.00%");
        // A NULL prints as nothing, unlike the zero above, while a text that is no number passes
        // through unchanged in spite of the percent format.
        QTest::newRow("NULL") << QVariant() << percent << QString();
        QTest::newRow("not a number") << QVariant(QStringLiteral("n/a")) << percent << QStringLiteral("n/a");
        QTest::newRow("grouping") << QVariant(1234567) << QStringLiteral("#,##0") << QStringLiteral("1,234,567");
        QTest::newRow("no format, integer") << QVariant(qint64(12345)) << QString() << QStringLiteral("12345");
        QTest::newRow("no format, float") << QVariant(0.25) << QString() << QStringLiteral("0.25");
    }
    void formatsValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(formatFieldValue(value, format), expected);
    }

    // Follows three groups through the layout: one with a quote in its name, one with nothing but
    // zero counts, one with two filled lines. Zero lines must be printed like any other.
    void printsGroupsWithTheirLinesAndSubtotals()
    {
        ReportDefinition report = makeRptStorage();
        // The counts below add up to 12, so a printed 999 can only come from this caption.
        report.section(QStringLiteral("rptFoot")).control(QStringLiteral("labNum")).caption = QStringLiteral("999");
        const ShapedRecordset data = test::statisticsData(
            {{QStringLiteral("血清"), {{QStringLiteral("A"), 1, 0.125}, {QStringLiteral("B"), 7, 0.875}}},
             {QStringLiteral("空组"), {{QStringLiteral("A"), 0, 0}, {QStringLiteral("B"), 0, 0}}},
             {QStringLiteral("O'Hara"), {{QStringLiteral("B"), 4, 1.0}}}});
        const ReportLayout layout = layoutReport(report, data);
        QCOMPARE(layout.pages.size(), 1);
        // A printed line reads group|item|count|rate, with the group's name repeated on each of
        // its lines.
        QCOMPARE(test::printedLines(layout),
                 QStringList({QStringLiteral("血清|A|1|12.50%"), QStringLiteral("血清|B|7|87.50%"),
                              QStringLiteral("空组|A|0|0.00%"), QStringLiteral("空组|B|0|0.00%"),
                              QStringLiteral("O'Hara|B|4|100.00%")}));

        // Each subtotal is the sum of the counts printed above it since its group header.
        const ReportPage& page = layout.pages.first();
        QStringList subtotals;
        qint64 running = 0;
        // Texts lie in one list per page and a section name comes back for every line, so the name
        // alone does not tell which line a text belongs to. The vertical range settles it: top
        // counts as inside, top plus height already belongs to the next section.
        for (const PlacedSection& s : page.sections) {
            for (const PageText& t : page.texts) {
                if (t.section != s.name || t.box.top() < s.top || t.box.top() >= s.top + s.height)
                    continue;
                if (t.control == QLatin1String("Text6"))
                    running += t.text.toLongLong();
                // The sum is checked and then set back to zero, so the next group starts afresh.
                // This works because sections are listed from top to bottom, with a group's lines
                // before its footer.
                if (t.control == QLatin1String("Function1")) {
                    QCOMPARE(t.text.toLongLong(), running);
                    subtotals.append(t.text);
                    running = 0;
                }
            }
        }
        // 1 + 7 gives 8, 0 + 0 gives 0, and the single line of the last group gives 4.
        QCOMPARE(subtotals, QStringList({QStringLiteral("8"), QStringLiteral("0"), QStringLiteral("4")}));
        // The report total is the caption handed over, never a sum of its own.
        QCOMPARE(test::textOf(page, QStringLiteral("labNum")), QStringLiteral("999"));
        // Label14 holds the number of pages and Label19 the number of this page; on a single page
        // both are 1.
        QCOMPARE(test::textOf(page, QStringLiteral("Label14")), QStringLiteral("1"));
        QCOMPARE(test::textOf(page, QStringLiteral("Label19")), QStringLiteral("1"));
    }

    void paginatesWithoutCuttingAnything_data()
    {
        // Every row must fill more than one page, as the test checks first. A change to section
        // heights or paper may therefore call for other figures here.
        QTest::addColumn<int>("groups");
        QTest::addColumn<int>("items");
        QTest::newRow("many groups") << 40 << 5;
        QTest::newRow("a group longer than a page") << 2 << 70;
        QTest::newRow("groups without lines") << 60 << 0;
        QTest::newRow("a group whose subtotal goes to the next page") << 1 << 39;
    }
    void theTitleIsNeverCut_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("Chinese") << QStringLiteral("样品类型-容器统计报表");
        QTest::newRow("English") << QStringLiteral("Sample type-Storage position Statistics Report");
        QTest::newRow("English, longer than the band")
            << QStringLiteral("Sample type-Storage position Statistics Report of a very long field name indeed");
    }

    // The title's box holds the whole title (or the whole band), centred where the designed label is centred.
    void theTitleIsNeverCut()
    {
        // The test measures the title itself and chooses its expectation from that, so the row
        // names do not decide which branch runs.
        QFETCH(QString, title);
        ReportDefinition report = makeRptStorage();
        // The designed place is relative to the report's band, without the page margin, which is
        // added in the comparison below.
        const QRect designed = report.section(QStringLiteral("rptTitle")).control(QStringLiteral("lblTitle")).place;
        report.section(QStringLiteral("rptTitle")).control(QStringLiteral("lblTitle")).caption = title;
        const ReportLayout layout = layoutReport(report, test::statisticsData(test::manyGroups(1, 1)));
        const PageText* text = nullptr;
        for (const PageText& t : layout.pages.first().texts)
            if (t.control == QStringLiteral("lblTitle"))
                text = &t;
        // The null check comes first because every later line reads through the pointer. It points
        // into the layout, which has to stay alive until the end of the test.
        QVERIFY(text && text->centred);
        QFont font(QStringLiteral("宋体"));
        // A point is 20 twips, so 15.75 points become 315 pixels and the width measured next is in
        // twips, like the boxes of the layout.
        font.setPixelSize(qRound(15.75 * 20)); // a pixel per 1/1440 inch
        const qreal needed = QFontMetricsF(font).horizontalAdvance(title);
        const int left = layout.geometry.margins.left();
        // The band runs from 60 to 9560 twips right of the margin, 9500 in all.
        const int bandLeft = left + 60;
        const int bandRight = left + 9560;
        // QRect's right() is left plus width minus one, so a box that fills the band ends at 9559
        // and the comparison has to be strict.
        QVERIFY(text->box.left() >= bandLeft && text->box.right() < bandRight);
        QVERIFY(text->clip.contains(text->box.adjusted(0, 0, 0, -1)) || text->clip.width() >= text->box.width());
        // 40 twips are kept as slack: a title up to 9460 wide must get a box that holds it, a
        // wider one must take the whole band.
        if (needed + 40 <= bandRight - bandLeft) {
            QVERIFY2(text->box.width() >= needed, qPrintable(QString::number(text->box.width())));
            // Rounding may move the centre by one twip. A title that would stick out when centred
            // on its designed place is pushed against an edge of the band instead, and then it
            // need not be centred.
            QVERIFY(qAbs(text->box.center().x() - (left + designed.center().x())) <= 1 ||
                    text->box.left() == bandLeft || text->box.right() == bandRight - 1);
        } else {
            QCOMPARE(text->box.width(), bandRight - bandLeft);
        }
    }

    void theFilterStatementIsNeverCut_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("lines");
        QTest::newRow("date only") << QStringLiteral("2024-12-31") << 1;
        QTest::newRow("Chinese filters") << QStringLiteral(
                                                "2024-12-31（冰箱：-80℃冰箱 2号；登记日期：2024-01-01 至 2024-12-31）")
                                         << 1;
        QTest::newRow("English filters")
            << QStringLiteral("2024-12-31 (Freezer: -80℃ freezer 2, -80℃ freezer 3; Registration date: 2024-01-01 "
                              "to 2024-12-31)")
            << 2;
    }

    // The date's line with the filters in words: what does not fit in the band goes on in a second line below,
    // every line within the band, and the page's heading comes below the last of them; the PDF holds it all.
    void theFilterStatementIsNeverCut()
    {
        // The lines column is the number of lblDate pieces the layout must produce, since a
        // wrapped statement becomes several texts with the same control name.
        QFETCH(QString, statement);
        QFETCH(int, lines);
        ReportDefinition report = makeRptStorage();
        report.section(QStringLiteral("rptTitle")).control(QStringLiteral("lblDate")).caption = statement;
        const ShapedRecordset data = test::statisticsData(test::manyGroups(2, 2));
        const ReportLayout layout = layoutReport(report, data);
        QList<PageText> shown;
        int headingTop = 0;
        for (const PageText& t : layout.pages.first().texts) {
            if (t.control == QStringLiteral("lblDate"))
                shown << t;
            // Label6 is one of the column headings, so its top shows whether the heading moved
            // down to make room for a second date line.
            if (t.control == QStringLiteral("Label6"))
                headingTop = t.box.top();
        }
        QCOMPARE(shown.size(), qsizetype(lines));
        QFont font(QStringLiteral("宋体"));
        // 10.5 points are 210 twips; as with the title, one font pixel stands for one twip.
        font.setPixelSize(qRound(10.5 * 20)); // a pixel per 1/1440 inch
        const int bandRight = layout.geometry.margins.left() + 9560;
        QStringList texts;
        for (const PageText& t : shown) {
            // The measured end of the text is compared, not the box, because a box inside the band
            // could still hold a text that runs out of it.
            QVERIFY2(t.box.left() + QFontMetricsF(font).horizontalAdvance(t.text) <= bandRight, qPrintable(t.text));
            QVERIFY(t.clip.contains(QRect(t.box.topLeft(), QSize(bandRight - t.box.left(), t.box.height()))));
            texts << t.text;
        }
        // The space at a line break is dropped, so joining with one space must give back the
        // statement. A break inside a word would leave an extra space here and fail.
        QCOMPARE(texts.join(u' '), statement);
        QVERIFY(headingTop >= shown.last().box.bottom());
        const QString file = m_dir.filePath(QStringLiteral("statement.pdf"));
        writeReportPdf(file, report, data);
        // The first word of the row's name goes into the file name, as in statement-Chinese.png,
        // so rows need different first words to keep their pictures apart.
        keep(renderReportPage(layout, 0, 96, TextRendering::Screen),
             QStringLiteral("statement-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).section(u' ', 0, 0)));
        // Text read back from a PDF may have spaces and line ends where the layout put gaps, so
        // both sides are compared without white space.
        static const QRegularExpression spaces(QStringLiteral("\\s+"));
        QVERIFY(test::pdfText(file, 1).remove(spaces).contains(QString(statement).remove(spaces)));
    }

    // Walks the pages in order and checks the rules of a page break: nothing overlaps, leaves the
    // page or is lost, and a group that goes on repeats its header with the mark. State carried
    // from page to page is the last group seen and the number of group footers.
    void paginatesWithoutCuttingAnything()
    {
        QFETCH(int, groups);
        QFETCH(int, items);
        const QList<GroupRows> rows = test::manyGroups(groups, items);
        ReportDefinition report = makeRptStorage();
        report.continuedMark = QStringLiteral("（续）");
        const ReportLayout layout = layoutReport(report, test::statisticsData(rows));
        const int pages = static_cast<int>(layout.pages.size());
        QVERIFY(pages > 1);
        // No group has the index -1, so the first header on page one can't be taken for a
        // continued one.
        int lastGroup = -1;
        // A line on a page of its own group's continued header still belongs to that group.
        QCOMPARE(test::printedLines(layout).replaceInStrings(QStringLiteral("（续）"), QString()), test::linesOf(rows));

        int groupFooters = 0;
        for (int p = 0; p < pages; ++p) {
            const ReportPage& page = layout.pages.at(p);
            const QList<PlacedSection>& s = page.sections;
            QCOMPARE(test::textOf(page, QStringLiteral("Label14")), QString::number(pages));
            QCOMPARE(test::textOf(page, QStringLiteral("Label19")), QString::number(p + 1));
            // Report header on the first page only, then the page header; the page footer last, at the bottom.
            int first = 0;
            // After this, first is the index of the page header: 1 on the first page, where the
            // report header stands above it, and 0 on the others.
            if (p == 0)
                QCOMPARE(s.at(first++).name, QStringLiteral("rptTitle"));
            QCOMPARE(s.at(first).name, QStringLiteral("pgHead"));
            QCOMPARE(s.last().name, QStringLiteral("pgFoot"));
            QCOMPARE(s.last().top + s.last().height, layout.geometry.pageBottom());
            QCOMPARE(s.at(0).top, layout.geometry.bodyTop());
            // Sections may have a gap between them but may not overlap; the footer, for one, stays
            // at the bottom of a page that is not full.
            for (int i = 1; i < s.size(); ++i)
                QVERIFY2(s.at(i - 1).top + s.at(i - 1).height <= s.at(i).top,
                         qPrintable(
                             QStringLiteral("page %1: %2 overlaps %3").arg(p + 1).arg(s.at(i - 1).name, s.at(i).name)));
            // Below the page header a group begins, or one goes on and names itself again, marked.
            const PlacedSection& body = s.at(first + 1);
            // On the last page the report footer can stand directly below the page header, when
            // the last group ended on the page before; then there is no group name to check.
            if (body.kind != SectionKind::ReportFooter) {
                QCOMPARE(body.kind, SectionKind::GroupHeader);
                const QString value = rows.at(body.group).group;
                // lastGroup still holds the group that ended the page before, so the mark is
                // expected only when the same group goes on.
                QCOMPARE(test::textOf(page, QStringLiteral("Text2")),
                         body.group == lastGroup ? value + QStringLiteral("（续）") : value);
            }
            // Must follow the check above, which needs the value from the previous page. Sections
            // outside a group have a negative index and leave it unchanged.
            for (const PlacedSection& placed : s)
                lastGroup = placed.group >= 0 ? placed.group : lastGroup;
            // The last section above the footer is never a group header left alone.
            QVERIFY(s.at(s.size() - 2).kind != SectionKind::GroupHeader);
            // The report footer has one permitted place: directly above the page footer of the
            // last page. Comparing addresses tells that very section apart from others of its
            // kind.
            for (const PlacedSection& placed : s) {
                groupFooters += placed.kind == SectionKind::GroupFooter;
                QCOMPARE(placed.kind == SectionKind::ReportFooter, p == pages - 1 && &placed == &s.at(s.size() - 2));
            }
            // Every text lies within the page's printable area.
            const QRect printable(layout.geometry.margins.left(), layout.geometry.bodyTop(),
                                  layout.geometry.pageSize.width() - layout.geometry.margins.left() -
                                      layout.geometry.margins.right(),
                                  layout.geometry.pageBottom() - layout.geometry.bodyTop());
            for (const PageText& t : page.texts)
                QVERIFY2(printable.contains(t.box), qPrintable(t.control));
        }
        // One footer per group in total: a group split over pages gets a new header there, but its
        // subtotal is printed once.
        QCOMPARE(groupFooters, groups);
    }

    // Three ways a binding can fail: the column is missing, the member is missing, or the column
    // exists but holds text that Function1 cannot add up.
    void rejectsABindingTheDataLacks_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("column");
        QTest::newRow("unknown column") << QStringLiteral("Text1") << QStringLiteral("temp_tjxxChild")
                                        << QStringLiteral("chr_missing");
        QTest::newRow("unknown member") << QStringLiteral("Text1") << QStringLiteral("temp_other")
                                        << QStringLiteral("chr_name");
        QTest::newRow("sum of a text") << QStringLiteral("Function1") << QStringLiteral("temp_tjxxChild")
                                       << QStringLiteral("chr_name");
    }
    void rejectsABindingTheDataLacks()
    {
        QFETCH(QString, control);
        QFETCH(QString, member);
        QFETCH(QString, column);
        ReportDefinition report = makeRptStorage();
        // Iterating by reference changes the definition itself; every control of that name gets
        // the binding.
        for (ReportSection& s : report.sections)
            for (ReportControl& c : s.controls)
                if (c.name == control) {
                    c.dataMember = member;
                    c.dataField = column;
                }
        // The data has one valid line, so the changed binding is the only reason left for an
        // error. The macro accepts no exception other than ZksError.
        const ShapedRecordset data = test::statisticsData({{QStringLiteral("g"), {{QStringLiteral("x"), 1, 1.0}}}});
        QVERIFY_THROWS_EXCEPTION(ZksError, layoutReport(report, data));
    }

    void paintsChineseInASongFace()
    {
        installSuiteFonts();
        QFont song(QStringLiteral("宋体"));
        QVERIFY(QFontMetrics(song).inFont(QChar(u'样')));
        // Chinese from the Song/Ming face, Latin letters and digits from a serif beside it.
        QTextLayout line(QStringLiteral("Page 12 样品类型"), song);
        // The text is only shaped, not painted: glyphRuns then tells which font face really
        // supplied the glyphs, which the requested family name would not.
        line.beginLayout();
        line.createLine();
        line.endLayout();
        QStringList faces;
        for (const QGlyphRun& run : line.glyphRuns())
            faces << run.rawFont().familyName();
        // Sorting makes the order independent of which script comes first in the text: the UMing
        // face sorts before the one with Serif in its name. A third face would mean that some
        // character fell back elsewhere.
        faces.sort(Qt::CaseInsensitive);
        QCOMPARE(faces.size(), 2);
        QVERIFY2(faces.at(0).contains(QStringLiteral("UMing")), qPrintable(faces.join(u',')));
        QVERIFY2(faces.at(1).contains(QStringLiteral("Serif"), Qt::CaseInsensitive), qPrintable(faces.join(u',')));

        ReportDefinition report = makeRptStorage();
        const ReportLayout layout =
            layoutReport(report, test::statisticsData(test::manyGroups(3, 4)), PageGeometry::a4());
        // At 144 dpi a pixel is exactly ten twips, so the A4 width of 11906 twips gives 1190.6 and
        // is rounded up to 1191 pixels.
        const double dpi = 144;
        const QImage image = renderReportPage(layout, 0, dpi);
        keep(image, QStringLiteral("layout-page1.png"));
        QCOMPARE(image.width(), qCeil(11906 * dpi / 1440));

        auto dark = [&image](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
        auto toPixels = [dpi](int twips) { return qRound(twips * dpi / 1440); };
        // On the first page the report header is section 0, so the page header is section 1.
        const PlacedSection& head = layout.pages.first().sections.at(1);
        QCOMPARE(head.name, QStringLiteral("pgHead"));
        // The rule under the headings spans the band.
        const int ruleY = toPixels(head.top + 345);
        int ruled = 0;
        // Rounding can move the thin rule by a pixel, so a column counts when the row itself or
        // one beside it is dark. From 1194 to 10694 twips there are 950 columns, and more than 95
        // percent of them must be inked.
        for (int x = toPixels(1134 + 60); x < toPixels(1134 + 9560); ++x)
            ruled += dark(x, ruleY) || dark(x, ruleY + 1) || dark(x, ruleY - 1);
        QVERIFY(ruled > 0.95 * (toPixels(1134 + 9560) - toPixels(1134 + 60)));
        // The title draws ink inside its place and none left of it.
        int titleInk = 0;
        int strayInk = 0;
        // The figures added to 1134 are places within the band; 1134 is the margin of the A4
        // geometry passed above, so other margins would need other figures. The stray area ends 32
        // twips before the title's place.
        for (int y = toPixels(1134 + 60); y < toPixels(1134 + 405); ++y) {
            for (int x = toPixels(1134 + 2632); x < toPixels(1134 + 7222); ++x)
                titleInk += dark(x, y);
            for (int x = toPixels(1134); x < toPixels(1134 + 2600); ++x)
                strayInk += dark(x, y);
        }
        QVERIFY(titleInk > 200);
        QCOMPARE(strayInk, 0);

        // On screen the same page reads darker, with its texts in the same places.
        const auto ink = [](const QImage& picture) {
            // The limit of 96 is stricter than the 128 used above, so the pale edges of smoothed
            // letters do not count as ink.
            int n = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    n += qGray(picture.pixel(x, y)) < 96;
            return n;
        };
        const QImage paper = renderReportPage(layout, 0, 96);
        const QImage screen = renderReportPage(layout, 0, 96, TextRendering::Screen);
        keep(screen, QStringLiteral("layout-page1-screen.png"));
        QCOMPARE(screen.size(), paper.size());
        // Screen rendering must leave more than one and a half times the dark pixels: with 1000 on
        // paper, at least 1501 on screen.
        QVERIFY2(ink(screen) > ink(paper) * 3 / 2,
                 qPrintable(QStringLiteral("%1 against %2").arg(ink(screen)).arg(ink(paper))));
    }

    void writesAPdfWithPageFiguresOnEveryPage()
    {
        ReportDefinition report = makeRptStorage();
        const ShapedRecordset data = test::statisticsData(test::manyGroups(30, 6));
        const QString file = m_dir.filePath(QStringLiteral("many.pdf"));
        writeReportPdf(file, report, data);
        // The expected count comes from a separate layout of the same input, so the PDF writer and
        // layoutReport must use the same paper when none is named.
        const int pages = static_cast<int>(layoutReport(report, data).pages.size());
        QVERIFY(pages >= 3);
        QCOMPARE(test::pdfPageCount(file), pages);
        static const QRegularExpression spaces(QStringLiteral("\\s+"));
        // Pages in the PDF are counted from 1. The column headings must be on every page, the
        // report title on the first alone and the grand total on the last alone.
        for (int p = 1; p <= pages; ++p) {
            const QString text = test::pdfText(file, p).remove(spaces);
            QVERIFY2(text.contains(QStringLiteral("共:%1页第:%2页").arg(pages).arg(p)), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("组名区域库存数量库存百分比")));
            QCOMPARE(text.contains(QStringLiteral("样品库存按样品类型统计报表")), p == 1);
            QCOMPARE(text.contains(QStringLiteral("合计：")), p == pages);
        }
        // Without a page number the whole file is read; G030 is the last of the 30 groups.
        QVERIFY(test::pdfText(file).contains(QStringLiteral("G030")));
    }

    void printsOnTheDevicesPaper()
    {
        // Letter paper with wide device margins: the layout follows the device.
        const QString file = m_dir.filePath(QStringLiteral("letter.pdf"));
        QPdfWriter writer(file);
        writer.setResolution(600);
        // The margins are given in points as left, top, right, bottom: 36 at the sides, 108 above
        // and below.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                         QMarginsF(36, 108, 36, 108), QPageLayout::Point));
        const ReportDefinition report = makeRptStorage();
        const ShapedRecordset data = test::statisticsData(test::manyGroups(20, 5));
        const PageGeometry letter = PageGeometry::forPageLayout(writer.pageLayout());
        // Letter paper is 8.5 by 11 inches, times 1440. The top margin of 108 points becomes 2160
        // twips, but the 36 points at the side would be 720 and are raised to 1134, the report's
        // own margin.
        QCOMPARE(letter.pageSize, QSize(12240, 15840));
        QCOMPARE(letter.margins.top(), 2160);
        QCOMPARE(letter.margins.left(), 1134);
        const int pages = printReport(writer, report, data);
        QCOMPARE(pages, layoutReport(report, data, letter).pages.size());
        // The same data must take at least as many pages on this paper as on the default one.
        QVERIFY(pages > static_cast<int>(layoutReport(report, data).pages.size()) - 1);
        // The writer still exists at this point, so the file has to be complete by the time
        // printReport returns.
        QCOMPARE(test::pdfPageCount(file), pages);
        const QString last = test::pdfText(file, pages);
        QVERIFY2(last.contains(QStringLiteral("G020")), qPrintable(last));
        const QString folder = qEnvironmentVariable("ZKS_KEEP_PAGES");
        if (!folder.isEmpty()) {
            // QFile::copy does not replace an existing file, so the one from an earlier run goes
            // first.
            QFile::remove(folder + QStringLiteral("/letter.pdf"));
            QFile::copy(file, folder + QStringLiteral("/letter.pdf"));
        }
    }

    void refusesAFileItCannotWrite()
    {
        // The parent folder does not exist, so opening the file has to fail.
        const QString file = m_dir.filePath(QStringLiteral("no-such-folder/report.pdf"));
        try {
            writeReportPdf(file, makeRptStorage(), test::statisticsData(test::manyGroups(1, 1)));
            // Reached only if nothing was thrown. QFAIL records the failure and returns, so it
            // does not end up in the catch below.
            QFAIL("written");
        } catch (const ZksError& e) {
            QCOMPARE(e.number(), ErrorNumber::FileAccess);
            QVERIFY(e.description().contains(file));
        }
        QVERIFY(!QFile::exists(file));
    }
};

// Fonts and painting need a GUI application object, which this macro creates before the tests run.
QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
