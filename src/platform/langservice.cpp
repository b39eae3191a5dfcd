// Stand-in for the suite's language service.
#include "platform/codepage.h"
#include "platform/languagetexts.h"
#include "platform/libstate.h"
#include "platform/profilefile.h"
#include "platform/regularfile.h"
#include "platform/settingkeys.h"
#include "platform/suitelibs.h"

// Reads the language number from the suite's settings file before the language lock is taken, then
// hands over to zks_lang_open_langid, whose result it returns.
qint32 zks_lang_open_proa(zks::SuiteLibs& libs, const char* project, char* message, qint32 size)
{
    using namespace zks;
    const qint32 langId =
        settings::read(libs, settings::LangId, libs.localPath(QString::fromLatin1(settings::SuiteFile)));
    return zks_lang_open_langid(libs, project, langId, message, size);
}

qint32 zks_lang_open_langid(zks::SuiteLibs& libs, const char* project, qint32 langId, char* message, qint32 size)
{
    using namespace zks;
    LanguageState& s = libs.state().language;
    const CodePage& codePage = libs.codePage();
    QMutexLocker lock(&s.mutex);
    // Closing and emptying first means that a failed open leaves no old texts behind, while langId
    // already holds the number asked for.
    s.open = false;
    s.texts.clear();
    s.langId = langId;
    const QString projectName = codePage.fromBuffer(project, 128);
    const QString path = libs.localPath(QStringLiteral("language/%1/%2.txt").arg(s.langId).arg(projectName));
    // The name must stay one path component: with langId 1, "../2/main" would otherwise read
    // language/2/main.txt.
    if (projectName.isEmpty() || projectName.contains(QLatin1Char('/'))) {
        codePage.copyToBuffer(QStringLiteral("Language file not found: ") + path, message, size);
        return -1;
    }
    const RegularFile file = RegularFile::read(path);
    if (!file.isRead()) {
        // Only a refusal reaches the log; a missing file shows just in the message and the -1.
        if (file.status == RegularFile::Status::Refused)
            libs.log().write(1, QStringLiteral("zks_lang-open"), file.reason);
        codePage.copyToBuffer(file.status == RegularFile::Status::Refused
                                  ? QStringLiteral("Language file refused: ") + path
                                  : QStringLiteral("Language file not found: ") + path,
                              message, size);
        return -1;
    }
    s.texts = parseLanguageTexts(codePage, file.bytes);
    s.open = true;
    codePage.copyToBuffer(QString(), message, size);
    return 0;
}

// Answers 0 before the first open, and the last number asked for after a failed open or a close.
qint32 zks_lang_getlangid(zks::SuiteLibs& libs)
{
    zks::LanguageState& s = libs.state().language;
    QMutexLocker lock(&s.mutex);
    return s.langId;
}

// Empties text2 even when the call fails, but writes text only when the key is found. The request
// is lowercased to match the stored keys but not trimmed, so " title" finds nothing.
qint32 zks_lang_getmsgA(zks::SuiteLibs& libs, const char* request, char* text, qint32 size, char* text2, qint32 size2)
{
    zks::LanguageState& s = libs.state().language;
    const zks::CodePage& codePage = libs.codePage();
    QMutexLocker lock(&s.mutex);
    codePage.copyToBuffer(QString(), text2, size2);
    if (!s.open)
        return -1;
    // The request is 127 characters and a NUL: in a double-byte code page that can be more than 128 bytes.
    const auto it = s.texts.constFind(codePage.decode(QByteArray(request ? request : "")).toLower());
    if (it == s.texts.cend())
        return -1;
    codePage.copyToBuffer(*it, text, size);
    return 0;
}

// Drops the texts but keeps langId; a second close in a row returns -1.
qint32 zks_lang_close(zks::SuiteLibs& libs)
{
    zks::LanguageState& s = libs.state().language;
    QMutexLocker lock(&s.mutex);
    const bool wasOpen = s.open;
    s.open = false;
    s.texts.clear();
    return wasOpen ? 0 : -1;
}
