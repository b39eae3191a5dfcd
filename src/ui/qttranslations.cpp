/*
 * Swaps the one Qt translator of the program. The old one goes first, so a failed load leaves Qt's
 * English texts.
 */
#include "ui/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace zks {

bool installQtTranslations(int langId)
{
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (langId != 0)
        return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    // Qt keeps only the pointer, so the static must hold the translator while it is installed.
    installed = std::move(translator);
    return true;
}

} // namespace zks
