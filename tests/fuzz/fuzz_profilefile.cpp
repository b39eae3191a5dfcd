// Settings files of any content: every lookup answers, and a write of one key reads back as
// written and leaves every other key as it was.
#include "fuzzinput.h"
#include "platform/profilefile.h"
#include "platform/suitelibs.h"

#include <cstdio>
#include <cstdlib>

using namespace zks;

namespace {

// The harness's one context, never destroyed, held here so that the leak check sees it reachable.
SuiteLibs* g_libs = nullptr;

// What a read gives for a written value: the value less the spaces at its ends.
QString readBack(const QString& written)
{
    qsizetype begin = 0;
    qsizetype end = written.size();
    while (begin < end && written.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && written.at(end - 1) == QLatin1Char(' '))
        --end;
    return written.mid(begin, end - begin);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A context of its own, in the suite's default code page, that never writes a file.
    g_libs = new SuiteLibs(QStringLiteral("/nonexistent"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const QString section = input.name();
    const QString key = input.name();
    const QString value = input.printable();
    const QString otherSection = input.name();
    const QString otherKey = input.name();
    const QByteArray content = input.rest();

    constexpr int Wide = 4096;
    const profile::Snapshot before = profile::Snapshot::fromBytes(*g_libs, content);
    const QString otherBefore = before.readString(otherSection, otherKey, QStringLiteral("<none>"), Wide);
    before.readInt(section, key, -1);

    const std::optional<QByteArray> written = profile::rewrite(*g_libs, content, section, {{key, value}});
    FUZZ_CHECK(written.has_value());
    const profile::Snapshot after = profile::Snapshot::fromBytes(*g_libs, *written);
    FUZZ_CHECK(after.readString(section, key, QStringLiteral("<none>"), Wide) == readBack(value));
    // Sections and keys match without regard to case; any other key keeps its value.
    if (section.compare(otherSection, Qt::CaseInsensitive) != 0 || key.compare(otherKey, Qt::CaseInsensitive) != 0)
        FUZZ_CHECK(after.readString(otherSection, otherKey, QStringLiteral("<none>"), Wide) == otherBefore);
    FUZZ_CHECK(written->startsWith("\xEF\xBB\xBF") == content.startsWith("\xEF\xBB\xBF"));
    return 0;
}
