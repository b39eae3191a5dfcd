/*
 * Reads or replaces the visible texts of a window's controls, with each text found under a key
 * built from object names. One walk gathers the controls, elementsOf() turns each into keyed read
 * and write closures, and then either collect() appends "key=text" lines to a file or relabel()
 * looks each key up and writes the answer back. FlushFormByLang() chooses between the two by
 * langType, and FlushWindow() sets the icon before calling it. Readers and writers throw when a
 * widget does not fit its name, and guarded() turns that into a log line for that step. The
 * closures hold raw pointers, so the widgets must outlive the pass.
 */
#include "ui/relabel.h"

#include "lang/langmessages.h"
#include "platform/ownedfile.h"
#include "platform/suitelibs.h"
#include "platform/suiteroot.h"
#include "platform/zkserror.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QWidget>

#include <exception>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace zks {
namespace {

constexpr qint32 NotSupported = 438;   // the object has no such property
constexpr qint32 InvalidPicture = 481; // the file is not a picture
constexpr qint32 ObjectNotSet = 91;    // no window given

QString flushSource()
{
    return QStringLiteral("zkslang-FlushFormByLang");
}

enum class ControlClass { Report, HierarchicalGrid, TabStrip, Captioned, Grid, Toolbar, StatusBar, Other };

// The name alone decides, whatever the widget's type, and the first match wins, so the order of
// the tests is part of the rule: "mshGrid1" is a HierarchicalGrid because its prefix is tested
// before "grid" is searched for.
ControlClass classify(const QString& name, bool collecting)
{
    const QString n = name.toLower();
    if (n.startsWith(u"rpt"))
        return ControlClass::Report;
    if (n.startsWith(u"msh"))
        return ControlClass::HierarchicalGrid;
    if (n.startsWith(u"tab"))
        return ControlClass::TabStrip;
    // These parts match anywhere in the name and come before the grid, toolbar and status bar
    // tests, so "frmToolbar" is Captioned and not a Toolbar.
    for (const char16_t* part : {u"lbl", u"label", u"cmd", u"opt", u"frm", u"frame", u"chk"})
        if (n.contains(QStringView(part)))
            return ControlClass::Captioned;
    if (n.startsWith(u"mnu"))
        return ControlClass::Captioned;
    // The second name is compared in its exact case and only when relabelling. When collecting,
    // the same control falls through to Other, so its columns are not written and its children are
    // walked like those of a plain container.
    if (n.contains(u"grid") || (!collecting && name == u"Dag_itemtz"))
        return ControlClass::Grid;
    if (n.contains(u"toolbar"))
        return ControlClass::Toolbar;
    if (n.contains(u"stbar"))
        return ControlClass::StatusBar;
    return ControlClass::Other;
}

// Never returns, which is what lets captionOf() end on this call without a return value. The
// control must not be null, since its name goes into the message.
[[noreturn]] void unsupported(const QObject* control, const QString& property)
{
    throw ZksError(
        NotSupported,
        QStringLiteral("Object doesn't support this property or method: %1.%2").arg(control->objectName(), property));
}

// CollectableReport does not derive from QObject, so qobject_cast cannot reach it; dynamic_cast
// crosses to it when the object's class inherits both.
const CollectableReport* asReport(const QObject* object)
{
    return dynamic_cast<const CollectableReport*>(object);
}

// A control needs a name because its key is built from it. Plain QObjects such as layouts or
// timers are left out even when they are named.
bool isControl(const QObject* object)
{
    const QString name = object->objectName();
    if (name.isEmpty() || name.startsWith(u"qt_")) // Qt's own parts of a widget
        return false;
    return object->isWidgetType() || qobject_cast<const QAction*>(object) || asReport(object);
}

// The controls of a window in its own order: creation order, containers before their contents.
// Another window below this one (a dialog) is not part of it; menus are. Toolbars, status bars
// and grids hold elements, not controls.
void collectControls(const QObject* parent, bool collecting, QList<QObject*>& out)
{
    for (QObject* child : parent->children()) {
        // An object that is no control is still walked below, so named controls inside an unnamed
        // container are found.
        const bool control = isControl(child);
        if (control)
            out.append(child);
        // A QMenu is a popup and therefore counts as a window too; without the exception its child
        // actions and submenus would never be reached.
        if (child->isWidgetType() && static_cast<QWidget*>(child)->isWindow() && !qobject_cast<QMenu*>(child))
            continue;
        if (qobject_cast<QTabBar*>(child)) // its scroll buttons are parts of it, not controls
            continue;
        // Going into these would list a toolbar's child actions a second time, as controls of
        // their own beside the elements that toolbarElements() makes of them.
        if (control) {
            const ControlClass c = classify(child->objectName(), collecting);
            if (c == ControlClass::Toolbar || c == ControlClass::StatusBar || c == ControlClass::Grid ||
                c == ControlClass::HierarchicalGrid)
                continue;
        }
        collectControls(child, collecting, out);
    }
}

// A Captioned name does not promise a widget with a caption: a plain QFrame named "frame1" matches
// none of these casts and ends in unsupported().
QString captionOf(QObject* control)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    if (auto* frame = qobject_cast<QGroupBox*>(control))
        return frame->title();
    if (auto* menu = qobject_cast<QMenu*>(control))
        return menu->title();
    if (auto* action = qobject_cast<QAction*>(control))
        return action->text();
    unsupported(control, QStringLiteral("Caption"));
}

