// Texts of any content (markup, its escapes, controls, lone surrogates, U+FFFE) in every place the SVG and HTML
// writers take a text of the data: the SVG picture's title and drawn texts, the chart layer's exported chart, and
// the web view's pages with the chart inline. Every document must read back (QXmlStreamReader, or the HTML
// tokenizer of tests/support/markupcheck.h) and hold no element or attribute that the same document made of clean
// texts lacks; the picture's title must read back as the text given, less what XML cannot hold.
#include "chart/chartfonts.h"
#include "chart/chartgrid.h"
#include "chart/chartpicture.h"
#include "exports/picturefile.h"
#include "exports/xmltext.h"
#include "fuzzinput.h"
#include "markupcheck.h"
#include "platform/chartkinds.h"
#include "platform/suitefonts.h"
#include "web/htmltext.h"
#include "web/webpages.h"
#include "web/webtexts.h"

#include <QApplication>
#include <QFile>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

using namespace zks;
using namespace zks::web;

namespace {

// The harness's application and texts, never destroyed, held here so that the leak check sees them reachable.
QApplication* g_app = nullptr;
WebTexts* g_texts = nullptr;

/// The "key=text" lines of a language file of the sources (UTF-8), keys folded as WebTexts looks them up.
QHash<QString, QString> languageFile(int langId)
{
    QHash<QString, QString> texts;
    QFile file(QStringLiteral(ZKS_LANGUAGE_DIR "/%1/zks_11004.txt").arg(langId));
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        const qsizetype eq = text.indexOf(u'=');
        if (eq > 0)
            texts.insert(text.left(eq).toLower(), text.mid(eq + 1));
    }
    return texts;
}

/// Every text of one input, in the shape (how many, which are empty) that decides a document's structure.
struct Texts
{
    QString title, date, first, second, filters, user, message, next, view, sampleTitle;
    QStringList groups, values, headings, views;
    QList<QStringList> rows;
    qint32 kind = ChartKind::Bar2d;
    int page = 0;
    qint64 total = 0;
};

Texts textsOf(fuzz::FuzzInput& input)
{
    Texts t;
    for (QString* text :
         {&t.title, &t.date, &t.first, &t.second, &t.filters, &t.user, &t.message, &t.next, &t.view, &t.sampleTitle})
        *text = input.markup();
    const int groups = 1 + input.byte() % 3;
    const int values = 1 + input.byte() % 3;
    for (int i = 0; i < groups; ++i)
        t.groups << input.markup();
    for (int i = 0; i < values; ++i)
        t.values << input.markup();
    for (int i = 0; i < 2; ++i) {
        t.headings << input.markup();
        t.views << input.markup();
    }
    for (int r = 0; r < 2; ++r)
        t.rows << QStringList{input.markup(), input.markup()};
    t.kind = chartKinds.at(input.byte() % chartKinds.size()).code;
    t.total = input.byte() % 3 == 0 ? 250 : 2;
    t.page = t.total > 100 ? input.byte() % 3 : 0;
    return t;
}

/// The same shape with every text clean: "x" for a text, empty where the text is empty.
Texts cleaned(Texts t)
{
    const auto clean = [](QString& text) { text = text.isEmpty() ? QString() : QStringLiteral("x"); };
    for (QString* text :
         {&t.title, &t.date, &t.first, &t.second, &t.filters, &t.user, &t.message, &t.next, &t.view, &t.sampleTitle})
        clean(*text);
    for (QStringList* list : {&t.groups, &t.values, &t.headings, &t.views})
        for (QString& text : *list)
            clean(text);
    for (QStringList& row : t.rows)
        for (QString& text : row)
            clean(text);
    return t;
}

/// A picture of the texts drawn one under another, titled.
QByteArray drawnSvg(const Texts& t)
{
    return svgPicture(
        QSize(240, 160),
        [&](QPainter& painter, const QRectF&) {
            painter.setFont(chartFont());
            qreal y = 12;
            for (const QString& text : t.groups + t.values + QStringList{t.first, t.second, t.filters}) {
                painter.drawText(QPointF(4, y), text);
                y += 12;
            }
        },
        t.title);
}

/// The chart as zks_export and the web view export it: categories, series, axis titles and the heading.
QByteArray chartSvg(const Texts& t)
{
    ChartGrid grid;
    grid.setChartType(t.kind);
    grid.setRowCount(qint16(t.groups.size()));
    grid.setColumnCount(qint16(t.values.size()));
    for (qsizetype r = 0; r < t.groups.size(); ++r) {
        grid.setRow(qint16(r + 1));
        grid.setRowLabel(t.groups.at(r));
        for (qsizetype c = 0; c < t.values.size(); ++c) {
            grid.setColumn(qint16(c + 1));
            grid.setColumnLabel(t.values.at(c));
            grid.setData(QString::number(double(r + c + 1) / 10.0));
        }
    }
    grid.setAxisTitles(t.first, t.second);
    const PictureDocument picture = chartPicture(grid, QSize(480, 300), ChartHeading{t.title, t.date});
    return svgPicture(picture.size, picture.paint, picture.title);
}

