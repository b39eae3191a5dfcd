#include "lang/exporttexts.h"

#include "lang/langmessages.h"

namespace zks {

QString exportText(SuiteLibs& libs, const char* key, const QString& fallback)
{
    return GetLangMsg(libs, QStringLiteral("export.") + QLatin1String(key), fallback);
}

ExportTexts exportTexts(SuiteLibs& libs, const QString& firstLabel, const QString& secondLabel, const QString& title)
{
    ExportTexts texts;
    texts.firstLevel = firstLabel.isEmpty() ? exportText(libs, "FirstLevel", texts.firstLevel) : firstLabel;
    texts.secondLevel = secondLabel.isEmpty() ? exportText(libs, "SecondLevel", texts.secondLevel) : secondLabel;
    texts.count = exportText(libs, "Count", texts.count);
    texts.groupTotal = exportText(libs, "GroupTotal", texts.groupTotal);
    texts.shareOfGroup = exportText(libs, "ShareOfGroup", texts.shareOfGroup);
    texts.shareOfTotal = exportText(libs, "ShareOfTotal", texts.shareOfTotal);
    texts.total = exportText(libs, "Total", texts.total);
    texts.flatSheet = exportText(libs, "DataSheet", texts.flatSheet);
    texts.crossSheet = exportText(libs, "CrossSheet", texts.crossSheet);
    texts.title = title;
    return texts;
}

QString statisticsTitle(const QString& firstLabel, const QString& secondLabel, qint32 langId, const QString& reportText)
{
    return firstLabel + QStringLiteral("-") + secondLabel + (langId == 1 ? QStringLiteral(" ") : QString()) +
           reportText;
}

QString exportBaseName(const QString& title, const QDate& date)
{
    QString name = title.trimmed() + QStringLiteral("-") + date.toString(QStringLiteral("yyyy-MM-dd"));
    for (QChar& c : name)
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'_';
    return name;
}

} // namespace zks
