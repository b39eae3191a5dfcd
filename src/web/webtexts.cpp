/*
 * Looks up the web pages' texts in two tables, one per language, and picks the language that suits
 * a request. The constructor fills both tables and the root's language, and the lookups after it
 * only read them. languageFor turns a browser's header into a language, which a caller then hands
 * to text or suiteText.
 */
#include "web/webtexts.h"

#include "platform/languagetexts.h"
#include "platform/profilefile.h"
#include "platform/regularfile.h"
#include "platform/suitelibs.h"

#include <QStringList>

namespace zks::web {

namespace {

const QString Prefix = QStringLiteral("zks_11004.web.");

QHash<QString, QString> readLanguage(const SuiteLibs& libs, int langId)
{
    const RegularFile file =
        RegularFile::read(libs.localPath(QStringLiteral("\\language\\%1\\zks_11004.txt").arg(langId)));
    // A language file that cannot be read gives an empty table, so lookups fall through to the
    // other language, the key or the caller's fallback.
    return file.isRead() ? parseLanguageTexts(libs.codePage(), file.bytes) : QHash<QString, QString>();
}

} // namespace

WebTexts::WebTexts(const SuiteLibs& libs)
{
    m_texts[0] = readLanguage(libs, 0);
    m_texts[1] = readLanguage(libs, 1);
    const qint32 langId = profile::readInt(libs, QStringLiteral("SYSTEM"), QStringLiteral("LangId"), 0,
                                           libs.localPath(QStringLiteral("\\etc\\zksamples.ini")));
    m_rootLanguage = langId == 1 ? WebLanguage::English : WebLanguage::Chinese;
}

// Both tables need whole keys in lower case, such as "zks_11004.web.title", since the lookups fold
// what they search for but not what is stored.
WebTexts::WebTexts(QHash<QString, QString> chinese, QHash<QString, QString> english, WebLanguage rootLanguage)
    : m_rootLanguage(rootLanguage)
{
    m_texts[0] = std::move(chinese);
    m_texts[1] = std::move(english);
}

QString WebTexts::text(WebLanguage language, const QString& key) const
{
    const QString folded = (Prefix + key).toLower();
    const QString own = m_texts[int(language)].value(folded);
    if (!own.isEmpty())
        return own;
    // The languages are numbered 0 and 1, so 1 minus one gives the other. An empty text counts as
    // lacking.
    const QString other = m_texts[1 - int(language)].value(folded);
    return other.isEmpty() ? key : other;
}

QString WebTexts::suiteText(WebLanguage language, const QString& key, const QString& fallback) const
{
    const QString own = m_texts[int(language)].value((QStringLiteral("zks_11004.") + key).toLower());
    return own.isEmpty() ? fallback : own;
}

WebLanguage WebTexts::languageFor(const QString& acceptLanguage) const
{
    // "zh-CN,zh;q=0.9,en;q=0.8": the entries in order of their weights, the first we speak wins.
    struct Choice
    {
        double weight;
        WebLanguage language;
    };
    QList<Choice> choices;
    for (const QString& part : acceptLanguage.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList pieces = part.trimmed().split(QLatin1Char(';'));
        const QString tag = pieces.first().trimmed().toLower();
        double weight = 1.0;
        for (const QString& piece : pieces.mid(1))
            if (piece.trimmed().startsWith(QLatin1String("q=")))
                weight = piece.trimmed().mid(2).toDouble();
        if (tag == QLatin1String("zh") || tag.startsWith(QLatin1String("zh-")))
            choices << Choice{weight, WebLanguage::Chinese};
        else if (tag == QLatin1String("en") || tag.startsWith(QLatin1String("en-")))
            choices << Choice{weight, WebLanguage::English};
    }
    // The sort must be stable: "en,zh" gives both weight 1, and English wins by standing first.
    std::stable_sort(choices.begin(), choices.end(),
                     [](const Choice& a, const Choice& b) { return a.weight > b.weight; });
    // With the highest weight in front, a first weight of 0 means that no language we speak is
    // wanted.
    if (choices.isEmpty() || choices.first().weight <= 0)
        return m_rootLanguage;
    return choices.first().language;
}

} // namespace zks::web
