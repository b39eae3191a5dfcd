// Language files of any content: the reader answers, and a key on the first line is found.
#include "fuzzinput.h"
#include "platform/codepage.h"
#include "platform/languagetexts.h"

#include <cstdio>
#include <cstdlib>

using namespace zks;

namespace {
const CodePage gbk; // the suite's default code page
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const QString key = QStringLiteral("probe.") + input.name();
    const QString text = input.printable();
    const QByteArray content = input.rest();

    const QHash<QString, QString> plain = parseLanguageTexts(gbk, content);
    for (auto it = plain.cbegin(); it != plain.cend(); ++it)
        FUZZ_CHECK(!it.key().isEmpty() && it.key() == it.key().toLower());

    const QHash<QString, QString> probed =
        parseLanguageTexts(gbk, gbk.encode(key + QLatin1Char('=') + text + QStringLiteral("\r\n")) + content);
    FUZZ_CHECK(probed.value(key.toLower()) == text);
    return 0;
}