// Has to accept the same types as captionOf(), because relabel() reads a text through one and
// writes it through the other.
void setCaption(QObject* control, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->setText(text);
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->setText(text);
    if (auto* frame = qobject_cast<QGroupBox*>(control))
        return frame->setTitle(text);
    if (auto* menu = qobject_cast<QMenu*>(control))
        return menu->setTitle(text);
    if (auto* action = qobject_cast<QAction*>(control))
        return action->setText(text);
    unsupported(control, QStringLiteral("Caption"));
}

/// One text of a control: the key it is looked up under, how to read it and how to replace it.
struct Element
{
    QString key;
    // Runs when called, not when the list is built, so it sees the control's current text, and a
    // failure in it costs one element and not the whole list.
    std::function<QString()> text;
    std::function<void(const QString&)> setText; ///< empty: written when collecting, never relabelled
};

// Keys count tabs from 1 while Qt counts from 0: the first tab of "tabMain" has a key ending in
// ".tabMain.1" and is read with tabText(0). The closures keep the position, so tabs must not move
// while the list is in use.
QList<Element> tabElements(QObject* control, const QString& base)
{
    QList<Element> out;
    // A QTabWidget is not itself a QTabBar, so this cast gives null for it and the bar it contains
    // is taken instead.
    QTabBar* bar = qobject_cast<QTabBar*>(control);
    if (auto* tabs = qobject_cast<QTabWidget*>(control))
        bar = tabs->tabBar();
    if (!bar)
        unsupported(control, QStringLiteral("Tabs"));
    for (int i = 1; i <= bar->count(); ++i)
        out.append({base + QLatin1Char('.') + QString::number(i), [bar, i] { return bar->tabText(i - 1); },
                    [bar, i](const QString& t) { bar->setTabText(i - 1, t); }});
    return out;
}

// The texts are the model's horizontal headers. Column keys count from 0, unlike tab keys, so the
// first column of "gridA" ends in ".gridA.0.Caption".
QList<Element> gridElements(QObject* control, const QString& base)
{
    auto* view = qobject_cast<QAbstractItemView*>(control);
    QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model)
        unsupported(control, QStringLiteral("Cols"));
    QList<Element> out;
    for (int i = 0; i < model->columnCount(); ++i)
        out.append({base + QLatin1Char('.') + QString::number(i) + QStringLiteral(".Caption"),
                    [model, i] { return model->headerData(i, Qt::Horizontal).toString(); },
                    [model, i, control](const QString& t) {
                        // A model that does not take header texts answers false rather than
                        // throwing; raising the error here gets the refusal into the log.
                        if (!model->setHeaderData(i, Qt::Horizontal, t))
                            unsupported(control, QStringLiteral("TextMatrix"));
                    }});
    return out;
}

// Buttons are keyed by their object names and not by position, so moving a button within the
// toolbar leaves its keys valid.
QList<Element> toolbarElements(QObject* control, const QString& base)
{
    auto* toolbar = qobject_cast<QToolBar*>(control);
    if (!toolbar)
        unsupported(control, QStringLiteral("Buttons"));
    QList<Element> out;
    for (QAction* button : toolbar->actions()) {
        if (button->isSeparator())
            continue;
        const QString key = base + QLatin1Char('.') + button->objectName();
        out.append({key + QStringLiteral(".Caption"), [button] { return button->text(); },
                    [button](const QString& t) { button->setText(t); }});
        // QAction derives its tooltip from its text while none is set. As the caption element
        // comes first, relabelling such a button reads a tooltip here that already follows the new
        // caption.
        out.append({key + QStringLiteral(".ToolTipText"), [button] { return button->toolTip(); },
                    [button](const QString& t) { button->setToolTip(t); }});
    }
    return out;
}

