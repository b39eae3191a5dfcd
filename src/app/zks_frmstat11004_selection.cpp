// The statistics window's pickers, value lists and colour grid.
#include "app/zks_frmstat11004.h"
#include "catalogue/fieldcatalogue.h"
#include "engine/grainedloads.h"
#include "engine/grainedpickers.h"
#include "lang/langmessages.h"
#include "platform/chartkinds.h"
#include "platform/zkserror.h"
#include "selection/colourgrid.h"
#include "selection/fieldpickers.h"
#include "selection/valuelists.h"
#include "selection/valueloading.h"
#include "services/apifunction.h"
#include "services/env.h"
#include "suite/suite.h"
#include "ui/widgettwips.h"

#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTableWidget>

#include <exception>

namespace zks {
namespace {

constexpr int GridColumns = 3;
constexpr int GridColumnWidths[GridColumns] = {200, 2000, 500}; // 1/1440 inch
constexpr int GridRowHeight = 240;                              // 1/1440 inch
constexpr int DefaultChartKind = 4;                             // the fifth entry

QString windowKey(const char* name)
{
    return QStringLiteral("zks_11004.zks_frmstat11004.") + QLatin1String(name);
}

/// Runs one step of a routine; a failure is logged under the routine's source. False when it failed.
template <typename Step> bool guarded(Env& env, const QString& source, Step&& step)
{
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        env.WriteLog(1, source, asZksError(e).numberAndDescription());
    }
    return false;
}

/// The cell of the colour grid, made on first use. Row 0 and column 0 are the grid's fixed
/// heading row and column; the other cells are aligned left and centred vertically.
QTableWidgetItem* gridCell(QTableWidget* grid, int row, int column)
{
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        if (column >= 1)
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        if (row == 0 || column == 0)
            item->setBackground(grid->palette().button());
        grid->setItem(row, column, item);
    }
    return item;
}

/// The highlighted row of a value list, -1 when nothing is highlighted.
qsizetype highlightedRow(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

void showList(QListWidget* list, const QStringList& texts, qsizetype highlighted)
{
    list->clear();
    list->addItems(texts);
    // A row as high as the font only would cut off what hangs below the line ("_Other").
    const QSize rowSize(0, list->fontMetrics().height() + 4);
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSizeHint(rowSize);
    if (highlighted >= 0 && highlighted < list->count())
        list->setCurrentRow(static_cast<int>(highlighted));
}

void showValueLists(zks_frmstat11004& w, const ValueLists& lists)
{
    showList(w.lstLeft, lists.left, lists.leftCurrent);
    showList(w.lstSelect, lists.select, lists.selectCurrent);
}

/// Column count, widths, heading of the colour column and the alignment; set once at start-up.
void setUpColourGrid(SuiteLibs& libs, QTableWidget* grid)
{
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A highlighted cell would hide the colour it shows.
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    const QPointF dpi = twips::logicalDpi(grid);
    // The designed widths are narrower than the style's smallest section.
    grid->horizontalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(twips::toPixels(GridRowHeight, dpi.y()));
    grid->setColumnCount(GridColumns);
    grid->setRowCount(2);
    for (int column = 0; column < GridColumns; ++column)
        grid->setColumnWidth(column, twips::toPixels(GridColumnWidths[column], dpi.x()));
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int column = 0; column < GridColumns; ++column)
            gridCell(grid, row, column);
    const QString colourHeading = GetLangMsg2(libs, windowKey("color"), QString());
    gridCell(grid, 0, 2)->setText(colourHeading);
    // A heading longer than the designed column ("Colour") widens it into the grid's spare room.
    // The cell keeps some pixels beside its text; a heading that does not fit gets room for a few more.
    constexpr int cellPadding = 6;
    const int advance = grid->fontMetrics().horizontalAdvance(colourHeading);
    const int needed = advance + cellPadding > grid->columnWidth(2) ? advance + 3 * cellPadding : 0;
    grid->setColumnWidth(2, qMax(grid->columnWidth(2), needed));
}

