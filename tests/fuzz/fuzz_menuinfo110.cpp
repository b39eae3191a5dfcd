// Menu files of any content: reading, writing back what was read and reading again gives the
// same entries, so that a program that rewrites the menu changes none of them. Bytes that are no
// text in the code page read as U+FFFD and are written back as "?": such entries are not compared.
#include "menu/menuinfo110.h"
#include "platform/suitelibs.h"
#include "services/env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

#include "fuzzinput.h"

using namespace zks;

namespace {

QTemporaryDir* g_root = nullptr;
// The harness's one context and environment, never destroyed (the fuzzer exits without unwinding), but
// held here so that the leak check sees them reachable.
SuiteLibs* g_libs = nullptr;
Env* g_env = nullptr;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    g_root = new QTemporaryDir;
    const QString root = g_root->path();
    QDir().mkpath(root + QStringLiteral("/etc"));
    QDir().mkpath(root + QStringLiteral("/data"));
    QDir().mkpath(root + QStringLiteral("/log"));
    writeFile(root + QStringLiteral("/etc/zksamples.ini"), "[SYSTEM]\r\nCodePage=GBK\r\n");
    sqlite3* db = nullptr;
    sqlite3_open((root + QStringLiteral("/data/zksamples.db")).toUtf8().constData(), &db);
    sqlite3_exec(db, "create table t (x integer)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    g_libs = new SuiteLibs(root);
    g_env = new Env(*g_libs);
    if (g_env->Init() < 0) {
        std::fprintf(stderr, "%s\n", qPrintable(g_env->lastError()));
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = menuInfo110Path(*g_libs);
    QFile::remove(path);
    if (!writeFile(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        std::abort();
    MenuInfo110 first;
    Get110MenuInfo(*g_libs, first);
    Set110MenuInfo(*g_libs, first);
    MenuInfo110 second;
    Get110MenuInfo(*g_libs, second);
    FUZZ_CHECK(first.Num == second.Num);
    const QChar undecodable(0xFFFD);
    for (qint32 n = 1; n <= first.Num; ++n) {
        const MenuEntry110& e = first.entry(n);
        if (e.Exe.contains(undecodable) || e.Parameter.contains(undecodable) || e.MenuName.contains(undecodable))
            continue;
        if (!(e == second.entry(n)))
            std::fprintf(stderr, "entry %d: [%s|%s|%s] became [%s|%s|%s]\n", n, qPrintable(e.Exe),
                         qPrintable(e.Parameter), qPrintable(e.MenuName), qPrintable(second.entry(n).Exe),
                         qPrintable(second.entry(n).Parameter), qPrintable(second.entry(n).MenuName));
        FUZZ_CHECK(e == second.entry(n));
    }
    return 0;
}
