// The statistics window's strip below the designed controls: filters on the counted stock, the order
// of the results, hidden zeros, and the named views that every workstation of the root shares.
#include "app/zks_frmstat11004.h"

#include "catalogue/fieldcatalogue.h"
#include "engine/grainedloads.h"
#include "lang/filtertexts.h"
#include "lang/langmessages.h"
#include "platform/suitelibs.h"
#include "selection/colourgrid.h"
#include "selection/stockfilter.h"
#include "selection/valueloading.h"
#include "selection/viewstore.h"
#include "services/apifunction.h"
#include "services/env.h"
#include "suite/suite.h"
#include "ui/removableentries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

namespace zks {
namespace {

// The view picker's entries: nothing chosen, the last state of this process number, saved views.
const QString LastEntry = QStringLiteral("last");
// The kind of an entry is held in its item data and the view's name in its text, so handlers tell
// the entries apart by kind. The blank entry has no data and matches neither kind.
const QString SavedEntry = QStringLiteral("saved");

QString windowText(SuiteLibs& libs, const char* key, const char* fallbackUtf8)
{
    return GetLangMsg2(libs, QStringLiteral("zks_11004.zks_frmstat11004.") + QLatin1String(key),
                       QString::fromUtf8(fallbackUtf8));
}

// Each ViewStore in these functions is opened on this path, so saving, renaming, deleting and
// listing work on the same file.
QString viewsFile(const Env& env)
{
    return env.localPath(QStringLiteral("\\etc\\zks_11004_views.ini"));
}

// Removes each ampersand, so "&Save" gives "Save". The text is taken by value, which leaves the
// control's own caption and its shortcut as they are.
QString withoutAccessKey(QString text)
{
    return text.remove(QLatin1Char('&'));
}

/// A day typed as yyyy-MM-dd; nullopt for an empty text, an invalid date when it cannot be read.
std::optional<QDate> typedDay(const QLineEdit* edit)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // A text in another form, or a day that does not exist such as 2024-02-30, gives an invalid
    // date rather than nullopt. The caller has to test isValid() before using the day.
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

/// Makes the entry current; when it is current already, the load is run all the same, since the
/// filters that it loads under may have changed.
bool showPickerEntry(QComboBox* picker, const QString& text, const std::function<void()>& reload)
{
    // Returns false, with nothing loaded, when the picker has no such entry. Otherwise the load
    // comes about in one of two ways: setCurrentIndex signals only a real change of index, so an
    // entry that is already current needs the direct call to reload.
    const int i = pickerEntryOf(picker, text);
    if (i < 0)
        return false;
    if (i == picker->currentIndex())
        reload();
    else
        picker->setCurrentIndex(i);
    return true;
}

} // namespace

// Call it once, as a second call would connect each handler twice. The pickers on `activated` and
// the box on `clicked` answer the user only, so code may set them without running their handlers.
// cmbFilterField uses currentIndexChanged, which fires for changes made in code too, so whoever
// refills it has to block its signals.
void zks_frmstat11004::connectStripEvents()
{
    connect(cmbFilterField, &QComboBox::currentIndexChanged, this, [this] { cmbFilterField_Click(); });
    connect(cmdAddFilter, &QPushButton::clicked, this, [this] { cmdAddFilter_Click(); });
    connect(cmdClearFilter, &QPushButton::clicked, this, [this] { cmdClearFilter_Click(); });
    connect(cmbOrder, &QComboBox::activated, this, [this] { cmbOrder_Click(); });
    connect(chkHideZero, &QCheckBox::clicked, this, [this] { chkHideZero_Click(); });
    connect(cmdDistinctColours, &QPushButton::clicked, this, [this] { cmdDistinctColours_Click(); });
    connect(cmbMeasure, &QComboBox::activated, this, [this] { cmbMeasure_Click(); });
    // The colour grid offers it too, in its context menu: the grid's frame has no room for the button beside it.
    auto* distinct = new QAction(MSHFlexGrid1);
    // FillFilterStrip finds the action by this name to give it the button's text; the two names
    // must stay the same.
    distinct->setObjectName(QStringLiteral("mnuDistinctColours"));
    MSHFlexGrid1->addAction(distinct);
    MSHFlexGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(distinct, &QAction::triggered, this, [this] { cmdDistinctColours_Click(); });
    // The name handed over is the field name that showFilterWords stored with the entry, not the
    // words shown to the user.
    connect(txtFilterWords, &RemovableEntries::removeRequested, this,
            [this](const QString& fieldName) { removeFilter(fieldName); });
    connect(cmbView, &QComboBox::activated, this, [this] { cmbView_Click(); });
    connect(cmdSaveView, &QPushButton::clicked, this, [this] { cmdSaveView_Click(); });
    connect(cmdRenameView, &QPushButton::clicked, this, [this] { cmdRenameView_Click(); });
    connect(cmdDeleteView, &QPushButton::clicked, this, [this] { cmdDeleteView_Click(); });
}

// Brings the strip in line with m_state: current order, measure, filters and views. FillStatWindow
// calls it last, once the groups are loaded and the pickers stand on their fields.
void zks_frmstat11004::FillFilterStrip()
{
    SuiteLibs& libs = m_suite.libs();
    const FieldCatalogue& catalogue = m_suite.catalogue();
    {
        // The first item added to an empty combo box becomes current. Without the blocker that
        // would run cmbFilterField_Click and read the values of a field nobody chose.
        const QSignalBlocker block(cmbFilterField);
        cmbFilterField->clear();
        // The catalogue index travels as item data, so the handlers need not look the field up by
        // its shown name.
        for (const qint32 index : filterFieldIndexes(catalogue))
            cmbFilterField->addItem(catalogue.field(index).ShowName, index);
        // No field is chosen at first. currentData() is then invalid and converts to 0, which the
        // handlers turn away with their test for an index below 1.
        cmbFilterField->setCurrentIndex(-1);
    }
    cmbOrder->clear();
    cmbOrder->addItem(windowText(libs, "cmbOrder.1", "列表顺序"));
    cmbOrder->addItem(windowText(libs, "cmbOrder.2", "按数量降序"));
    // Row 0 is the list order and row 1 the descending count. cmbOrder_Click and openView rely on
    // the same two rows, so a new order has to be added in all three places.
    cmbOrder->setCurrentIndex(m_state.Order == ResultOrder::CountDescending ? 1 : 0);
    {
        const QSignalBlocker block(cmbMeasure);
        cmbMeasure->clear();
        cmbMeasure->addItem(measureLabel(libs, Measure::Stock));
        cmbMeasure->addItem(measureLabel(libs, Measure::Registered));
        // Row 0 is Stock and row 1 Registered, as cmbMeasure_Click and openView also assume.
        cmbMeasure->setCurrentIndex(m_state.CountMeasure == Measure::Registered ? 1 : 0);
    }
    txtDateFrom->setPlaceholderText(filterText(libs, "DateFrom", "起始日期"));
    txtDateTo->setPlaceholderText(filterText(libs, "DateTo", "截止日期"));
    txtFilterWords->setEmptyText(filterText(libs, "None", "（无筛选）"));
    txtFilterWords->setRemoveText(filterText(libs, "RemoveEntry", "移除筛选：%1"));
    txtFilterWords->setTabNeighbours(cmdClearFilter, cmdRemoveFilter);

    // Screen readers name each control as its label or its own text says, in the interface language.
    cmbFilterField->setAccessibleName(withoutAccessKey(lblFilterField->text()));
    cmbFilterValue->setAccessibleName(filterText(libs, "ValueAccessible", "筛选值"));
    txtDateFrom->setAccessibleName(txtDateFrom->placeholderText());
    txtDateTo->setAccessibleName(txtDateTo->placeholderText());
    txtFilterWords->setAccessibleName(withoutAccessKey(Frame6->title()));
    cmbOrder->setAccessibleName(withoutAccessKey(lblOrder->text()));
    cmbMeasure->setAccessibleName(withoutAccessKey(lblMeasure->text()));
    cmbView->setAccessibleName(withoutAccessKey(lblView->text()));
    for (QAbstractButton* button :
         std::initializer_list<QAbstractButton*>{cmdAddFilter, cmdClearFilter, cmdRemoveFilter, chkHideZero,
                                                 cmdDistinctColours, cmdSaveView, cmdRenameView, cmdDeleteView})
        button->setAccessibleName(withoutAccessKey(button->text()));
    // The action takes its caption from the button, so both show the same text in the interface
    // language.
    for (QAction* action : MSHFlexGrid1->actions())
        if (action->objectName() == u"mnuDistinctColours")
            action->setText(cmdDistinctColours->text());

    showFilterWords();
    refillViewPicker();
}

// Switches the strip between a value picker and two day boxes, according to the kind of field
// chosen, and fills whichever is shown.
void zks_frmstat11004::cmbFilterField_Click()
{
    const qint32 index = cmbFilterField->currentData().toInt();
    const FieldCatalogue& catalogue = m_suite.catalogue();
    if (index < 1 || index > catalogue.TableFieldCount())
        return;
    const TableFieldInfo& field = catalogue.field(index);
    const bool dates = isDateField(field);
    cmbFilterValue->setVisible(!dates);
    txtDateFrom->setVisible(dates);
    txtDateTo->setVisible(dates);
    cmbFilterValue->clear();
    // m_filterValues runs parallel to the rows of cmbFilterValue: row 3 stands for
    // m_filterValues.at(3). The two are emptied and filled together, since cmdAddFilter_Click uses
    // the row as index into the list.
    m_filterValues.clear();
    if (dates) {
        // A date field shows the range already in force, so that one end can be changed without
        // typing the other again. An open end, or a field without a filter, leaves its box empty.
        const FieldFilter* current = m_state.Filters.find(field.FieldName);
        txtDateFrom->setText(current && current->from ? current->from->toString(QStringLiteral("yyyy-MM-dd"))
                                                      : QString());
        txtDateTo->setText(current && current->to ? current->to->toString(QStringLiteral("yyyy-MM-dd")) : QString());
        return;
    }
    // Every value the field holds, as the pickers list them, so that a value can be chosen that the
    // filters in force leave out.
    ValueLoadRules rules = firstItemsRules();
    // The rules are a copy of those for the first items; only the source is replaced, so that it
    // names this routine.
    rules.source = QStringLiteral("zks_frmstat11004-cmbFilterField_Click()");
    const FieldValues read = readFieldValues(catalogue, GetSQLStrJR(m_suite.libs(), field.ShowName), rules);
    m_filterValues = read.values;
    for (const ValueInfo& value : std::as_const(m_filterValues))
        cmbFilterValue->addItem(value.Text);
}

// Checks the input before m_state is touched: each early return leaves the filters and the lists
// as they were. The reload runs only after a condition was handed to the filters.
void zks_frmstat11004::cmdAddFilter_Click()
{
    const qint32 index = cmbFilterField->currentData().toInt();
    const FieldCatalogue& catalogue = m_suite.catalogue();
    if (index < 1 || index > catalogue.TableFieldCount())
        return;
    const TableFieldInfo& field = catalogue.field(index);
    if (isDateField(field)) {
        // An empty box gives nullopt, which leaves that end of the range open.
        const std::optional<QDate> from = typedDay(txtDateFrom);
        const std::optional<QDate> to = typedDay(txtDateTo);
        // The start is checked before the end, so with two unreadable days the message and the
        // focus go to the start.
        for (const auto& [day, edit] : {std::pair{from, txtDateFrom}, std::pair{to, txtDateTo}})
            if (day && !day->isValid()) {
                m_services.messageBox.information(
                    filterText(m_suite.libs(), "BadDate", "日期应写作 yyyy-MM-dd：%1").arg(edit->text()));
                edit->setFocus();
                return;
            }
        // A range that ends before it starts would count nothing, as if the stock held nothing in it.
        if (from && to && *from > *to) {
            m_services.messageBox.information(
                filterText(m_suite.libs(), "RangeReversed", "起始日期晚于截止日期：%1 至 %2")
                    .arg(txtDateFrom->text().trimmed(), txtDateTo->text().trimmed()));
            txtDateTo->setFocus();
            return;
        }
        m_state.Filters.setRange(field.FieldName, from, to);
    } else {
        // The row is -1 when the field has no values listed, and the bounds test then ends the
        // routine without a filter.
        const int value = cmbFilterValue->currentIndex();
        if (value < 0 || value >= m_filterValues.size())
            return;
        m_state.Filters.addValue(field.FieldName, m_filterValues.at(value));
    }
    reloadUnderFilters();
}

void zks_frmstat11004::cmdClearFilter_Click()
{
    // Without a filter there is nothing to clear, and the two loads of reloadUnderFilters are
    // spared.
    if (m_state.Filters.conditions.isEmpty())
        return;
    m_state.Filters = {};
    reloadUnderFilters();
}

// Only the state changes here. The order concerns the results, so no values are loaded again and
// the lists stay as shown.
void zks_frmstat11004::cmbOrder_Click()
{
    m_state.Order = cmbOrder->currentIndex() == 1 ? ResultOrder::CountDescending : ResultOrder::List;
}

void zks_frmstat11004::chkHideZero_Click()
{
    m_state.HideZero = chkHideZero->isChecked();
}

// Gives the second-level values a new set of colours, one for each item. Ignored during a run, as
// the run reads the selection.
void zks_frmstat11004::cmdDistinctColours_Click()
{
    if (m_runInProgress)
        return;
    const QList<qint32> colours = distinctColours(m_state.SecondItemCount());
    for (qsizetype i = 0; i < colours.size(); ++i)
        m_state.SecondItems[i].Color = colours.at(i);
    // Passing the lists as they are shown now keeps their order on screen, while the colour grid
    // is rebuilt with the new colours.
    relistValuesInOrderOf(shownValueLists());
}

void zks_frmstat11004::cmbMeasure_Click()
{
    const Measure measure = cmbMeasure->currentIndex() == 1 ? Measure::Registered : Measure::Stock;
    // `activated` also fires when the user picks the entry that is already current; no reload is
    // needed then.
    if (measure == m_state.CountMeasure)
        return;
    m_state.CountMeasure = measure;
    // Periods and bands are those the samples of the measure hold.
    reloadUnderFilters();
}

// Loads both levels again under the present filters and measure, and carries the user's choices
// over. The callers change m_state first. The order of steps matters: the snapshots come before
// the loads, the choices go back after both loads, and the lists are shown last.
void zks_frmstat11004::reloadUnderFilters()
{
    // The view serves only as a snapshot of the choices and is not stored, hence the empty name.
    const SavedView kept = currentView({});
    // Has to be read before gGetFirstItemsInfo, which refills both list boxes after a successful
    // load and so loses the order on screen.
    const ValueLists order = shownValueLists();
    gGetFirstItemsInfo();
    OptMode_Click();
    applyChoices(kept, m_state);
    relistValuesInOrderOf(order);
    showFilterWords();
}

// Shows the filters in two places, the menu of cmdRemoveFilter and the entries of txtFilterWords,
// and both lead to removeFilter. Needs the button to have its menu already. Call it after each
// change of the filters.
void zks_frmstat11004::showFilterWords()
{
    QMenu* menu = cmdRemoveFilter->menu();
    menu->clear();
    QList<RemovableEntries::Entry> entries;
    for (const FieldFilter& condition : std::as_const(m_state.Filters.conditions)) {
        const QString fieldName = condition.fieldName;
        // Wrapping the one condition in a StockFilters of its own yields the words for that
        // condition alone; the call below the loop words all of them together.
        const QString words = filterWords(StockFilters{{condition}}, m_suite.catalogue(), m_suite.libs());
        entries.append({fieldName, words});
        QAction* entry = menu->addAction(words);
        entry->setObjectName(QStringLiteral("removeFilter_") + fieldName);
        // The lambda holds its own copy of the field name, because `condition` refers into
        // m_state.Filters, which removeFilter changes.
        connect(entry, &QAction::triggered, this, [this, fieldName] { removeFilter(fieldName); });
    }
    txtFilterWords->setEntries(entries, filterWords(m_state.Filters, m_suite.catalogue(), m_suite.libs()));
    cmdRemoveFilter->setEnabled(!menu->isEmpty());
}

void zks_frmstat11004::removeFilter(const QString& fieldName)
{
    // A run reads the selection, so removal is ignored meanwhile. A name without a filter is
    // ignored too, which spares a reload that would change nothing.
    if (m_runInProgress || !m_state.Filters.find(fieldName))
        return;
    m_state.Filters.remove(fieldName);
    reloadUnderFilters();
}

// Joins what m_state holds with what only the window knows: the chart kind and m_chartShares. The
// chart is kept as a kind rather than a picker row; openView turns it back into a row.
SavedView zks_frmstat11004::currentView(const QString& name) const
{
    SavedView view = viewOfState(m_state, m_suite.catalogue());
    view.name = name;
    view.chartKind = chartKindOfPickerRow(cmbPictype->currentIndex());
    view.shares = m_chartShares;
    return view;
}

// Works in a fixed order: check the fields, take over filters and measure, load both levels, apply
// the view's choices, then show the result. The loads depend on the filters and the measure, and
// the choices need the loaded values to apply to.
void zks_frmstat11004::openView(const SavedView& view)
{
    const FieldCatalogue& catalogue = m_suite.catalogue();
    SuiteLibs& libs = m_suite.libs();
    const qint32 first = catalogue.indexOfField(view.firstField);
    const qint32 second = catalogue.indexOfField(view.secondField);
    const auto refuse = [&](const QString& field) {
        m_services.messageBox.information(
            filterText(libs, "ViewFieldMissing", "视图的项目在本库中不存在：%1").arg(field));
    };
    // Index 0 means that the catalogue has no such field. The test stands before the first change,
    // so such a view leaves the window as it was. When both fields are missing, the first is
    // named.
    if (first == 0 || second == 0)
        return refuse(first == 0 ? view.firstField : view.secondField);

    m_state.Filters = view.filters;
    m_state.Order = view.order;
    m_state.HideZero = view.hideZero;
    // The periods and bands load among the samples of the view's measure.
    m_state.CountMeasure = view.measure;
    // Setting the index in code does not emit `activated`, so cmbMeasure_Click does not run and
    // cause a reload of its own. The same holds for cmbOrder below.
    cmbMeasure->setCurrentIndex(view.measure == Measure::Registered ? 1 : 0);
    m_chartShares = view.shares;
    cmbOrder->setCurrentIndex(view.order == ResultOrder::CountDescending ? 1 : 0);
    chkHideZero->setChecked(view.hideZero);
    // A chart kind without a row in the picker leaves the present chart chosen.
    if (const qint32 row = pickerRowOfChartKind(view.chartKind); row >= 0 && row < cmbPictype->count())
        cmbPictype->setCurrentIndex(row);

    // Picker entries go by field name and grain together, so the view's field has to be put in
    // that form before it can be found.
    const QString firstText = grainedName(GetSQLStrJR(libs, catalogue.field(first).ShowName), view.firstGrain);
    const QString secondText = grainedName(GetSQLStrJR(libs, catalogue.field(second).ShowName), view.secondGrain);
    // A period or band that the picker does not offer gets its own entry first; otherwise
    // showPickerEntry would not find it. Adding the entry starts no load.
    addGrainedEntry(libs, catalogue, cmbFirstGroup, firstText);
    addGrainedEntry(libs, catalogue, cmbSecondGroup, secondText);
    if (!showPickerEntry(cmbFirstGroup, firstText, [this] { gGetFirstItemsInfo(); }))
        return refuse(catalogue.field(first).ShowName);
    if (!showPickerEntry(cmbSecondGroup, secondText, [this] { OptMode_Click(); }))
        return refuse(catalogue.field(second).ShowName);
    // Must follow both loads, as it works on the values they put into m_state.
    applyChoices(view, m_state);
    relistValues();
    showFilterWords();
    // The pickers' own handlers refresh the buttons after a load, but the direct reloads passed to
    // showPickerEntry do not, and the choices were applied only now.
    FlushMenuButtons();
}

// Reads the views from the file again and keeps the entry that was shown, if it is still there.
// Run it after each change to the stored views.
void zks_frmstat11004::refillViewPicker()
{
    SuiteLibs& libs = m_suite.libs();
    const ViewStore store(libs, viewsFile(m_env));
    // Taken before clear(), which would leave nothing to look up afterwards.
    const QString current = cmbView->currentText();
    const QSignalBlocker block(cmbView);
    cmbView->clear();
    cmbView->addItem(QString());
    if (store.hasLast(m_state.ProcessNo))
        cmbView->addItem(filterText(libs, "LastView", "（上次）"), LastEntry);
    const Result<QStringList> names = store.readNames();
    if (!names) {
        // The picker stays without views, and says why, rather than showing a root that has none.
        m_env.WriteLog(1, QStringLiteral("zks_frmstat11004-refillViewPicker()"), names.failure().text());
        m_services.messageBox.information(
            filterText(libs, "ViewsUnreadable", "视图文件不能读取：%1").arg(names.failure().text()));
    }
    for (const QString& name : names ? *names : QStringList())
        cmbView->addItem(name, SavedEntry);
    // findText gives -1 for a view that is gone, and qMax turns that into row 0, the blank entry.
    cmbView->setCurrentIndex(qMax(0, cmbView->findText(current)));
}

// The blank entry has no kind and ends here without changing the window. The last state is looked
// up by process number, a saved view by its name.
void zks_frmstat11004::cmbView_Click()
{
    const ViewStore store(m_suite.libs(), viewsFile(m_env));
    const QString kind = cmbView->currentData().toString();
    if (kind != LastEntry && kind != SavedEntry)
        return;
    const Result<SavedView> view = kind == LastEntry ? store.last(m_state.ProcessNo, m_suite.catalogue())
                                                     : store.find(cmbView->currentText(), m_suite.catalogue());
    if (!view) {
        // A view whose filter lost every value it held (a number that is none): not opened, never counted wider.
        m_env.WriteLog(1, QStringLiteral("zks_frmstat11004-cmbView_Click()"), view.failure().text());
        m_services.messageBox.information(
            filterText(m_suite.libs(), "ViewRefused", "视图不能打开：%1").arg(view.failure().text()));
        return;
    }
    openView(*view);
}

// Returns nullopt when the user cancels or enters only blanks. A typed name loses its outer
// blanks: "  North " becomes "North". When m_viewNamePrompt is set, it replaces the dialog and its
// answer is passed on as it is.
std::optional<QString> zks_frmstat11004::askViewName(const QString& initial)
{
    const QString label = filterText(m_suite.libs(), "ViewName", "视图名称：");
    if (m_viewNamePrompt)
        return m_viewNamePrompt(initial);
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, withoutAccessKey(cmdSaveView->text()), label, QLineEdit::Normal, initial, &ok);
    if (!ok || name.trimmed().isEmpty())
        return std::nullopt;
    return name.trimmed();
}

