#pragma once

#include <QString>

#include <optional>

class QObject;
class QWidget;

namespace zks {

class SuiteLibs;

/// The dynamic property that makes a control a member of a control array: its value is the
/// control's index (a non-negative integer). Several controls may share one object name.
inline constexpr char ControlIndexProperty[] = "zksIndex";

/// A report whose section controls the language collect mode writes out. A report object found
/// among a window's controls (its name begins with "rpt") implements this.
class CollectableReport
{
public:
    virtual ~CollectableReport() = default;
    virtual int sectionCount() const = 0;
    /// Controls of section i, 1-based.
    virtual int controlCount(int section) const = 0;
    /// Caption of control j of section i (both 1-based); nullopt for a control without a caption.
    virtual std::optional<QString> caption(int section, int control) const = 0;
};

/// Makes a control a member of a control array with the given index.
void SetCtlIndex(QObject* control, int index);
/// The control's index in its control array in decimal, or "" when it is not a member (or on any failure).
QString GetCtlIndex(const QObject* control);

/// Relabels a window (langType other than -1) from the language file open in the context, or appends its texts
/// with their keys to <rootPath>/language/zkslang.txt (langType -1). The window's objectName is
/// its name in the keys; its controls are the named widgets, actions and reports below it, in
/// creation order. Failures are logged and skipped; it never stops early.
void FlushFormByLang(SuiteLibs& libs, QWidget* window, const QString& rootPath, qint32 langType);

/// Gives the window the suite icon <rootPath>\pic\zksamples.ico and then runs FlushFormByLang.
/// A failure (a missing or unreadable icon included) is logged and ends it: the window keeps its texts.
void FlushWindow(SuiteLibs& libs, QWidget* window, const QString& rootPath, qint32 langType);

} // namespace zks
