// The language texts that ship with the program: every key the program looks up, in both
// languages, each text short enough for the suite's 128-byte buffers.
#include "demoroot.h"
#include "platform/chartkinds.h"
#include "platform/codepage.h"
#include "platform/database.h"
#include "services/env.h"
#include "testroot.h"

#include <QRegularExpression>
#include <QtTest>

using namespace zks;

namespace {

// Spells out by hand the keys that both language files must hold, each a dotted prefix plus a
// name. Nothing here is read from the program's forms, so a control or message that gets a text of
// its own needs its name added here, or a missing translation goes unnoticed.
QStringList requiredKeys()
{
    QStringList keys;
    // The prefix ends in its dot, so names are simply appended: "Frame1" in the loop below becomes
    // "zks_11004.zks_frmstat11004.Frame1.Caption".
    const QString stat = QStringLiteral("zks_11004.zks_frmstat11004.");
    keys << stat + QStringLiteral("Caption");
    for (const char* control : {"Frame1",         "Frame2",
                                "Frame3",         "Frame4",
                                "Frame5",         "Label1",
                                "Label2",         "lblType",
                                "cmdSingle1",     "cmdAll1",
                                "cmdSingle2",     "cmdAll2",
                                "CmdConfirm",     "cmdPicture",
                                "cmdAdd",         "cmdDeleteFromMenu",
                                "CmdClose",       "Frame6",
                                "lblFilterField", "cmdAddFilter",
                                "cmdClearFilter", "cmdRemoveFilter",
                                "lblOrder",       "chkHideZero",
                                "lblMeasure",     "cmdDistinctColours",
                                "Frame7",         "lblView",
                                "cmdSaveView",    "cmdRenameView",
                                "cmdDeleteView",  "cmdStop"})
        keys << stat + QLatin1String(control) + QStringLiteral(".Caption");
    keys << stat + QStringLiteral("cmbOrder.1") << stat + QStringLiteral("cmbOrder.2");
    for (const char* item :
         {"FieldValue",       "ValueJoin",     "FieldJoin",      "RangeBoth", "RangeFrom",    "RangeUntil",
          "Heading",          "None",          "RemoveEntry",    "DateFrom",  "DateTo",       "ValueAccessible",
          "BadDate",          "RangeReversed", "LastView",       "ViewName",  "ViewNotSaved", "ChooseView",
          "ViewFieldMissing", "ViewRefused",   "ViewsUnreadable"})
        keys << QStringLiteral("zks_11004.filter.") + QLatin1String(item);
    // One entry of the kind picker per chart kind.
    for (int n = 1; n <= int(chartKinds.size()); ++n)
        keys << stat + QStringLiteral("cmbPictype.") + QString::number(n);
    // These names are appended as they stand, without ".Caption"; the two that need it, cmdCompare
    // and cmdTrend, carry it themselves. "lblType" therefore stands for a second key beside the
    // "lblType.Caption" of the control list, and both must be there.
    for (const char* item : {"lblType",
                             "color",
                             "GetGroupError",
                             "GetGroupSampleError",
                             "WriteDBError",
                             "ReadOnlyDatabase",
                             "NoData",
                             "MustSelectOneGroup",
                             "PlsSelectAGroup",
                             "PlsSelectAGroup2",
                             "ColorUsed",
                             "FieldNotFound",
                             "FieldTypeUnsupported",
                             "FieldLoadFailed",
                             "SecondNotLoaded",
                             "RunStopped",
                             "AskCountMethod",
                             "NullDeletedLeftOut",
                             "UnreadableDatesLeftOut",
                             "Unreadable",
                             "GrainYear",
                             "GrainQuarter",
                             "GrainMonth",
                             "GrainWeek",
                             "GrainDay",
                             "GrainBand",
                             "GrainedField",
                             "MeasureStock",
                             "MeasureRegistered",
                             "Cumulative",
                             "CountThen",
                             "Change",
                             "ComparedWith",
                             "NoSnapshot",
                             "NoSnapshotBefore",
                             "SnapshotDay",
                             "TrendTitle",
                             "CompareAsk",
                             "CompareNone",
                             "NeedRun",
                             "cmdCompare.Caption",
                             "cmdTrend.Caption",
                             "CumulativeLine",
                             "SampleVSTitle",
                             "report",
                             "StatDate",
                             "SubTotal",
                             "StoreNum",
                             "Storeparcent",
                             "Gong",
                             "Page",
                             "Di",
                             "Total",
                             "AddedToMenu",
                             "RemovedFromMenu"})
        keys << stat + QLatin1String(item);
    const QString pic = QStringLiteral("zks_11004.zk_statpic.");
    keys << pic + QStringLiteral("Caption");
    for (const char* control :
         {"cmdPrint",    "cmdClose", "lblTitle",   "lblJYRQ",    "lblDate",        "mnuFile",      "mnuCopyPic",
          "mnuCopyData", "mnuPrint", "mnuClose",   "mnuPic",     "mnu2dtxt",       "mnu3dtxt",     "mnu2dzxt",
          "mnu3dzxt",    "mnu2dbt",  "mnu2dmjt",   "mnu3dmjt",   "mnu2dljt",       "mnu3dljt",     "mnu2dzht",
          "mnu3dzht",    "mnu2dsdt", "axisCounts", "axisShares", "axisCumulative", "mnuCumulative"})
        keys << pic + QLatin1String(control) + QStringLiteral(".Caption");
    keys << QStringLiteral("zks_11004.G_FLAG_SELECT");
    for (const char* item :
         {"First", "Previous", "Page", "Next", "Last", "Zoom", "FitWidth", "FitPage", "Print", "ExportPdf", "Close"})
        keys << QStringLiteral("zks_11004.rptStorage.Preview.") + QLatin1String(item);
    keys << QStringLiteral("zks_11004.rptStorage.Continued");
    // Several of these names, such as "CountThen" and "Cumulative", also occur under the form's
    // prefix. They are separate keys with separate texts, so a change to one wording has to be
    // made in both places.
    for (const char* item : {"NullDeletedLeftOut", "UnreadableDatesLeftOut", "ChartMissing", "ServerFault",
                             "NoRoomForFiles", "DatabaseFailed", "CountThen", "Change", "Trend", "TrendOf", "Counting",
                             "MeasureStock", "MeasureRegistered", "Cumulative"})
        keys << QStringLiteral("zks_11004.web.") + QLatin1String(item);
    return keys;
}

/// The key=text lines of a shipped file; a malformed or repeated line fails the test.
QMap<QString, QString> parse(int langId)
{
    // Returned only when the whole file is well formed. On a bad line an empty map is returned
    // instead, which is why both tests check for emptiness before they look at any key.
    QMap<QString, QString> texts;
    const QString text = QString::fromUtf8(demo::shippedFile(QStringLiteral("language/%1/zks_11004.txt").arg(langId)));
    // Only CR LF ends a line here. A bare line feed stays inside its piece and is refused below,
    // and the empty piece after a final CR LF is skipped like any blank line.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        // The first equals sign divides key and text, so a text may hold more of them: "a.b=x=y"
        // gives the key "a.b" and the text "x=y". No sign gives -1 and a line that starts with one
        // gives 0, and both are refused.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || texts.contains(line.left(eq).toLower()) || line.contains(QLatin1Char('\n'))) {
            qWarning("language %d: bad or repeated line: %s", langId, qPrintable(line));
            return {};
        }
        // The map sorts by key, so the order of the lines in a file has no effect on the
        // comparison of the two languages.
        texts.insert(line.left(eq), line.mid(eq + 1));
    }
    return texts;
}

} // namespace

