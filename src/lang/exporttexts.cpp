#include "lang/exporttexts.h"

#include "lang/langmessages.h"

namespace zks {

ExportTexts exportTexts(SuiteLibs& libs, const QString& firstLabel, const QString& secondLabel, const QString& title)
{
    ExportTexts texts;
    const auto text = [&libs](const char* key, const QString& fallback) {
        return GetLangMsg(libs, QStringLiteral("export.") + QLatin1String(key), fallback);
    };
    texts.firstLevel = firstLabel.isEmpty() ? text("FirstLevel", texts.firstLevel) : firstLabel;
    texts.secondLevel = secondLabel.isEmpty() ? text("SecondLevel", texts.secondLevel) : secondLabel;
    texts.count = text("Count", texts.count);
    texts.groupTotal = text("GroupTotal", texts.groupTotal);
    texts.shareOfGroup = text("ShareOfGroup", texts.shareOfGroup);
    texts.shareOfTotal = text("ShareOfTotal", texts.shareOfTotal);
    texts.total = text("Total", texts.total);
    texts.flatSheet = text("DataSheet", texts.flatSheet);
    texts.crossSheet = text("CrossSheet", texts.crossSheet);
    texts.title = title;
    return texts;
}

} // namespace zks
