#pragma once

#include "app/zks_frmstat11004.h"
#include "chart/zk_statpic.h"
#include "fakes.h"
#include "reportwindow/reportpreview.h"
#include "samplewindow/samplelistwindow.h"
#include "suite/suite.h"
#include "testroot.h"
#include "ui/qtuiservices.h"
#include "windowfixture.h"

#include <QColorDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace zks::test {

/// A point of the preview's page picture on the first detail line, or (-1, -1).
inline QPoint firstDetailLineOf(const ReportPreview& preview)
{
    const QSize size = preview.picPage->size();
    for (int y = 0; y < size.height(); y += 2) {
        const QPoint p(size.width() / 2, y);
        if (preview.detailAt(preview.currentPage(), preview.pageTwipsAt(p)))
            return p;
    }
    return {-1, -1};
}

/// Every window of the program on a demo root in one language (0 Chinese, 1 English), shown one after the other:
/// the statistics window after a pick of sample types by containers, the report preview of its run, the sample list
/// of a detail line, the chart window, the picture-size dialog of its "Save picture as…" and the colour dialog. visit()
/// gets each while it is on the screen; the names of the windows it saw are in `seen`.
struct WindowTour
{
    explicit WindowTour(int langId) : root(options(langId)), ui(root.file(QStringLiteral("print")))
    {
        QDir().mkpath(root.file(QStringLiteral("print")));
    }
    ~WindowTour()
    {
        if (window && !window->hasEnded())
            window->Form_Unload(0);
    }
    Q_DISABLE_COPY_MOVE(WindowTour)

    static demo::RootOptions options(int langId)
    {
        demo::RootOptions o = optionsFor(DbDriver::Sqlite, nullptr, 600);
        o.langId = langId;
        return o;
    }

    void run(const std::function<void(QWidget&)>& visit)
    {
        const auto shown = [&](QWidget& w) {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            seen << w.objectName();
            visit(w);
        };
        window = std::make_unique<zks_frmstat11004>(root.suite(), ui.services());
        window->Form_Load(QStringLiteral("31"));
        QVERIFY(!window->hasEnded());
        QVERIFY(pickSampleTypesByContainer(*window, root.suite().catalogue()));
        shown(*window);

        window->setSampleListRunner([&](SampleListWindow& list) { shown(list); });
        window->setReportPreviewRunner([&](ReportPreview& preview) {
            shown(preview);
            const QPoint line = firstDetailLineOf(preview);
            QVERIFY(line.x() >= 0);
            QTest::mouseDClick(preview.picPage, Qt::LeftButton, {}, line);
            preview.cmdClose->click();
        });
        window->CmdConfirm_Click();
        window->setChartWindowRunner([&](zk_statpic& chart) {
            shown(chart);
            chart.cmdClose->click();
        });
        window->cmdPicture_Click();
        const std::unique_ptr<QDialog> size =
            makePictureSizeDialog(&root.libs(), QStringLiteral("PNG"), QSize(900, 600), window.get());
        shown(*size);
        size->reject();

        const std::unique_ptr<QColorDialog> colours = makeColorDialog(&root.libs(), QColor(40, 120, 200), window.get());
        shown(*colours);
        colours->reject();
    }

    TestRoot root;
    FakeUiServices ui;
    std::unique_ptr<zks_frmstat11004> window;
    QStringList seen;
};

} // namespace zks::test
