#include "selection/valuetext.h"

#include "platform/suitelibs.h"
#include "platform/zkserror.h"

namespace zks {
namespace {

/// The value as text; false (after logging under source) when it has no text form.
bool valueText(const SuiteLibs& libs, const QVariant& value, const QString& source, QString* text)
{
    if (value.isNull()) {
        text->clear();
        return true;
    }
    if (!value.canConvert<QString>()) {
        libs.log().write(1, source,
                         ZksError(ErrorNumber::TypeMismatch, QStringLiteral("Type mismatch")).numberAndDescription());
        text->clear();
        return false;
    }
    *text = value.toString();
    return true;
}

qint16 codePageCode(const CodePage& codePage, char32_t codePoint)
{
    const QByteArray bytes = codePage.encode(QString::fromUcs4(&codePoint, 1));
    if (bytes.size() == 1)
        return static_cast<qint16>(static_cast<unsigned char>(bytes.at(0)));
    if (bytes.size() == 2)
        return static_cast<qint16>((static_cast<unsigned char>(bytes.at(0)) << 8) |
                                   static_cast<unsigned char>(bytes.at(1)));
    return static_cast<qint16>('?'); // no single- or double-byte form in this code page
}

} // namespace

QString gTrimDataPro(const SuiteLibs& libs, const QVariant& value)
{
    QString text;
    if (!valueText(libs, value, QStringLiteral("zks_frmstat11004-gTrimDataPro()"), &text))
        return text;
    QString result;
    result.reserve(text.size());
    for (const QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        if (u != 0 && u != 9 && u != 10 && u != 13 && u != 32)
            result.append(c);
    }
    return result;
}

QString GetShowString(const SuiteLibs& libs, const QVariant& value)
{
    QString text;
    if (!valueText(libs, value, QStringLiteral("zks_frmstat11004-GetShowString()"), &text))
        return text;
    QString result;
    for (const char32_t codePoint : text.toUcs4())
        result += QString::number(codePageCode(libs.codePage(), codePoint)) + QLatin1Char('|');
    return result;
}

} // namespace zks
