/*
 * Describes the demo database as data, leaving it to the caller to run it. createStatements()
 * gives the SQL for the tables of either dialect, fixedRowStatements() the rows of the lookup
 * tables and of user_define, and generateSamples() computes the sample rows from a seed and hands
 * them one by one to a callback. The column list of sampleColumns() ties them together: the table
 * is created in its order, groupingColumns() filters it, and generateSamples() appends its values
 * by position. The tables have to exist before the rows go in, and the keys in lookups() must be
 * kept in step by hand with the ranges that generateSamples() draws.
 */
#include "demoschema.h"

#include <QDateTime>

namespace zks::demo {
namespace {

// A small xorshift generator: the same seed gives the same rows on every platform.
class Random
{
public:
    // Xorshift can't leave the state 0, it would return 0 for ever, so seed 0 is swapped for a
    // fixed non-zero constant.
    explicit Random(quint32 seed) : m_state(seed ? seed : 0x9E3779B9u) {}
    quint32 next()
    {
        // The arithmetic is on 32 bits and unsigned, so overflowing bits drop off the same way
        // everywhere. Each step can be undone, hence a non-zero state never turns into 0. Changing
        // a shift or the order of the steps changes all demo data.
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // Gives 0 to n - 1, so callers add 1 where keys start at 1. n must be above 0: 0 would divide
    // by zero.
    int below(int n) { return static_cast<int>(next() % static_cast<quint32>(n)); }
    // Uses up one number of the stream whatever the percentage is. chance(5) is true for the draws
    // 0 to 4 out of 0 to 99.
    bool chance(int percent) { return below(100) < percent; }
    // The list must not be empty. The reference points into the list, so it is good only as long
    // as the list lives unchanged.
    template <typename T> const T& pick(const QList<T>& list) { return list.at(below(static_cast<int>(list.size()))); }

private:
    quint32 m_state;
};

/// A text of the demo in Chinese and in English; the root's language picks one.
struct Text
{
    QString zh;
    QString en;
    // Only 1 selects English; every other value falls back to Chinese.
    const QString& in(int langId) const { return langId == 1 ? en : zh; }
};

// One lookup table with its key column, its name column and its rows. The three names are put into
// the SQL as they stand, without quoting, so they have to be plain identifiers.
struct Lookup
{
    const char* table;
    const char* keyColumn;
    const char* nameColumn;
    QList<QPair<int, Text>> rows;
};

// The keys run from 1 without gaps because generateSamples() draws them as 1 + below(count): 8
// sample types, 5 containers, 6 projects, 4 freezers. A row added here is never referred to, and a
// row removed leaves samples pointing at nothing, until the count there is changed too.
const QList<Lookup>& lookups()
{
    static const QList<Lookup> tables = {
        {"sample_type",
         "num_typeid",
         "chr_typename",
         {{1, {QStringLiteral("血清"), QStringLiteral("Serum")}},
          {2, {QStringLiteral("血浆"), QStringLiteral("Plasma")}},
          {3, {QStringLiteral("全血"), QStringLiteral("Whole blood")}},
          {4, {QStringLiteral("尿液"), QStringLiteral("Urine")}},
          {5, {QStringLiteral("DNA"), QStringLiteral("DNA")}},
          {6, {QStringLiteral("RNA"), QStringLiteral("RNA")}},
          {7, {QStringLiteral("组织"), QStringLiteral("Tissue")}},
          {8, {QStringLiteral("唾液"), QStringLiteral("Saliva")}}}},
        {"container_type",
         "num_containerid",
         "chr_containername",
         {{1, {QStringLiteral("冻存管 2ml"), QStringLiteral("Cryovial 2ml")}},
          {2, {QStringLiteral("冻存管 5ml"), QStringLiteral("Cryovial 5ml")}},
          {3, {QStringLiteral("96孔板"), QStringLiteral("96-well plate")}},
          {4, {QStringLiteral("离心管"), QStringLiteral("Centrifuge tube")}},
          {5, {QStringLiteral("石蜡块"), QStringLiteral("Paraffin block")}}}},
        {"project_info",
         "num_projectid",
         "chr_projectname",
         {{1, {QStringLiteral("肝癌队列"), QStringLiteral("Liver cancer cohort")}},
          {2, {QStringLiteral("糖尿病研究"), QStringLiteral("Diabetes study")}},
          {3, {QStringLiteral("出生队列"), QStringLiteral("Birth cohort")}},
          {4, {QStringLiteral("心血管项目"), QStringLiteral("Cardiovascular")}},
          {5, {QStringLiteral("罕见病库"), QStringLiteral("Rare diseases")}},
          {6, {QStringLiteral("健康人群"), QStringLiteral("Healthy people")}}}},
        {"freezer_info",
         "num_freezerid",
         "chr_freezername",
         {{1, {QStringLiteral("-80℃冰箱 1号"), QStringLiteral("-80℃ freezer 1")}},
          {2, {QStringLiteral("-80℃冰箱 2号"), QStringLiteral("-80℃ freezer 2")}},
          {3, {QStringLiteral("液氮罐 A"), QStringLiteral("Liquid nitrogen A")}},
          {4, {QStringLiteral("-20℃冰箱"), QStringLiteral("-20℃ freezer")}}}},
    };
    return tables;
}

// Makes an SQL text literal including its outer quotes, so a statement template must not put
// quotes around it as well. An apostrophe inside is doubled: St. Mary's becomes 'St. Mary''s'.
QString quoted(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

} // namespace

// The columns of sample_info in table order, each with its SQLite and its PostgreSQL type.
// generateSamples() appends one value per entry without naming the column, so an entry added,
// removed or moved here needs the same change there.
const QList<DemoColumn>& sampleColumns()
{
    static const QList<DemoColumn> columns = {
        {"num_id", "INTEGER PRIMARY KEY", "INTEGER PRIMARY KEY"},
        {"chr_code", "NVARCHAR(32)", "TEXT"},
        {"num_state", "INTEGER", "INTEGER"},
        {"num_deleted", "INTEGER", "INTEGER"},
        {"num_sampletype", "INTEGER", "INTEGER"},
        {"num_container", "INTEGER", "INTEGER"},
        {"num_project", "INTEGER", "INTEGER"},
        {"num_freezer", "INTEGER", "INTEGER"},
        {"num_age", "INTEGER", "INTEGER"},
        {"num_volume", "INTEGER", "INTEGER"},
        {"num_boxno", "INTEGER", "INTEGER"},
        {"chr_sex", "NVARCHAR(8)", "TEXT"},
        {"chr_hospital", "NVARCHAR(64)", "TEXT"},
        {"chr_department", "NVARCHAR(32)", "TEXT"},
        {"chr_disease", "NVARCHAR(64)", "TEXT"},
        {"chr_region", "NVARCHAR(32)", "TEXT"},
        {"chr_operator", "NVARCHAR(32)", "TEXT"},
        {"chr_barcode", "VARCHAR(32)", "VARCHAR(32)"},
        {"chr_remark", "NVARCHAR(128)", "TEXT"},
        {"dat_registerdate", "DATETIME", "TIMESTAMP"},
        {"dat_intime", "DATETIME", "TIMESTAMP"},
        {"dat_firstintime", "DATETIME", "TIMESTAMP"},
        {"dat_lastouttime", "DATETIME", "TIMESTAMP"},
        {"num_temperature", "FLOAT", "DOUBLE PRECISION"},
        {"chr_querypos", "NVARCHAR(64)", "TEXT"},
        {"chr_querycontainer", "NVARCHAR(64)", "TEXT"},
        {"num_no", "INTEGER", "INTEGER"},
        {"num_node", "INTEGER", "INTEGER"},
        {"chr_liscode", "NVARCHAR(32)", "TEXT"},
        {"chr_linkcode", "NVARCHAR(32)", "TEXT"},
        {"chr_pic", "NVARCHAR(64)", "TEXT"},
        {"num_webstate", "INTEGER", "INTEGER"},
        {"num_userid", "INTEGER", "INTEGER"},
        {"num_groupid", "INTEGER", "INTEGER"},
    };
    return columns;
}

QStringList groupingColumns()
{
    // The program's pickers leave out the key, state and bookkeeping columns and those of a
    // floating-point or date type.
    static const QStringList notOffered = {
        QStringLiteral("num_id"),       QStringLiteral("num_no"),    QStringLiteral("num_node"),
        QStringLiteral("chr_querypos"), QStringLiteral("chr_code"),  QStringLiteral("chr_liscode"),
        QStringLiteral("chr_linkcode"), QStringLiteral("chr_pic"),   QStringLiteral("num_deleted"),
        QStringLiteral("num_webstate"), QStringLiteral("num_state"),
    };
    QStringList columns;
    // Types are compared by their exact SQLite spelling, whichever dialect is in use. A column
    // declared as REAL, say, would pass this test and be offered.
    for (const DemoColumn& c : sampleColumns()) {
        const QString type = QLatin1String(c.sqliteType);
        if (!notOffered.contains(QLatin1String(c.name)) && type != QLatin1String("FLOAT") &&
            type != QLatin1String("DATETIME"))
            columns << QLatin1String(c.name);
    }
    return columns;
}

// Gives one statement per entry. They are plain CREATE statements without IF NOT EXISTS, so they
// fail where the tables still exist; the caller has to drop those first.
QStringList createStatements(Dialect dialect)
{
    const bool pg = dialect == Dialect::Postgres;
    QStringList out;
    QString sample = QStringLiteral("CREATE TABLE sample_info (");
    bool first = true;
    for (const DemoColumn& c : sampleColumns()) {
        sample += (first ? QString() : QStringLiteral(", ")) + QLatin1String(c.name) + QLatin1Char(' ') +
                  QLatin1String(pg ? c.pgType : c.sqliteType);
        first = false;
    }
    out << sample + QLatin1Char(')');
    // The text type of the tables other than sample_info, whose types come from the column list.
    const QString text = pg ? QStringLiteral("TEXT") : QStringLiteral("NVARCHAR(255)");
    // A single arg() replaces every occurrence of %1, so the four text columns share one type.
    out << QStringLiteral("CREATE TABLE user_define (num_id INTEGER PRIMARY KEY, chr_tablename %1, chr_fieldname %1, "
                          "chr_keyname %1, chr_value %1)")
               .arg(text);
    for (const Lookup& l : lookups())
        out << QStringLiteral("CREATE TABLE %1 (%2 INTEGER PRIMARY KEY, %3 %4)")
                   .arg(QLatin1String(l.table), QLatin1String(l.keyColumn), QLatin1String(l.nameColumn), text);
    out << QStringLiteral("CREATE TABLE temp_11004 (chr_hostname %1, num_groupid INTEGER, num_sid INTEGER, "
                          "chr_group %1, chr_name %1, num_storagenum INTEGER, num_rate %2)")
               .arg(text, pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("FLOAT"));
    // Has to come after the CREATE TABLE of temp_11004. With host and group leading, the index
    // serves a search for one group of one host and yields its rows in num_sid order.
    out << QStringLiteral("CREATE INDEX idx_temp_11004_host ON temp_11004 (chr_hostname, chr_group, num_sid)");
    return out;
}

// langId changes only the names in the lookup tables; the user_define values below are the same in
// both languages.
QStringList fixedRowStatements(int langId)
{
    QStringList out;
    // The first arg() call fills %1 to %3 together, then the key takes %4 and the name %5. For the
    // first row in English this gives INSERT INTO sample_type (num_typeid, chr_typename) VALUES
    // (1, 'Serum'). The name goes in last, so a percent sign in it could not be taken for a
    // marker.
    for (const Lookup& l : lookups())
        for (const auto& [key, text] : l.rows)
            out << QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4, %5)")
                       .arg(QLatin1String(l.table), QLatin1String(l.keyColumn), QLatin1String(l.nameColumn))
                       .arg(key)
                       .arg(quoted(text.in(langId)));