void zks_frmstat11004::cmdSaveView_Click()
{
    // Only a saved view offers its name for the new one; for the last state or the blank entry the
    // prompt starts empty.
    const bool saved = cmbView->currentData().toString() == SavedEntry;
    const std::optional<QString> name = askViewName(saved ? cmbView->currentText() : QString());
    if (!name)
        return;
    ViewStore store(m_suite.libs(), viewsFile(m_env));
    const Result<void> done = store.save(currentView(*name));
    if (!done) {
        m_env.WriteLog(1, QStringLiteral("zks_frmstat11004-cmdSaveView_Click()"), done.failure().text());
        m_services.messageBox.information(
            filterText(m_suite.libs(), "ViewNotSaved", "视图未能保存：%1").arg(done.failure().text()));
        return;
    }
    // The refill comes first because a new name is not an entry before it. Choosing the entry in
    // code does not open the view again, since cmbView answers `activated` only.
    refillViewPicker();
    cmbView->setCurrentIndex(cmbView->findText(*name));
}

void zks_frmstat11004::cmdRenameView_Click()
{
    if (cmbView->currentData().toString() != SavedEntry) {
        m_services.messageBox.information(filterText(m_suite.libs(), "ChooseView", "请先选择一个已保存的视图。"));
        return;
    }
    const QString from = cmbView->currentText();
    const std::optional<QString> to = askViewName(from);
    // Cancelling, or leaving the name as it was, ends here without touching the file.
    if (!to || *to == from)
        return;
    ViewStore store(m_suite.libs(), viewsFile(m_env));
    const Result<void> done = store.rename(from, *to);
    if (!done) {
        m_services.messageBox.information(
            filterText(m_suite.libs(), "ViewNotSaved", "视图未能保存：%1").arg(done.failure().text()));
        return;
    }
    refillViewPicker();
    cmbView->setCurrentIndex(cmbView->findText(*to));
}

