#pragma once

namespace zks {

/// Gives Qt's own texts (standard buttons, colour, file and print dialogs) the interface language:
/// Qt's Chinese translations for LangId 0, Qt's English texts for any other. A later call replaces
/// the earlier choice. Returns false when the Chinese translations are not installed (Qt then
/// shows its English texts).
bool installQtTranslations(int langId);

} // namespace zks
