// Command texts of any content: the parser answers or throws its own error, never worse; the
// report's own text for any host name parses into its two levels.
#include "fuzzinput.h"
#include "platform/zkserror.h"
#include "report/shapecommand.h"

#include <cstdio>
#include <cstdlib>

using namespace zks;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const QString host = input.printable();
    const QString text = QString::fromUtf8(input.rest());
    try {
        parseShapeCommand(text);
    } catch (const ZksError&) {
    }
    const ShapeCommand command = parseShapeCommand(buildStatisticsShapeText(host, BackslashInLiteral::Literal));
    FUZZ_CHECK(command.parentName == QStringLiteral("temp_11004"));
    FUZZ_CHECK(command.chapterName == QStringLiteral("temp_tjxxChild"));
    FUZZ_CHECK(command.parentColumn == QStringLiteral("chr_group") && command.childColumn == command.parentColumn);
    return 0;
}
