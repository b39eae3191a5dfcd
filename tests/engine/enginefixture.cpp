/*
 * Builds the database the engine's tests run on and gives them an independent way to judge the
 * results. The constructor opens a root, initialises its environment and language service, inserts
 * a grid of awkward rows and then fills the catalogue, stopping at the first step that fails.
 * Tests look up fields by index, run SQL through the fixture and either load a selection state or
 * assemble one from given values. EntryMatcher then decides in C++ which entry a stored value
 * belongs to, so a wrong SQL condition cannot confirm itself.
 */
#include "enginefixture.h"

#include "platform/suitelibs.h"
#include "selection/valueloading.h"
#include "services/env.h"
#include "suite/suite.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <algorithm>

namespace zks::test {
namespace {

// One catalogue column in plain form. A "long" field with a link table is coded, one without is
// numeric; the link strings stay empty for fields that have no lookup table.
struct DemoField
{
    const char* name;
    const char* typeWord;
    QString showName;
    const char* linkTable;
    const char* linkField;
    const char* linkShowField;
};

// The list order becomes the catalogue order, and index() counts from 1, so num_sampletype is 1
// and dat_intime is 8.
const QList<DemoField>& demoFields()
{
    static const QList<DemoField> fields = {
        {"num_sampletype", "long", QStringLiteral("样品类型"), "sample_type", "num_typeid", "chr_typename"},
        {"num_container", "long", QStringLiteral("容器"), "container_type", "num_containerid", "chr_containername"},
        {"chr_hospital", "string", QStringLiteral("来源医院"), "", "", ""},
        {"chr_disease", "string", QStringLiteral("疾病"), "", "", ""},
        {"chr_sex", "string", QStringLiteral("性别"), "", "", ""},
        {"num_age", "long", QStringLiteral("年龄"), "", "", ""},
        {"num_volume", "long", QStringLiteral("体积"), "", "", ""},
        {"dat_intime", "date", QStringLiteral("入库时间"), "", "", ""},
    };
    return fields;
}

// Doubles apostrophes, so O'Brien becomes 'O''Brien'. Backslashes pass through unchanged.
QString literal(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

} // namespace

// The names must equal showName entries of demoFields(), as the loads find fields by display name.
// The startUp flags are spread so that a coded, a numeric and a text field each come first in a
// start-up load at least once.
QList<FieldPair> fieldKindPairs()
{
    return {
        {"coded x coded", QStringLiteral("样品类型"), QStringLiteral("容器"), false},
        {"coded x numeric", QStringLiteral("样品类型"), QStringLiteral("年龄"), false},
        {"coded x text", QStringLiteral("样品类型"), QStringLiteral("性别"), true},
        {"numeric x coded", QStringLiteral("年龄"), QStringLiteral("容器"), false},
        {"numeric x numeric", QStringLiteral("年龄"), QStringLiteral("体积"), true},
        {"numeric x text", QStringLiteral("年龄"), QStringLiteral("疾病"), false},
        {"text x coded", QStringLiteral("疾病"), QStringLiteral("样品类型"), true},
        {"text x numeric", QStringLiteral("来源医院"), QStringLiteral("年龄"), false},
        {"text x text", QStringLiteral("疾病"), QStringLiteral("性别"), false},
        {"text x text at start-up", QStringLiteral("性别"), QStringLiteral("疾病"), true},
    };
}

// The second field is loaded only after the first has succeeded, so on failure the state may be
// only partly filled.
bool loadPair(SelectionState& state, const FieldCatalogue& catalogue, const FieldPair& pair)
{
    const LoadReply first =
        pair.startUp ? loadStartUpGroups(state, catalogue, pair.first) : loadFirstItems(state, catalogue, pair.first);
    return first.loaded && loadSecondItems(state, catalogue, pair.second).loaded;
}

// Each early return leaves m_valid false and the reason in m_error. Without a PostgreSQL database
// m_root is still null, and the accessors dereference it, so callers must check isValid() first.
EngineFixture::EngineFixture(DbDriver driver, const QString& hostName) : m_driver(driver)
{
    if (driver == DbDriver::PostgreSql) {
        m_pg = std::make_unique<PgDatabase>();
        if (!m_pg->isValid()) {
            m_error = QStringLiteral("no PostgreSQL database");
            return;
        }
    }
    demo::RootOptions options = optionsFor(driver, m_pg.get(), 400);
    options.langId = 1; // shippedMessage() reads the same language
    m_root = std::make_unique<TestRoot>(options);
    m_root->libs().environment().hostName = hostName;
    if (!m_root->isValid()) {
        m_error = m_root->error();
        return;
    }
    if (m_root->initEnv() != 0) {
        m_error = m_root->env().lastError();
        return;
    }
    // Zeroed so that the buffer is a terminated string even if the call writes nothing into it.
    char message[128] = {};
    if (zks_lang_open_proa(m_root->libs(), "zks_11004", message, 128) < 0) {
        m_error = QString::fromLocal8Bit(message);
        return;
    }

    // Messy values as older data holds them, in stock and out of it: every blank form, inner and
    // outer blanks, an apostrophe, a backslash, codes missing from the lookup table, NULL and 0.
    const QVariantList texts = {QVariant(),
                                QString(),
                                QStringLiteral(" "),
                                QStringLiteral("  "),
                                QStringLiteral("    "),
                                QStringLiteral("\t"),
                                QStringLiteral("\r\n"),
                                QStringLiteral("\r\n "),
                                QStringLiteral("------"),
                                QStringLiteral("A B"),
                                QStringLiteral(" A"),
                                QStringLiteral("A "),
                                QStringLiteral("O'Brien"),
                                QStringLiteral("C:\\temp\\")};
    const QStringList codes = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("99"),
                               QStringLiteral("NULL")};
    const QStringList ages = {QStringLiteral("NULL"), QStringLiteral("0"), QStringLiteral("30")};
    // In Qt 6 a variant holding a null QString is not itself null, so the first entry of texts is
    // stored as NULL and the second as an empty string.
    const auto text = [](const QVariant& v) { return v.isNull() ? QStringLiteral("NULL") : literal(v.toString()); };
    qint32 id = 100000;
    // Pairs each of the 14 texts as disease with each as sex: 196 rows, ids 100000 to 100195. The
    // remainders below vary the other columns in a fixed way, so every run gets the same data.
    for (qsizetype i = 0; i < texts.size(); ++i)
        for (qsizetype k = 0; k < texts.size(); ++k) {
            // i=1, k=1 gives state 2; i=1, k=2 gives 11; i=2, k=3 gives 1, since the sum 5 is
            // tested for division by five first.
            const int state = (i + k) % 5 == 0 ? 1 : (i + k) % 2 == 0 ? 2 : 11;
            const int deleted = (i * k) % 7 == 3 ? 1 : 0;
            // i=1, k=5 gives NULL; otherwise the container runs from 1 to 5, for example 5 for
            // k=4.
            const QString container = (i * k) % 11 == 5 ? QStringLiteral("NULL") : QString::number(1 + k % 5);
            // The last arg() call fills %4 to %9 in one pass, so a percent sign followed by a
            // digit in a value would not be taken for a placeholder.
            if (!exec(QStringLiteral("insert into sample_info (num_id, num_state, num_deleted, num_sampletype, "
                                     "num_container, num_age, chr_hospital, chr_disease, chr_sex) values (%1, %2, "
                                     "%3, %4, %5, %6, %7, %8, %9)")
                          .arg(id++)
                          .arg(state)
                          .arg(deleted)
                          .arg(codes.at((i + k) % codes.size()), container, ages.at((i + 2 * k) % ages.size()),
                               literal(k % 2 ? QStringLiteral("St. Mary's 医院") : QStringLiteral("协和医院")),
                               text(texts.at(i)), text(texts.at(k))))) {
                m_error = QStringLiteral("cannot add the messy rows");
                return;
            }
        }

