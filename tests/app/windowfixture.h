#pragma once

#include "app/zks_frmstat11004.h"
#include "catalogue/fieldcatalogue.h"
#include "fakes.h"
#include "selection/valueloading.h"
#include "services/apifunction.h"
#include "services/env.h"
#include "suite/suite.h"
#include "testroot.h"

#include <QComboBox>

#include <memory>

namespace zks::test {

/// The name a picker shows for a column of sample_info; empty when the catalogue has no such column.
inline QString pickerNameOf(const FieldCatalogue& catalogue, const QString& fieldName)
{
    for (const TableFieldInfo& field : catalogue.TableFields())
        if (field.FieldName == fieldName)
            return GetSQLStrJR(catalogue.env().libs(), field.ShowName);
    return {};
}

/// Makes a picker's entry current, adding it when the picker lacks it; true when it is current.
inline bool choosePickerEntry(QComboBox* picker, const QString& text)
{
    if (picker->findText(text) < 0)
        picker->addItem(text);
    picker->setCurrentIndex(picker->findText(text));
    return picker->currentText() == text;
}

/// On a started window: reads the catalogue again, picks the demo's sample type against its
/// container in the pickers and loads both levels as the start-up does; false when a step fails.
inline bool pickSampleTypesByContainer(zks_frmstat11004& window, FieldCatalogue& catalogue)
{
    catalogue.reset();
    if (catalogue.GetSampleInfoTableFields() != 0)
        return false;
    const QString first = pickerNameOf(catalogue, QStringLiteral("num_sampletype"));
    const QString second = pickerNameOf(catalogue, QStringLiteral("num_container"));
    return choosePickerEntry(window.cmbFirstGroup, first) && choosePickerEntry(window.cmbSecondGroup, second) &&
           loadStartUpGroups(window.state(), catalogue, first).loaded &&
           loadSecondItems(window.state(), catalogue, second).loaded;
}

/// A demo suite root, the test doubles and the real statistics window on them.
struct WindowFixture
{
    explicit WindowFixture(const demo::RootOptions& options) : root(options), ui(root.file(QStringLiteral("print"))) {}
    ~WindowFixture() { closeWindow(); }
    Q_DISABLE_COPY_MOVE(WindowFixture)

    zks_frmstat11004& start(const QString& commandLine = QStringLiteral("0"))
    {
        window = std::make_unique<zks_frmstat11004>(root.suite(), ui.services());
        window->Form_Load(commandLine);
        return *window;
    }

    /// Unloads the window as closing it would, unless it has ended already.
    void closeWindow()
    {
        if (window && !window->hasEnded())
            window->Form_Unload(0);
    }

    TestRoot root;
    FakeUiServices ui;
    std::unique_ptr<zks_frmstat11004> window;
};

} // namespace zks::test