QList<Element> statusBarElements(QObject* control, const QString& base)
{
    auto* bar = qobject_cast<QStatusBar*>(control);
    if (!bar)
        unsupported(control, QStringLiteral("Panels"));
    QList<Element> out;
    // Direct children only: a label nested inside another widget of the bar is not a panel and
    // gets no key.
    for (QLabel* panel : bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        out.append({base + QLatin1Char('.') + panel->objectName() + QStringLiteral(".Text"),
                    [panel] { return panel->text(); }, [panel](const QString& t) { panel->setText(t); }});
    return out;
}

// Section and control numbers both count from 1: control 3 of section 2 in "rptStock" ends in
// ".rptStock.2.3". The setter stays empty because CollectableReport only offers reading.
QList<Element> reportElements(QObject* control, const QString& base)
{
    const CollectableReport* report = asReport(control);
    if (!report)
        unsupported(control, QStringLiteral("Sections"));
    QList<Element> out;
    for (int i = 1; i <= report->sectionCount(); ++i)
        for (int j = 1; j <= report->controlCount(i); ++j)
            out.append({base + QLatin1Char('.') + QString::number(i) + QLatin1Char('.') + QString::number(j),
                        [report, control, i, j] {
                            // Asked inside the closure, so a control without a caption loses just
                            // its own line and the rest of the report is still written.
                            const std::optional<QString> caption = report->caption(i, j);
                            if (!caption)
                                unsupported(control, QStringLiteral("Sections(%1).Controls(%2).Caption").arg(i).arg(j));
                            return *caption;
                        },
                        {}});
    return out;
}

/// The texts of one control, in the order they are looked up or written.
QList<Element> elementsOf(QObject* control, const QString& prefix, bool collecting)
{
    const QString base = prefix + QLatin1Char('.') + control->objectName();
    switch (classify(control->objectName(), collecting)) {
    case ControlClass::Report:
        // Relabelling passes over a report without an error, and without requiring it to implement
        // CollectableReport.
        return collecting ? reportElements(control, base) : QList<Element>();
    case ControlClass::TabStrip:
        return tabElements(control, base);
    case ControlClass::Captioned: {
        // Members of a control array share one object name, and the index keeps their keys apart:
        // "lblSum" with index 2 ends in ".lblSum.2.Caption", and without an index in
        // ".lblSum.Caption".
        const QString index = GetCtlIndex(control);
        const QString key =
            base + (index.isEmpty() ? QString() : QLatin1Char('.') + index) + QStringLiteral(".Caption");
        return {
            {key, [control] { return captionOf(control); }, [control](const QString& t) { setCaption(control, t); }}};
    }
    case ControlClass::Grid:
        return gridElements(control, base);
    case ControlClass::Toolbar:
        return toolbarElements(control, base);
    case ControlClass::StatusBar:
        return statusBarElements(control, base);
    case ControlClass::HierarchicalGrid:
    case ControlClass::Other:
        break;
    }
    return {};
}

/// Runs one step; a failure is logged and the caller goes on with the next step.
template <typename Step> void guarded(const SuiteLibs& libs, Step step)
{
    try {
        step();
    } catch (const ZksError& e) {
        libs.log().write(1, flushSource(), e.description());
    } catch (const std::exception& e) {
        libs.log().write(1, flushSource(), QString::fromUtf8(e.what()));
    }
}

void collect(SuiteLibs& libs, QWidget* window, const QString& prefix, const QString& rootPath)
{
    // Declared outside the step so that the file outlives it. Any failure leaves open false, yet
    // the controls are still read, which logs their errors, before the function returns without
    // writing.
    QFile file;
    bool open = false;
    guarded(libs, [&] {
        // Without a root the relative path would land at the top of the file system.
        if (rootPath.isEmpty())
            throw ZksError(ErrorNumber::FileNotFound, QStringLiteral("no application root path"));
        const QString path = suite::localPath(rootPath, QStringLiteral("/language/zkslang.txt"));
        // The suite's own file: appended to only as a regular file, never through a link (ownedfile.h).
        const Result<int> opened = openOwnedFile(path, O_WRONLY | O_APPEND | O_CREAT);
        if (!opened)
            throw ZksError(ErrorNumber::FileAccess, opened.failure().text());
        // The descriptor decides which file is written; the name is set so that error texts can
        // show the path.
        file.setFileName(path);
        // AutoCloseHandle hands the descriptor to the QFile, but only if this open succeeds;
        // otherwise it still belongs to this function and is closed below.
        open = file.open(*opened, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle);
        if (!open) {
            ::close(*opened);
            throw ZksError(ErrorNumber::FileAccess, path + QStringLiteral(": ") + file.errorString());
        }
    });
    QByteArray lines;
    // Lines gather in memory in the suite's code page and go out in a single write. The file is
    // not opened in text mode, so the line ending is spelled out.
    auto write = [&libs, &lines](const QString& key, const QString& text) {
        lines += libs.codePage().encode(key + QLatin1Char('=') + text + QStringLiteral("\r\n"));
    };
    write(prefix + QStringLiteral(".Caption"), window->windowTitle());
    QList<QObject*> controls;
    collectControls(window, true, controls);
    for (QObject* control : std::as_const(controls)) {
        QList<Element> elements;
        // The assignment happens only after elementsOf() has returned, so a control that throws
        // leaves the list empty and adds no lines.
        guarded(libs, [&] { elements = elementsOf(control, prefix, true); });
        for (const Element& element : std::as_const(elements))
            guarded(libs, [&] { write(element.key, element.text()); });
    }
    if (!open)
        return;
    guarded(libs, [&] {
        if (file.write(lines) != lines.size())
            throw ZksError(ErrorNumber::FileAccess, file.fileName() + QStringLiteral(": ") + file.errorString());
    });
    file.close();
}

void relabel(SuiteLibs& libs, QWidget* window, const QString& prefix)
{
    guarded(libs, [&] {
        window->setWindowTitle(GetLangMsg2(libs, prefix + QStringLiteral(".Caption"), window->windowTitle()));
    });
    // The list is complete before any control's text changes, so setting texts cannot disturb the
    // walk.
    QList<QObject*> controls;
    collectControls(window, false, controls);
    const QString control = QStringLiteral("Control:");
    for (QObject* object : std::as_const(controls)) {
        // Logged before the work starts, because the error line that guarded() may write next
        // holds only the error's description.
        libs.log().write(2, flushSource(), control + object->objectName());
        QList<Element> elements;
        guarded(libs, [&] { elements = elementsOf(object, prefix, false); });
        for (const Element& element : std::as_const(elements)) {
            // Calling an empty std::function would throw std::bad_function_call.
            if (!element.setText)
                continue;
            libs.log().write(2, flushSource(), control + element.key);
            guarded(libs, [&] { element.setText(GetLangMsg2(libs, element.key, element.text())); });
        }
    }
    libs.log().write(2, flushSource(), QStringLiteral("end"));
}

} // namespace