    QList<TableFieldInfo> fields;
    for (const DemoField& d : demoFields()) {
        TableFieldInfo f;
        f.FieldName = QLatin1String(d.name);
        f.TypeWord = QLatin1String(d.typeWord);
        f.ShowName = d.showName;
        f.LinkTable = QLatin1String(d.linkTable);
        f.LinkField = QLatin1String(d.linkField);
        f.LinkShowField = QLatin1String(d.linkShowField);
        fields << f;
    }
    m_root->suite().catalogue().setFields(fields);
    // Set last, so a valid fixture has its rows and its catalogue complete.
    m_valid = true;
}

// Members go in reverse order of declaration: m_root is destroyed before m_pg, the database it may
// be running on.
EngineFixture::~EngineFixture() = default;

const FieldCatalogue& EngineFixture::catalogue() const
{
    return m_root->suite().catalogue();
}

// Returns 0 for an unknown name, which is no valid index; codedValues() and stateFor() use the
// result unchecked.
qint32 EngineFixture::index(const QString& fieldName) const
{
    const FieldCatalogue& all = catalogue();
    for (qint32 i = 1; i <= all.TableFieldCount(); ++i)
        if (all.field(i).FieldName == fieldName)
            return i;
    return 0;
}

// Conn().execute() reports failure by throwing; the exception is turned into a warning and false
// here.
bool EngineFixture::exec(const QString& sql) const
{
    try {
        env().Conn().execute(sql);
        return true;
    } catch (const std::exception& e) {
        qWarning("%s: %s", qPrintable(sql), e.what());
        return false;
    }
}

// A failed query also gives an empty list, so only the warning tells it from a query without rows.
QList<QVariantList> EngineFixture::rows(const QString& sql) const
{
    QList<QVariantList> out;
    QSqlQuery query(env().Conn().database());
    if (!query.exec(sql)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return out;
    }
    while (query.next()) {
        QVariantList row;
        for (int c = 0; c < query.record().count(); ++c)
            row << query.value(c);
        out << row;
    }
    return out;
}

QList<ValueInfo> EngineFixture::codedValues(const QString& fieldName) const
{
    const TableFieldInfo& f = catalogue().field(index(fieldName));
    QList<ValueInfo> values;
    for (const QVariantList& row :
         rows(QStringLiteral("select %1, %2 from %3 order by %1").arg(f.LinkField, f.LinkShowField, f.LinkTable)))
        values << ValueInfo{row.at(0).toInt(), row.at(1).toString(), 0};
    // Added after the sorted keys, so it stays last whatever the keys are.
    values << ValueInfo{0, otherValueText(), 0};
    return values;
}

// Marks every group as selected, which is why SelectedGroupCount can be taken from
// FirstItemCount(). The groups' own item lists are left empty.
SelectionState EngineFixture::stateFor(const QString& first, const QList<ValueInfo>& groups, const QString& second,
                                       const QList<ValueInfo>& values) const
{
    SelectionState state;
    for (const ValueInfo& v : groups) {
        GroupInfo g;
        g.Value = v;
        g.Selected = 1;
        state.FirstItems << g;
    }
    state.SecondItems = values;
    state.FirstFieldIndex = index(first);
    state.SecondFieldIndex = index(second);
    state.SelectedGroupCount = state.FirstItemCount();
    return state;
}

// The prefix includes the equals sign, so a key cannot match a longer key that begins with it. A
// missing key returns a visible marker instead of an empty text, and a trailing carriage return is
// dropped.
QString shippedMessage(const QString& key)
{
    const QString file = QString::fromUtf8(demo::shippedFile(QStringLiteral("language/1/zks_11004.txt")));
    const QString prefix = QStringLiteral("zks_11004.zks_frmstat11004.") + key + QLatin1Char('=');
    for (const QString& line : file.split(QLatin1Char('\n'))) {
        const QString trimmed = line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
        if (trimmed.startsWith(prefix))
            return trimmed.mid(prefix.size());
    }
    return QStringLiteral("<no text for %1>").arg(key);
}

// m_coded is computed from m_numeric, so m_numeric must stay declared first in the class.
EntryMatcher::EntryMatcher(const EngineFixture& fx, const TableFieldInfo& field)
    : m_numeric(field.TypeWord == QLatin1String("long")), m_coded(m_numeric && !field.LinkTable.isEmpty())
{
    if (m_coded)
        for (const QVariantList& r : fx.rows(QStringLiteral("select %1 from %2").arg(field.LinkField, field.LinkTable)))
            m_keys << r.at(0).toLongLong();
}

// The tests run from the most special entry to the plainest: the catch-all of a coded field, the
// blank of a numeric one, then numbers by Id, then texts.
bool EntryMatcher::holds(const ValueInfo& entry, const QVariant& stored) const
{
    const QString blankText = blankValueText();
    // With keys 1 to 5, a stored 99 or NULL belongs here, while 3 belongs to the entry with Id 3.
    if (m_coded && entry.Text == otherValueText() && entry.Id == 0)
        return stored.isNull() || !m_keys.contains(stored.toLongLong());
    if (m_numeric && !m_coded && entry.Text == blankText)
        return stored.isNull();
    // NULL is ruled out first because toLongLong() turns it into 0, which would match an entry
    // with Id 0.
    if (m_numeric)
        return !stored.isNull() && stored.toLongLong() == entry.Id;
    const QString text = stored.toString();
    // all_of() is true for an empty text, so '' counts as blank along with NULL, spaces, tabs and
    // line ends.
    const bool blank = stored.isNull() || std::all_of(text.cbegin(), text.cend(),
                                                      [](QChar c) { return QStringLiteral(" \t\r\n").contains(c); });
    // An entry that shows the blank text but has Stored filled stands for that literal text, so it
    // is left to the exact comparison below.
    if (entry.Text == blankText && entry.Stored.isEmpty())
        return blank;
    // Stored takes precedence over the label when present. Nothing is trimmed, so " A" and "A"
    // stay different values.
    return !stored.isNull() && text == (entry.Stored.isEmpty() ? entry.Text : entry.Stored);
}

// Ids start at 1: {"A", "B"} gives A the Id 1 and B the Id 2.
QList<ValueInfo> textValues(const QStringList& texts)
{
    QList<ValueInfo> values;
    for (qsizetype i = 0; i < texts.size(); ++i)
        values << ValueInfo{static_cast<qint32>(i + 1), texts.at(i), 0};
    return values;
}

} // namespace zks::test
