#pragma once

#include <QHash>
#include <QString>

namespace zks {
class SuiteLibs;
}

namespace zks::web {

/// The two languages a page can be in.
enum class WebLanguage { Chinese = 0, English = 1 };

/// The web view's texts ("zks_11004.web.<key>" in the suite's language files), in both languages, read once at
/// start so that every request can be answered in the language its browser asks for.
class WebTexts final
{
public:
    /// Reads language/0 and language/1 of the root in the suite's code page.
    explicit WebTexts(const SuiteLibs& libs);
    /// Texts given directly (tests).
    WebTexts(QHash<QString, QString> chinese, QHash<QString, QString> english, WebLanguage rootLanguage);

    /// The text of a key in a language; the key itself when neither file has it.
    QString text(WebLanguage language, const QString& key) const;

    /// A text of the program's other windows ("zks_11004.<key>", e.g. "samplelist.PageOf") in a language; the
    /// fallback when that language's file lacks it.
    QString suiteText(WebLanguage language, const QString& key, const QString& fallback) const;

    /// The language of a request: the first of zh and en that Accept-Language names, else the root's.
    WebLanguage languageFor(const QString& acceptLanguage) const;
    WebLanguage rootLanguage() const { return m_rootLanguage; }

private:
    QHash<QString, QString> m_texts[2];
    WebLanguage m_rootLanguage = WebLanguage::Chinese;
};

} // namespace zks::web