// A null control is ignored. A negative index is stored as given, but GetCtlIndex() then treats
// the control as no member of an array.
void SetCtlIndex(QObject* control, int index)
{
    if (control)
        control->setProperty(ControlIndexProperty, index);
}

QString GetCtlIndex(const QObject* control)
{
    if (!control)
        return {};
    // A property that was never set gives an invalid QVariant. Index 0 is a real member and yields
    // "0", while -1 or a value that does not convert to a number yields the empty string.
    const QVariant value = control->property(ControlIndexProperty);
    if (!value.isValid())
        return {};
    bool ok = false;
    const int index = value.toInt(&ok);
    return ok && index >= 0 ? QString::number(index) : QString();
}

void FlushFormByLang(SuiteLibs& libs, QWidget* window, const QString& rootPath, qint32 langType)
{
    libs.log().write(2, flushSource(), QStringLiteral("start"));
    if (!window) {
        libs.log().write(1, flushSource(), QStringLiteral("Object variable not set"));
        return;
    }
    // All keys of the window start with this: for a window named "frmMain" the title's key is
    // "zks_11004.frmMain.Caption".
    const QString prefix = QStringLiteral("zks_11004.") + window->objectName();
    if (langType == -1)
        collect(libs, window, prefix, rootPath);
    else
        relabel(libs, window, prefix);
}

// The icon checks come first and throw, so a failure there skips FlushFormByLang() altogether, in
// collect mode as well. No ZksError or std::exception leaves the function.
void FlushWindow(SuiteLibs& libs, QWidget* window, const QString& rootPath, qint32 langType)
{
    const QString source = QStringLiteral("zk_function-FlushWindow");
    try {
        if (!window)
            throw ZksError(ObjectNotSet, QStringLiteral("Object variable not set"));
        const QString path = suite::localPath(rootPath, QStringLiteral("\\pic\\zksamples.ico"));
        if (rootPath.isEmpty() || !QFileInfo(path).isFile())
            throw ZksError(ErrorNumber::FileNotFound, QStringLiteral("File not found: ") + path);
        // QIcon reports no error for a file it cannot decode, so the format is checked beforehand.
        if (!QImageReader(path).canRead())
            throw ZksError(InvalidPicture, QStringLiteral("Invalid picture: ") + path);
        window->setWindowIcon(QIcon(path));
        FlushFormByLang(libs, window, rootPath, langType);
    } catch (const ZksError& e) {
        libs.log().write(1, source, e.numberAndDescription());
    } catch (const std::exception& e) {
        libs.log().write(1, source, QString::fromUtf8(e.what()));
    }
}

} // namespace zks