/// The web view's pages of the texts, the chart inline in the count page.
QList<QByteArray> pages(const Texts& t, const QByteArray& chart)
{
    const PageFrame frame{g_texts, WebLanguage::English, t.user};
    CountTable table;
    table.title = t.title;
    table.firstLabel = t.first;
    table.secondLabel = t.second;
    table.filtersInWords = t.filters;
    table.groups = t.groups;
    table.values = t.values;
    for (qsizetype g = 0; g < t.groups.size(); ++g) {
        table.counts << QList<qint64>(t.values.size(), 1);
        table.groupTotals << t.values.size();
    }
    table.total = t.groups.size() * t.values.size();
    const QString svg = QString::fromUtf8(chart);
    table.chartSvg = svg.mid(svg.indexOf(QStringLiteral("<svg")));
    CountQuery query;
    query.view = t.view;
    query.first = t.first;
    query.second = t.second;
    query.values = t.groups;
    query.filters = QStringList{t.first + u'=' + t.filters};
    const QString self = query.view.isEmpty() ? QStringLiteral("/count?") + queryString(query)
                                              : QStringLiteral("/view/") + urlPart(query.view);
    SamplePage samples;
    samples.title = t.sampleTitle;
    samples.headings = t.headings;
    samples.rows = t.rows;
    samples.total = t.total;
    samples.page = t.page;
    const QString cellSelf =
        QStringLiteral("/cell?") + queryString(query) + QStringLiteral("&cell=") + urlPart(t.groups.first());
    return {countPage(frame, table, query, self),
            cellPage(frame, samples, cellSelf, t.page == 1 ? QStringLiteral("1") : QString()),
            homePage(frame, t.views, t.headings),
            loginPage(PageFrame{g_texts, WebLanguage::Chinese, {}}, t.message, t.next), errorPage(frame, t.message)};
}

void report(const char* what, const QStringList& foreign, const QByteArray& document)
{
    std::fprintf(stderr, "%s: not the writer's own markup: %s\n%s\n", what,
                 qPrintable(foreign.join(QStringLiteral(", "))), document.left(4000).constData());
}

/// The document reads, and holds no name that the clean document lacks.
void checkXml(const char* what, const QByteArray& document, const QByteArray& clean)
{
    const test::MarkupNames allowed = test::xmlNames(clean);
    FUZZ_CHECK(allowed.error.isEmpty());
    const QStringList foreign = test::foreignNames(test::xmlNames(document), allowed);
    if (!foreign.isEmpty())
        report(what, foreign, document);
    FUZZ_CHECK(foreign.isEmpty());
}

void checkHtml(const char* what, const QByteArray& document, const QByteArray& clean)
{
    const test::MarkupNames allowed = test::htmlNames(clean);
    FUZZ_CHECK(allowed.error.isEmpty());
    const QStringList foreign = test::foreignNames(test::htmlNames(document), allowed);
    if (!foreign.isEmpty())
        report(what, foreign, document);
    FUZZ_CHECK(foreign.isEmpty());
}

} // namespace

// The application lives as long as the process, and with it Qt's font database; fontconfig keeps a few blocks
// of its configuration that nothing points to any more at the end (256 bytes, once). The harness's own leaks
// still count.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_app = new QApplication(*argc, *argv);
    installSuiteFonts();
    g_texts = new WebTexts(languageFile(0), languageFile(1), WebLanguage::English);
    // The fonts load once, here, not in the first input's time.
    Texts warm;
    warm.title = QStringLiteral("血清 Serum 한국 🧪");
    warm.groups = warm.values = warm.headings = warm.views = {warm.title};
    warm.rows = {{warm.title}};
    for (const ChartKindInfo& kind : chartKinds) {
        warm.kind = kind.code;
        pages(warm, chartSvg(warm));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const Texts hostile = textsOf(input);
    const Texts clean = cleaned(hostile);

    const QByteArray drawn = drawnSvg(hostile);
    checkXml("svg picture", drawn, drawnSvg(clean));
    // The title reads back as given, but for the characters XML cannot hold.
    const QStringList titles = test::xmlTexts(drawn, QStringLiteral("title"));
    FUZZ_CHECK(hostile.title.isEmpty() ? titles.isEmpty() : titles == QStringList{xmlSafeText(hostile.title)});

    const QByteArray chart = chartSvg(hostile);
    const QByteArray cleanChart = chartSvg(clean);
    checkXml("chart", chart, cleanChart);

    const QList<QByteArray> hostilePages = pages(hostile, chart);
    const QList<QByteArray> cleanPages = pages(clean, cleanChart);
    for (qsizetype i = 0; i < hostilePages.size(); ++i)
        checkHtml("page", hostilePages.at(i), cleanPages.at(i));
    // Qt's font cache lets go of engines it no longer needs by timer.
    QCoreApplication::processEvents();
    return 0;
}
