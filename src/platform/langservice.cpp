// Stand-in for the suite's language service.
#include "platform/codepage.h"
#include "platform/languagetexts.h"
#include "platform/processlog.h"
#include "platform/profilefile.h"
#include "platform/regularfile.h"
#include "platform/suitelibs.h"
#include "platform/suiteroot.h"

#include <QHash>
#include <QMutex>

namespace {

struct LanguageState
{
    QMutex mutex;
    bool open = false;
    qint32 langId = 0;
    QHash<QString, QString> texts; // keys folded to lower case
};

LanguageState& state()
{
    static LanguageState s;
    return s;
}

} // namespace

qint32 zks_lang_open_proa(const char* project, char* message, qint32 size)
{
    using namespace zks;
    const qint32 langId = profile::readInt(QStringLiteral("SYSTEM"), QStringLiteral("LangId"), 0,
                                           suite::localPath(suite::rootPath(), QStringLiteral("\\etc\\zksamples.ini")));
    return zks_lang_open_langid(project, langId, message, size);
}

qint32 zks_lang_open_langid(const char* project, qint32 langId, char* message, qint32 size)
{
    using namespace zks;
    LanguageState& s = state();
    QMutexLocker lock(&s.mutex);
    s.open = false;
    s.texts.clear();
    const QString root = suite::rootPath();
    s.langId = langId;
    const QString projectName = codepage::fromBuffer(project, 128);
    const QString path = suite::localPath(root, QStringLiteral("language/%1/%2.txt").arg(s.langId).arg(projectName));
    if (projectName.isEmpty() || projectName.contains(QLatin1Char('/'))) {
        codepage::copyToBuffer(QStringLiteral("Language file not found: ") + path, message, size);
        return -1;
    }
    const RegularFile file = RegularFile::read(path);
    if (!file.isRead()) {
        if (file.status == RegularFile::Status::Refused)
            processLog().write(1, QStringLiteral("zks_lang-open"), file.reason);
        codepage::copyToBuffer(file.status == RegularFile::Status::Refused
                                   ? QStringLiteral("Language file refused: ") + path
                                   : QStringLiteral("Language file not found: ") + path,
                               message, size);
        return -1;
    }
    s.texts = parseLanguageTexts(file.bytes);
    s.open = true;
    codepage::copyToBuffer(QString(), message, size);
    return 0;
}

qint32 zks_lang_getlangid()
{
    LanguageState& s = state();
    QMutexLocker lock(&s.mutex);
    return s.langId;
}

qint32 zks_lang_getmsgA(const char* request, char* text, qint32 size, char* text2, qint32 size2)
{
    using namespace zks;
    LanguageState& s = state();
    QMutexLocker lock(&s.mutex);
    codepage::copyToBuffer(QString(), text2, size2);
    if (!s.open)
        return -1;
    // The request is 127 characters and a NUL: in a double-byte code page that can be more than 128 bytes.
    const auto it = s.texts.constFind(codepage::decode(QByteArray(request ? request : "")).toLower());
    if (it == s.texts.cend())
        return -1;
    codepage::copyToBuffer(*it, text, size);
    return 0;
}

qint32 zks_lang_close()
{
    LanguageState& s = state();
    QMutexLocker lock(&s.mutex);
    const bool wasOpen = s.open;
    s.open = false;
    s.texts.clear();
    return wasOpen ? 0 : -1;
}
