#pragma once

class QWidget;

namespace zks {

class SuiteLibs;

/// Gives the window and every named control below it the name and description that screen readers speak, from the
/// language texts "zks_11004.<window>.<control>.AccessibleName" and ".AccessibleDescription" (a member of a control
/// array adds its index: "<control>.<index>.AccessibleName"). A control whose key the language file lacks keeps what
/// it has: a caption names buttons, labels and frames by itself. Each window runs it after its texts are set, so the
/// names follow the interface language; a new control gets its name by a new pair of keys.
void relabelAccessibility(SuiteLibs& libs, QWidget* window);

} // namespace zks