void zks_frmstat11004::cmdDeleteView_Click()
{
    if (cmbView->currentData().toString() != SavedEntry) {
        m_services.messageBox.information(filterText(m_suite.libs(), "ChooseView", "请先选择一个已保存的视图。"));
        return;
    }
    ViewStore store(m_suite.libs(), viewsFile(m_env));
    const Result<void> done = store.remove(cmbView->currentText());
    if (!done)
        m_services.messageBox.information(
            filterText(m_suite.libs(), "ViewNotSaved", "视图未能保存：%1").arg(done.failure().text()));
    // Done before the refill, which restores the entry it finds current. The picker therefore ends
    // on the blank entry, also when the removal failed and the view is still listed.
    cmbView->setCurrentIndex(0);
    refillViewPicker();
}

// Stores the state under the process number, the same key by which refillViewPicker and
// cmbView_Click look for it. A failure is logged without a message to the user.
void zks_frmstat11004::storeLastView()
{
    ViewStore store(m_suite.libs(), viewsFile(m_env));
    const Result<void> done = store.saveLast(m_state.ProcessNo, currentView(QStringLiteral("(last)")));
    if (!done)
        m_env.WriteLog(1, QStringLiteral("zks_frmstat11004-storeLastView()"), done.failure().text());
}

} // namespace zks