    // One user_define row about a column of sample_info. field and key land between quotes written
    // in the template and are not escaped, so they must hold no apostrophe; value goes through
    // quoted() and may.
    struct Setting
    {
        const char* field;
        const char* key;
        QString value;
    };
    // The link settings repeat table and column names of lookups(), so a rename there has to be
    // made here too. For example, num_sampletype links to sample_type by num_typeid, where the key
    // 3 belongs to the name 全血.
    const QList<Setting> settings = {
        {"num_sampletype", "_SHOWNAME_", QStringLiteral("样品类型")},
        {"num_sampletype", "_POS_", QStringLiteral("10")},
        {"num_sampletype", "_LINKTABLE_", QStringLiteral("sample_type")},
        {"num_sampletype", "_LINKFIELD_", QStringLiteral("num_typeid")},
        {"num_sampletype", "_LINKSHOWFIELD_", QStringLiteral("chr_typename")},
        {"num_sampletype", "_TOOLTIP_", QStringLiteral("选择")},
        {"num_sampletype", "_KEY_", QStringLiteral("1")},
        {"num_container", "_SHOWNAME_", QStringLiteral("容器")},
        {"num_container", "_POS_", QStringLiteral(" 20 ")},
        {"num_container", "_LINKTABLE_", QStringLiteral("container_type")},
        {"num_container", "_LINKFIELD_", QStringLiteral("num_containerid")},
        {"num_container", "_LINKSHOWNAME_", QStringLiteral("chr_containername")},
        {"num_project", "_SHOWNAME_", QStringLiteral("项目")},
        {"num_project", "_POS_", QStringLiteral("30")},
        {"num_project", "_LINKTABLE_", QStringLiteral("project_info")},
        {"num_project", "_LINKFIELD_", QStringLiteral("num_projectid")},
        {"num_project", "_LINKSHOWFIELD_", QStringLiteral("chr_projectname")},
        {"num_freezer", "_SHOWNAME_", QStringLiteral("冰箱")},
        {"num_freezer", "_POS_", QStringLiteral("40")},
        {"num_freezer", "_LINKTABLE_", QStringLiteral("freezer_info")},
        {"num_freezer", "_LINKFIELD_", QStringLiteral("num_freezerid")},
        {"num_freezer", "_LINKSHOWFIELD_", QStringLiteral("chr_freezername")},
        {"chr_hospital", "_SHOWNAME_", QStringLiteral("来源医院")},
        {"chr_hospital", "_POS_", QStringLiteral("50")},
        {"chr_department", "_SHOWNAME_", QStringLiteral("科室")},
        {"chr_department", "_POS_", QStringLiteral("60")},
        {"chr_disease", "_SHOWNAME_", QStringLiteral("疾病")},
        {"chr_disease", "_POS_", QStringLiteral("70")},
        {"chr_region", "_SHOWNAME_", QStringLiteral("区域")},
        {"chr_region", "_POS_", QStringLiteral("80")},
        {"chr_sex", "_SHOWNAME_", QStringLiteral("性别")},
        {"chr_sex", "_POS_", QStringLiteral("90")},
        {"num_age", "_SHOWNAME_", QStringLiteral("年龄")},
        {"num_age", "_POS_", QStringLiteral("100")},
        {"num_volume", "_SHOWNAME_", QStringLiteral("体积")},
        {"num_volume", "_POS_", QStringLiteral("110")},
        {"num_boxno", "_SHOWNAME_", QStringLiteral("盒号")},
        {"num_boxno", "_POS_", QStringLiteral("120")},
        {"chr_operator", "_SHOWNAME_", QStringLiteral("操作员")},
        {"chr_operator", "_POS_", QStringLiteral("130")},
        {"chr_barcode", "_SHOWNAME_", QStringLiteral("条码")},
        {"chr_remark", "_SHOWNAME_", QStringLiteral("备注")},
        {"chr_code", "_SHOWNAME_", QStringLiteral("样品编号")},
        {"dat_registerdate", "_SHOWNAME_", QStringLiteral("登记日期")},
        {"dat_intime", "_SHOWNAME_", QStringLiteral("入库时间")},
        {"dat_firstintime", "_SHOWNAME_", QStringLiteral("首次入库时间")},
        {"dat_lastouttime", "_SHOWNAME_", QStringLiteral("最后出库时间")},
        {"num_temperature", "_SHOWNAME_", QStringLiteral("保存温度")},
        {"chr_querycontainer", "_SHOWNAME_", QStringLiteral("存储位置")},
    };
    // num_id is the primary key of user_define, so the counter runs on over all settings instead
    // of restarting for each field.
    int id = 1;
    for (const Setting& s : settings)
        out << QStringLiteral("INSERT INTO user_define (num_id, chr_tablename, chr_fieldname, chr_keyname, chr_value) "
                              "VALUES (%1, 'sample_info', '%2', '%3', %4)")
                   .arg(id++)
                   .arg(QLatin1String(s.field), QLatin1String(s.key), quoted(s.value));
    return out;
}

namespace {

/// The first time into storage and the last time out of it: a sample registered but never stored (state 1) has
/// neither; one that has left (state 3) was taken out after it was stored, one in stock was taken out and put back
/// now and then.
void appendMovements(QVariantList& row, int state, const QDateTime& storedAt, Random& rnd, const QString& stamp)
{
    // Both paths append exactly two values, or all later columns of the row would shift. This one
    // returns before drawing, so a sample of state 1 uses nothing of the stream.
    if (state == 1) {
        row << QVariant() << QVariant();
        return;
    }
    row << storedAt.toString(stamp);
    // State 3 decides the test without a draw; the other states that get here (2 and 11) have a 15
    // percent chance. The number of draws thus depends on the state.
    const bool left = state == 3 || rnd.chance(15);
    // Adds 1 to 14400 whole hours, at most 600 days, so the time out is always later than the time
    // in.
    row << (left ? QVariant(storedAt.addSecs(static_cast<qint64>(1 + rnd.below(600 * 24)) * 3600).toString(stamp))
                 : QVariant());
}

} // namespace

// Calls sink once per row, in the order of num_id from 1 to rows, and not at all when rows is 0 or
// less. Every value hangs on the order of the draws: one added, removed or moved changes the
// values drawn after it in the same stream, for the rest of that row and all later rows.
void generateSamples(qint64 rows, quint32 seed, int langId, const std::function<void(const QVariantList&)>& sink)
{
    Random rnd(seed);
    // Weights by repetition: of 20 entries, 11 are state 2 (55 percent), and the states 11, 1 and
    // 3 have three each (15 percent).
    const QList<int> states = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 11, 11, 11, 1, 1, 1, 3, 3, 3};
    // Picks the language once, before the loop. The lists have the same length in both languages,
    // so the same seed draws the same positions and the rows differ only in their wording.
    const auto texts = [langId](const QList<Text>& list) {
        QList<QString> out;
        for (const Text& t : list)
            out << t.in(langId);
        return out;
    };
    const auto t = [](const char16_t* zh, const char16_t* en) {
        return Text{QString::fromUtf16(zh), QString::fromUtf16(en)};
    };
    // Blanks, inner spaces and apostrophes stay in both languages: real data has them.
    const QList<QString> sexes = texts({t(u"男", u"Male"), t(u"女", u"Female")});
    const QList<QString> hospitals = texts({t(u"协和医院", u"Union Hospital"), t(u"华西医院", u"West China Hospital"),
                                            t(u"瑞金医院", u"Ruijin Hospital"), t(u"中山医院", u"Zhongshan Hospital"),
                                            t(u"St. Mary's 医院", u"St. Mary's Hospital")});
    const QList<QString> departments =
        texts({t(u"内科", u"Internal medicine"), t(u"外科", u"Surgery"), t(u"儿科", u"Paediatrics"),
               t(u"妇产科", u"Obstetrics"), t(u"肿瘤科", u"Oncology")});
    const QList<QString> diseases =
        texts({t(u"高血压", u"Hypertension"), t(u"糖尿病", u"Diabetes"), t(u"肺癌", u"Lung cancer"),
               t(u"肝癌", u"Liver cancer"), t(u"健康对照", u"Healthy control"), t(u"冠心病", u"Heart disease")});
    const QList<QString> regions =
        texts({t(u"A区", u"Area A"), t(u"B区", u"Area B"), t(u"C区", u"Area C"), t(u"D区", u"Area D")});
    const QList<QString> operators = texts({t(u"张伟", u"Zhang Wei"), t(u"李娜", u"Li Na"), t(u"王芳", u"Wang Fang"),
                                            t(u"刘洋", u"Liu Yang"), t(u"陈静", u"Chen Jing")});
    const QList<QString> remarks = texts({t(u"溶血", u"Haemolysed"), t(u"脂血", u"Lipaemic"), t(u"A B", u"A B")});
    // UTC: the same seed gives the same texts in every time zone, and no zone is looked up per row.
    const QDateTime base(QDate(2020, 1, 1), QTime(8, 0), Qt::UTC);
    // Fixed width and largest unit first, so these texts sort in order of time. They carry no zone
    // suffix.
    const QString stamp = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