// Both tests go through parse(): one holds each file against the required keys and the limits on
// its texts, the other holds the two files against each other.
class TestLanguageFiles : public QObject
{
    Q_OBJECT

private slots:
    void everyKeyInEveryLanguage_data()
    {
        // The number is both the folder name under language/ and the switch for the check on
        // Chinese characters, which applies to 1 only.
        QTest::addColumn<int>("langId");
        QTest::newRow("Chinese") << 0;
        QTest::newRow("English") << 1;
    }

    void everyKeyInEveryLanguage()
    {
        QFETCH(int, langId);
        const QMap<QString, QString> texts = parse(langId);
        QVERIFY(!texts.isEmpty());

        // The fixed keys are joined by keys taken from the demo database, so a show name added to
        // the demo data asks for a translation without any change here.
        QStringList keys = requiredKeys();
        // One localised field name for every show name the demo suite stores.
        test::TestRoot root(test::optionsFor(DbDriver::Sqlite, nullptr, 10));
        QCOMPARE(root.initEnv(), 0);
        Recordset rs;
        rs.open(QStringLiteral("select chr_value from user_define where chr_keyname = '_SHOWNAME_'"),
                root.env().Conn());
        for (; !rs.eof(); rs.moveNext())
            keys << QStringLiteral("zks_11004.samples_info.attr.") + rs.field(QStringLiteral("chr_value")).toString();
        rs.close();

        // as_const keeps the loop from detaching the list. The lookup is exact, letter case
        // included, so a key in the file must be spelt as it is in the list.
        for (const QString& key : std::as_const(keys))
            QVERIFY2(texts.contains(key), qPrintable(QStringLiteral("missing: ") + key));

        // Set before the loop because the byte counts below depend on it: in GBK a Chinese
        // character takes two bytes and an ASCII character one.
        QVERIFY(root.libs().codePage().setName(QStringLiteral("GBK")));
        const QRegularExpression chinese(QStringLiteral("\\p{Han}"));
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            const QByteArray bytes = root.libs().codePage().encode(it.value());
            // 127 bytes leave one for the terminating zero in a 128-byte buffer. A text of 63
            // Chinese characters takes 126 bytes and passes, one of 64 takes 128 and fails.
            QVERIFY2(bytes.size() <= 127, qPrintable(it.key()));
            QCOMPARE(root.libs().codePage().decode(bytes), it.value()); // nothing lost in the code page
            QVERIFY2(it.value().trimmed() == it.value(), qPrintable(it.key()));
            // The English file may hold Chinese characters in this one text only; anywhere else
            // they would mean a line left untranslated.
            if (langId == 1 && it.key() != u"zks_11004.G_FLAG_SELECT")
                QVERIFY2(!it.value().contains(chinese), qPrintable(it.key()));
        }
    }

    // A key in one language only would leave the other language's control with its designed text or no name.
    void bothLanguagesHoldTheSameKeys()
    {
        const QStringList chinese = parse(0).keys();
        const QStringList english = parse(1).keys();
        // Without this check two unreadable files would give two empty lists, which are equal, and
        // the test would pass.
        QVERIFY(!chinese.isEmpty());
        QCOMPARE(english, chinese);
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestLanguageFiles)
#include "tst_languagefiles.moc"