/// One row per second-level value below the heading, then the blank white spare row.
void rebuildColourGrid(QTableWidget* grid, const SelectionState& state, const FieldCatalogue& catalogue)
{
    const QList<ColourGridRow> rows = colourGridRows(state);
    grid->setUpdatesEnabled(false);
    grid->setColumnCount(GridColumns);
    grid->setRowCount(static_cast<int>(rows.size()) + 1);
    gridCell(grid, 0, 1)->setText(colourGridHeading(state, catalogue));
    for (int row = 1; row <= rows.size(); ++row) {
        const ColourGridRow& values = rows.at(row - 1);
        gridCell(grid, row, 0);
        gridCell(grid, row, 1)->setText(values.text);
        gridCell(grid, row, 2)->setBackground(colorFromSuite(values.colour));
    }
    grid->setUpdatesEnabled(true);
}

void fillPicker(Env& env, const FieldCatalogue& catalogue, QComboBox* picker, const QComboBox* otherPicker,
                const QString& source)
{
    {
        // Emptying a picker is no selection: no load runs for it.
        const QSignalBlocker quiet(picker);
        picker->clear();
    }
    QList<PickerEntry> entries;
    guarded(env, source,
            [&] { entries = groupingPickerEntries(env.libs(), catalogue.TableFields(), pickerName(otherPicker)); });
    bool firstEntry = true;
    for (const PickerEntry& entry : std::as_const(entries)) {
        // The first entry becomes current as it is added, which loads its values at once. Only
        // the first: a field whose values cannot be loaded leaves the picker without an entry.
        guarded(env, source, [&] {
            picker->addItem(entry.text, entry.name);
            if (firstEntry && picker->currentIndex() < 0)
                picker->setCurrentIndex(0);
        });
        firstEntry = false;
    }
}

void selectPickerEntry(QComboBox* picker, const QString& name)
{
    // A name that is not an entry (an empty one included) leaves the picker on the entry it shows.
    const int index = pickerEntryOf(picker, name);
    if (index >= 0)
        picker->setCurrentIndex(index);
}

/// The picker's entry of the field whose values are listed, by its grain; -1 when no field's are.
int listedEntry(const QComboBox* picker, const FieldCatalogue& catalogue, qint32 fieldIndex, const FieldGrain& grain)
{
    if (fieldIndex < 1 || fieldIndex > catalogue.TableFieldCount())
        return -1;
    return pickerEntryOf(picker,
                         grainedName(GetSQLStrJR(catalogue.env().libs(), catalogue.field(fieldIndex).ShowName), grain));
}

void applyLoadReply(MessageBoxService& messageBox, const FieldCatalogue& catalogue, const LoadReply& reply,
                    QComboBox* picker, qint32 listedField, const FieldGrain& listedGrain)
{
    for (const QString& message : reply.messages)
        messageBox.information(message);
    if (!reply.loaded && !reply.refusal.isEmpty()) {
        // The picker shows the field whose values are listed, so that the lists, the run and the
        // names stored at close never disagree with it. Going back is no new selection.
        {
            const QSignalBlocker quiet(picker);
            picker->setCurrentIndex(listedEntry(picker, catalogue, listedField, listedGrain));
        }
        messageBox.information(reply.refusal);
    }
    if (reply.focusPicker)
        picker->setFocus();
}

void runMove(zks_frmstat11004& w, MoveReply (*move)(SuiteLibs&, ValueLists&, SelectionState&), const QString& source)
{
    guarded(w.env(), source, [&] {
        ValueLists lists = w.shownValueLists();
        lists.leftCurrent = highlightedRow(w.lstLeft);
        lists.selectCurrent = highlightedRow(w.lstSelect);
        const MoveReply reply = move(w.env().libs(), lists, w.state());
        if (!reply.message.isEmpty())
            w.services().messageBox.information(reply.message);
        if (reply.changed)
            showValueLists(w, lists);
    });
}

} // namespace

QString pickerName(const QComboBox* picker)
{
    const QVariant name = picker->currentData();
    return name.isValid() ? name.toString() : picker->currentText();
}