    // The stream of its own for the times into and out of storage, so that every other column stays as the seed gave
    // it before them.
    Random movements(seed ^ 0x5bd1e995u);
    // One list serves all rows: it is cleared and filled again each time, which spares an
    // allocation per row.
    QVariantList row;
    row.reserve(sampleColumns().size());
    for (qint64 i = 1; i <= rows; ++i) {
        row.clear();
        // Replaces a value by a blank in the given share of rows. The caller has drawn the value
        // already, so that draw is spent even when a blank takes its place.
        const auto blankOr = [&](const QString& value, int blankPercent) -> QVariant {
            if (!rnd.chance(blankPercent))
                return value;
            // Three kinds of blank, equally likely: NULL, empty text and a single space. At the 70
            // percent of chr_remark, each kind comes to about 23 percent of the rows.
            switch (rnd.below(3)) {
            case 0:
                return QVariant();
            case 1:
                return QString();
            default:
                return QStringLiteral(" ");
            }
        };
        // A whole number of hours from 0 to 52559 after the base, so from 2020-01-01 08:00 to
        // 2025-12-30 07:00.
        const QDateTime registered = base.addSecs(static_cast<qint64>(rnd.below(6 * 365 * 24)) * 3600);
        row << i;                                                           // num_id
        // Padded to eight digits: row 42 gives S00000042. From row 100000000 on, the code grows
        // longer instead of being cut.
        row << QStringLiteral("S%1").arg(i, 8, 10, QLatin1Char('0'));       // chr_code
        row << rnd.pick(states);                                            // num_state
        row << (rnd.chance(5) ? 1 : 0);                                     // num_deleted
        // About 3 percent get 0, a key that sample_type doesn't have, so a join finds no name for
        // them.
        row << (rnd.chance(3) ? 0 : 1 + rnd.below(8));                      // num_sampletype (0: no type)
        row << 1 + rnd.below(5);                                            // num_container
        row << 1 + rnd.below(6);                                            // num_project
        row << 1 + rnd.below(4);                                            // num_freezer
        // Ages from 18 to 90, and NULL in about 4 percent of the rows.
        row << (rnd.chance(4) ? QVariant() : QVariant(18 + rnd.below(73))); // num_age
        row << 100 * (1 + rnd.below(20));                                   // num_volume
        row << 1 + rnd.below(30);                                           // num_boxno
        row << blankOr(rnd.pick(sexes), 6);                                 // chr_sex
        row << rnd.pick(hospitals);                                         // chr_hospital
        row << rnd.pick(departments);                                       // chr_department
        row << blankOr(rnd.pick(diseases), 8);                              // chr_disease
        row << rnd.pick(regions);                                           // chr_region
        row << rnd.pick(operators);                                         // chr_operator
        // Drawn at random and not checked for repeats, so two samples can share a barcode.
        row << QStringLiteral("BC%1").arg(rnd.next() % 100000000u, 8, 10, QLatin1Char('0')); // chr_barcode
        row << blankOr(rnd.pick(remarks), 70);                                               // chr_remark
        row << registered.toString(stamp);                                                   // dat_registerdate
        // 1 to 30 days after registration, at the same time of day. dat_intime gets this value in
        // every state, unlike the two columns after it.
        const QDateTime storedAt = registered.addDays(1 + rnd.below(30));
        row << storedAt.toString(stamp); // dat_intime
        // Reads back the state appended above; index 2 holds only while num_state is the third
        // column.
        const int state = row.at(2).toInt();
        appendMovements(row, state, storedAt, movements, stamp);           // dat_firstintime, dat_lastouttime
        // The second chance counts only for the 70 percent left by the first: 30 percent get -196,
        // 56 percent -80 and 14 percent -20.
        row << (rnd.chance(30) ? -196.0 : rnd.chance(80) ? -80.0 : -20.0); // num_temperature
        // chr_querypos, such as F2-R5-B17. The chained calls are evaluated from left to right in
        // C++17, which fixes the order of the three draws; as arguments of one call their order
        // would be up to the compiler. The F number is drawn apart from num_freezer, so the two
        // need not agree.
        row << QStringLiteral("F%1-R%2-B%3").arg(1 + rnd.below(4)).arg(1 + rnd.below(6)).arg(1 + rnd.below(30));
        row << QStringLiteral("%1/%2").arg(1 + rnd.below(10)).arg(1 + rnd.below(81)); // chr_querycontainer
        row << i;                                                                     // num_no
        row << 1 + rnd.below(4);                                                      // num_node
        row << QStringLiteral("L%1").arg(i);                                          // chr_liscode
        // Empty text in every row, while chr_pic below is NULL in every row.
        row << QString();                                                             // chr_linkcode
        row << QVariant();                                                            // chr_pic
        row << 0;                                                                     // num_webstate
        row << 1 + rnd.below(5);                                                      // num_userid
        row << 1 + rnd.below(3);                                                      // num_groupid
        // The list is overwritten for the next row, so a sink that keeps the values has to copy
        // them, not hold the reference.
        sink(row);
    }
}

} // namespace zks::demo
