#pragma once

#include "catalogue/fieldcatalogue.h"
#include "engine/runview.h"
#include "selection/selectionstate.h"
#include "testroot.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace zks::test {

/// A pair of fields of the demo, by display name, named by their kinds; startUp: the first field's groups are
/// loaded as the start-up loads them (every value counted), not as a picker change does.
struct FieldPair
{
    const char* name;
    QString first;
    QString second;
    bool startUp;
};

/// Every pair of field kinds (coded, numeric, text), the one table the engine's tests run their pairs from.
QList<FieldPair> fieldKindPairs();

/// Loads the pair's values as the window does; false when either load fails.
bool loadPair(SelectionState& state, const FieldCatalogue& catalogue, const FieldPair& pair);

/// A demo suite root on one database, with Env initialised on it, the language service open, the
/// odd stored blanks of older data added to sample_info, and a catalogue of the demo's fields.
class EngineFixture final
{
public:
    explicit EngineFixture(DbDriver driver, const QString& hostName = QStringLiteral("lab-pc"));
    ~EngineFixture();
    Q_DISABLE_COPY_MOVE(EngineFixture)

    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    const TestRoot& root() const { return *m_root; }
    /// The catalogue of the root's suite context, set to the demo's fields.
    const FieldCatalogue& catalogue() const;
    /// The environment of the root's suite context.
    Env& env() const { return m_root->env(); }
    DbDriver driver() const { return m_driver; }

    /// Catalogue index of a column.
    qint32 index(const QString& fieldName) const;
    /// Runs a statement on the suite connection; false (with a warning) when it fails.
    bool exec(const QString& sql) const;
    /// The rows of a query, each as a list of values.
    QList<QVariantList> rows(const QString& sql) const;

    /// The values of a coded field from its link table, ordered by key, then "_Other" with Id 0.
    QList<ValueInfo> codedValues(const QString& fieldName) const;

    /// A state counting every given group of the first field against the values of the second.
    SelectionState stateFor(const QString& first, const QList<ValueInfo>& groups, const QString& second,
                            const QList<ValueInfo>& values) const;

private:
    std::unique_ptr<PgDatabase> m_pg;
    std::unique_ptr<TestRoot> m_root;
    DbDriver m_driver;
    bool m_valid = false;
    QString m_error;
};

/// The text the shipped language file gives a message key of the statistics window (key below
/// "zks_11004.zks_frmstat11004."), in the language the fixture's roots use.
QString shippedMessage(const QString& key);

/// Tells, by the rules the value lists are made by, whether a stored value of a field belongs to a
/// loaded entry: worked out here in C++, apart from the statements under test.
class EntryMatcher
{
public:
    EntryMatcher(const EngineFixture& fx, const TableFieldInfo& field);
    bool holds(const ValueInfo& entry, const QVariant& stored) const;

private:
    bool m_numeric;
    bool m_coded;
    QList<qlonglong> m_keys;
};

/// Text values with running numbers as Ids.
QList<ValueInfo> textValues(const QStringList& texts);

/// Records what a run does to the window.
class RecordingView final : public RunView
{
public:
    void setRunInProgress(bool running) override
    {
        runInProgress = running;
        calls << (running ? QStringLiteral("block") : QStringLiteral("unblock"));
    }
    void setProgressVisible(bool visible) override
    {
        progressVisible = visible;
        calls << (visible ? QStringLiteral("show") : QStringLiteral("hide"));
    }
    void setProgressBar(qint32 value) override
    {
        bar = value;
        bars << value;
    }
    void setProgressLabel(const QString& text) override { label = text; }
    void processEvents() override
    {
        labelsAtEvents << label;
        blockedAtEvents << runInProgress;
        if (onEvents)
            onEvents();
    }
    void showMessage(const QString& text) override
    {
        messages << text;
        calls << QStringLiteral("message");
    }
    void showNotice(const QString& text) override { notices << text; }
    QString secondPickerText() const override { return secondText; }
    void focusSecondPicker() override { ++secondFocused; }
    qint32 chartPickerIndex() const override { return pictureIndex; }
    void showReport() override
    {
        calls << QStringLiteral("report");
        if (onHandOver)
            onHandOver();
    }
    void showChart() override
    {
        calls << QStringLiteral("chart");
        if (onHandOver)
            onHandOver();
    }

    void setStoppable(bool on) override { stoppable << on; }
    bool askYesNo(const QString& text) override
    {
        questions << text;
        return answer;
    }

    QString secondText;
    qint32 pictureIndex = 4;
    QList<bool> stoppable; ///< each offer (true) and withdrawal (false) of the Stop command
    QStringList questions;
    bool answer = false;
    std::function<void()> onEvents;
    std::function<void()> onHandOver;

    QStringList calls;
    QStringList messages;
    QStringList notices;
    QList<qint32> bars;
    QStringList labelsAtEvents;
    QList<bool> blockedAtEvents;
    bool runInProgress = false;
    bool progressVisible = false;
    qint32 bar = -1;
    QString label;
    int secondFocused = 0;
};

} // namespace zks::test