int pickerEntryOf(const QComboBox* picker, const QString& name)
{
    const int named = picker->findData(name, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return named >= 0 ? named : picker->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void addGrainedEntry(SuiteLibs& libs, const FieldCatalogue& catalogue, QComboBox* picker, const QString& name)
{
    if (name.isEmpty() || pickerEntryOf(picker, name) >= 0)
        return;
    if (const std::optional<PickerEntry> entry = grainedPickerEntry(libs, catalogue, name)) {
        // Adding is no selection: the caller makes it current when it wants its values.
        const QSignalBlocker quiet(picker);
        picker->addItem(entry->text, entry->name);
    }
}

void zks_frmstat11004::FillStatWindow(qint32 catalogueStatus, const QString& commandFirst, const QString& commandSecond,
                                      const QString& storedFirst, const QString& storedSecond)
{
    cmbPictype->clear();
    for (int n = 1; n <= int(chartKinds.size()); ++n)
        cmbPictype->addItem(GetLangMsg2(m_suite.libs(), windowKey("cmbPictype.") + QString::number(n), QString()));
    cmbPictype->setCurrentIndex(DefaultChartKind);

    setUpColourGrid(m_suite.libs(), MSHFlexGrid1);

    if (catalogueStatus == FieldCatalogue::MissingTable) {
        // Nothing can be picked or counted; asking to pick a first item would send the user astray.
        m_services.messageBox.information(GetLangMsg2(m_suite.libs(), windowKey("NoSampleTable"), QString()));
        return;
    }

    FlushCmbFist();
    FlushCmbSecond();

    if (GetGroupInfo() == -1) {
        m_services.messageBox.information(GetLangMsg2(m_suite.libs(), windowKey("GetGroupError"), QString()));
        return;
    }

    showValueLists(*this, valueListsAfterLoad(m_state));

    const bool fromCommandLine = !commandFirst.isEmpty() || !commandSecond.isEmpty();
    const QString first = fromCommandLine ? commandFirst : storedFirst;
    const QString second = fromCommandLine ? commandSecond : storedSecond;
    // The second picker does not list the field the first showed while it was filled: a pair that
    // would end with both pickers on one field keeps the second picker's own entry, and the first
    // picker stays where it is.
    // A field by a band that no entry offers (from the command line) gets an entry of its own.
    for (const auto& [picker, name] : {std::pair{cmbFirstGroup, first}, std::pair{cmbSecondGroup, second}})
        addGrainedEntry(m_suite.libs(), m_suite.catalogue(), picker, name);
    const QString secondAfter = pickerEntryOf(cmbSecondGroup, second) >= 0 ? second : pickerName(cmbSecondGroup);
    if (first.isEmpty() || first != secondAfter)
        selectPickerEntry(cmbFirstGroup, first);
    selectPickerEntry(cmbSecondGroup, second);
    FillFilterStrip();
}

void zks_frmstat11004::FlushCmbFist()
{
    fillPicker(m_env, m_suite.catalogue(), cmbFirstGroup, cmbSecondGroup,
               QStringLiteral("zks_frmstat11004-FlushCmbFist()"));
}

void zks_frmstat11004::FlushCmbSecond()
{
    fillPicker(m_env, m_suite.catalogue(), cmbSecondGroup, cmbFirstGroup,
               QStringLiteral("zks_frmstat11004-FlushCmbSecond()"));
}

qint16 zks_frmstat11004::GetGroupInfo()
{
    const LoadReply reply = loadStartUpGroups(m_state, m_suite.catalogue(), pickerName(cmbFirstGroup), filterSql());
    applyLoadReply(m_services.messageBox, m_suite.catalogue(), reply, cmbFirstGroup, m_state.FirstFieldIndex,
                   m_state.FirstGrain);
    return reply.loaded ? 0 : -1;
}

void zks_frmstat11004::gGetFirstItemsInfo()
{
    const LoadReply reply = loadPickedLevel(PairLevel::First);
    applyLoadReply(m_services.messageBox, m_suite.catalogue(), reply, cmbFirstGroup, m_state.FirstFieldIndex,
                   m_state.FirstGrain);
    if (reply.loaded)
        showValueLists(*this, valueListsAfterLoad(m_state));
}

void zks_frmstat11004::OptMode_Click()
{
    const LoadReply reply = loadPickedLevel(PairLevel::Second);
    applyLoadReply(m_services.messageBox, m_suite.catalogue(), reply, cmbSecondGroup, m_state.SecondFieldIndex,
                   m_state.SecondGrain);
    if (reply.loaded)
        rebuildColourGrid(MSHFlexGrid1, m_state, m_suite.catalogue());
}

LoadReply zks_frmstat11004::loadPickedLevel(PairLevel level)
{
    const bool first = level == PairLevel::First;
    const QString name = pickerName(first ? cmbFirstGroup : cmbSecondGroup);
    const FieldCatalogue& catalogue = m_suite.catalogue();
    const PickedField picked = pickedField(catalogue, name);
    if (picked.grain.isValue())
        return first ? loadFirstItems(m_state, catalogue, name, filterSql())
                     : loadSecondItems(m_state, catalogue, name, filterSql());
    // A date field by period or a number by band lists its periods or bands among the samples of the measure.
    LoadReply reply;
    const Result<void> loaded =
        loadGrainedLevel(m_state, level, catalogue, picked.index, picked.grain, m_env, filterSql(),
                         first ? QStringLiteral("zks_frmstat11004-gGetFirstItemsInfo()")
                               : QStringLiteral("zks_frmstat11004-OptMode_Click()"));
    reply.loaded = bool(loaded);
    if (!loaded)
        reply.refusal = loaded.failure().text();
    return reply;
}

void zks_frmstat11004::relistValues()
{
    showValueLists(*this, valueListsOfSelection(m_state));
    rebuildColourGrid(MSHFlexGrid1, m_state, m_suite.catalogue());
}

ValueLists zks_frmstat11004::shownValueLists() const
{
    ValueLists lists;
    for (int i = 0; i < lstLeft->count(); ++i)
        lists.left << lstLeft->item(i)->text();
    for (int i = 0; i < lstSelect->count(); ++i)
        lists.select << lstSelect->item(i)->text();
    return lists;
}

void zks_frmstat11004::relistValuesInOrderOf(const ValueLists& before)
{
    showValueLists(*this, inOrderOf(valueListsOfSelection(m_state), before));
    rebuildColourGrid(MSHFlexGrid1, m_state, m_suite.catalogue());
}

void zks_frmstat11004::cmbFirstGroup_Click()
{
    guarded(m_env, QStringLiteral("zks_frmstat11004-cmbFirstGroup_Click()"), [this] {
        gGetFirstItemsInfo();
        FlushMenuButtons();
    });
}

void zks_frmstat11004::cmbSecondGroup_Click()
{
    guarded(m_env, QStringLiteral("zks_frmstat11004-cmbSecondGroup_Click()"), [this] {
        OptMode_Click();
        FlushMenuButtons();
    });
}

// Moves and colour picks wait for no run: they are ignored while a run reads the selection.
void zks_frmstat11004::cmdSingle1_Click()
{
    if (!m_runInProgress)
        runMove(*this, moveOneToSelect, QStringLiteral("zks_frmstat11004-cmdSingle1_Click()"));
}

void zks_frmstat11004::cmdAll1_Click()
{
    if (!m_runInProgress)
        runMove(*this, moveAllToSelect, QStringLiteral("zks_frmstat11004-cmdAll1_Click()"));
}

void zks_frmstat11004::cmdSingle2_Click()
{
    if (!m_runInProgress)
        runMove(*this, moveOneToLeft, QStringLiteral("zks_frmstat11004-cmdSingle2_Click()"));
}

void zks_frmstat11004::cmdAll2_Click()
{
    if (!m_runInProgress)
        runMove(*this, moveAllToLeft, QStringLiteral("zks_frmstat11004-cmdAll2_Click()"));
}

void zks_frmstat11004::MSHFlexGrid1_DblClick()
{
    if (m_runInProgress)
        return;
    int row = -1;
    if (!guarded(m_env, QStringLiteral("zks_frmstat11004-MSHFlexGrid1_DblClick()"),
                 [&] { row = MSHFlexGrid1->currentRow(); }))
        return;
    const ColourPick pick = pickColour(m_suite.libs(), m_state, row, m_services.colorDialog);
    switch (pick.outcome) {
    case ColourPick::ColourUsed:
        m_services.messageBox.information(pick.message);
        break;
    case ColourPick::Applied:
        MSHFlexGrid1->setUpdatesEnabled(false);
        MSHFlexGrid1->setCurrentCell(row, 2);
        gridCell(MSHFlexGrid1, row, 2)->setBackground(colorFromSuite(pick.colour));
        MSHFlexGrid1->setUpdatesEnabled(true);
        break;
    case ColourPick::NotAValueRow:
    case ColourPick::Cancelled:
        break;
    }
}

} // namespace zks
