/*
 * Builds the statistics window from a table of designed controls, connects their signals to the
 * handler methods and takes the window through start-up and shutdown. Form_Load hands startUp a
 * plan whose callbacks fill m_state and the texts; the reply then decides between filling the
 * window and ending. A close arrives in closeEvent, which puts it off during a run and otherwise
 * calls Form_Unload to store, shut down and finish in endProgram. m_ended keeps that shutdown from
 * running twice, and m_storeNamesOnUnload keeps the early exits from overwriting stored names.
 */
#include "app/zks_frmstat11004.h"

#include "app/commandline.h"
#include "app/zks_frmstat11004_controls.h"
#include "catalogue/fieldcatalogue.h"
#include "engine/runsession.h"
#include "lang/langmessages.h"
#include "platform/profilefile.h"
#include "platform/settingkeys.h"
#include "platform/suitefonts.h"
#include "platform/suitelibs.h"
#include "platform/zkserror.h"
#include "services/apifunction.h"
#include "services/env.h"
#include "suite/startup.h"
#include "suite/suite.h"
#include "ui/accessibletexts.h"
#include "ui/qttranslations.h"
#include "ui/relabel.h"
#include "ui/removableentries.h"
#include "ui/widgettwips.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableWidget>

#include <exception>

namespace zks {
namespace {

// Form_Load registers the window under this number together with the process number.
constexpr qint32 ModuleNo = 11004;

QString loadSource()
{
    return QStringLiteral("zks_frmstat11004-Form_Load()");
}

QString unloadSource()
{
    return QStringLiteral("zks_frmstat11004-Form_Unload()");
}

// The parent owns the new widget. The class made for a kind must fit the member that bindControl
// casts it to, and a kind added to the enum needs a case here, since reaching the end of the
// switch is undefined behaviour.
QWidget* createControl(ControlKind kind, QWidget* parent)
{
    switch (kind) {
    case ControlKind::Frame:
        return new QGroupBox(parent);
    case ControlKind::Label:
        return new QLabel(parent);
    case ControlKind::ComboBox:
        return new QComboBox(parent);
    case ControlKind::List:
        return new QListWidget(parent);
    case ControlKind::Grid:
        return new QTableWidget(parent);
    case ControlKind::ProgressBar:
        return new QProgressBar(parent);
    case ControlKind::Button:
        return new QPushButton(parent);
    case ControlKind::CheckBox:
        return new QCheckBox(parent);
    case ControlKind::LineEdit:
        return new QLineEdit(parent);
    case ControlKind::Entries:
        return new RemovableEntries(parent);
    }
    Q_UNREACHABLE();
}

// The QAbstractButton branch serves push buttons and check boxes alike. A control of another
// class, such as a list or a grid, is left unchanged without an error.
void setCaption(QWidget* control, const QString& caption)
{
    if (auto* frame = qobject_cast<QGroupBox*>(control))
        frame->setTitle(caption);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(caption);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(caption);
}

/// The control built under `name`, as the class its member holds.
template <typename T> void bindControl(T*& member, const QHash<QString, QWidget*>& built, const char* name)
{
    // The lookup gives null for a name that was not built, and the cast gives null for a widget of
    // another class, so a member that disagrees with the table of designed controls stops at the
    // assertion in debug builds.
    member = qobject_cast<T*>(built.value(QLatin1String(name)));
    Q_ASSERT(member);
}

} // namespace

// The suite must outlive the window: m_suite and m_env are references into it, and the destructor
// may still call its libraries.
zks_frmstat11004::zks_frmstat11004(Suite& suite, UiServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_suite(suite), m_env(suite.env()), m_services(services), m_runSession(std::make_unique<RunSession>())
{
    setObjectName(QStringLiteral("zks_frmstat11004"));
    setWindowTitle(QStringLiteral("选择项目库存统计"));
    installSuiteFonts();
    setFont(QFont(QStringLiteral("宋体"), 9));
    buildControls();
    // Follows buildControls because connecting needs the member pointers that it sets.
    connectEvents();

    // A fixed single border: the client area keeps its designed size and the window opens centred.
    const QPointF dpi = twips::logicalDpi(this);
    // The strip of filters and views adds its height to the designed one before the conversion to
    // pixels. At 96 DPI 15 units make a pixel, so a height of 6000 becomes 400.
    setFixedSize(twips::toPixels(DesignedClientSize.width(), dpi.x()),
                 twips::toPixels(DesignedClientSize.height() + FilterStripHeight, dpi.y()));
    // Needs the final size set above. On an available area of 1920 x 1040 at the origin, with
    // centre (959, 519), a 600 x 400 window with centre (299, 199) moves to (660, 320).
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

zks_frmstat11004::~zks_frmstat11004()
{
    // The restore callback given out in Form_Load captures this, so it must not outlast the
    // window. Form_Unload clears the flag after its shutdown, which leaves this call for a window
    // destroyed without one.
    if (m_restoreHandlerInstalled)
        zks_mwin_setrestorehandler(m_suite.libs(), nullptr);
}

void zks_frmstat11004::buildControls()
{
    QHash<QString, QWidget*> built;
    // The order of the table matters: a parent has to be listed before its children. A child that
    // came first would find no entry in the hash, get a null parent and become a top-level window
    // of its own.
    for (const DesignedControl& designed : designedControls() + filterStripControls()) {
        QWidget* parent = designed.parent.isEmpty() ? this : built.value(designed.parent);
        QWidget* control = createControl(designed.kind, parent);
        control->setObjectName(designed.name);
        twips::place(control, designed.place.x(), designed.place.y(), designed.place.width(), designed.place.height());
        if (!designed.caption.isEmpty())
            setCaption(control, designed.caption);
        built.insert(designed.name, control);
    }
    // The names must match the designed names letter for letter. Code from here on, such as
    // connectEvents, uses the members without a null check.
    bindControl(Frame1, built, "Frame1");
    bindControl(Label1, built, "Label1");
    bindControl(cmbFirstGroup, built, "cmbFirstGroup");
    bindControl(Label2, built, "Label2");
    bindControl(cmbSecondGroup, built, "cmbSecondGroup");
    bindControl(Frame3, built, "Frame3");
    bindControl(lblType, built, "lblType");
    bindControl(cmbPictype, built, "cmbPictype");
    bindControl(cmdCompare, built, "cmdCompare");
    bindControl(cmdTrend, built, "cmdTrend");
    bindControl(Frame2, built, "Frame2");
    bindControl(lstLeft, built, "lstLeft");
    bindControl(cmdSingle1, built, "cmdSingle1");
    bindControl(cmdAll1, built, "cmdAll1");
    bindControl(cmdSingle2, built, "cmdSingle2");
    bindControl(cmdAll2, built, "cmdAll2");
    bindControl(Frame5, built, "Frame5");
    bindControl(lstSelect, built, "lstSelect");
    bindControl(Frame4, built, "Frame4");
    bindControl(MSHFlexGrid1, built, "MSHFlexGrid1");
    bindControl(labProgress, built, "labProgress");
    bindControl(ProgressBar1, built, "ProgressBar1");
    bindControl(CmdConfirm, built, "CmdConfirm");
    bindControl(cmdPicture, built, "cmdPicture");
    bindControl(cmdAdd, built, "cmdAdd");
    bindControl(cmdDeleteFromMenu, built, "cmdDeleteFromMenu");
    bindControl(CmdClose, built, "CmdClose");
    bindControl(cmdStop, built, "cmdStop");
    cmdStop->hide();
    bindControl(Frame6, built, "Frame6");
    bindControl(lblFilterField, built, "lblFilterField");
    bindControl(cmbFilterField, built, "cmbFilterField");
    bindControl(cmbFilterValue, built, "cmbFilterValue");
    bindControl(txtDateFrom, built, "txtDateFrom");
    bindControl(txtDateTo, built, "txtDateTo");
    bindControl(cmdAddFilter, built, "cmdAddFilter");
    bindControl(cmdClearFilter, built, "cmdClearFilter");
    bindControl(txtFilterWords, built, "txtFilterWords");
    bindControl(cmdRemoveFilter, built, "cmdRemoveFilter");
    // A push button does not take ownership of its menu, so the button is passed as the menu's
    // parent to have both deleted together.
    cmdRemoveFilter->setMenu(new QMenu(cmdRemoveFilter));
    bindControl(lblOrder, built, "lblOrder");
    bindControl(cmbOrder, built, "cmbOrder");
    bindControl(chkHideZero, built, "chkHideZero");
    bindControl(cmdDistinctColours, built, "cmdDistinctColours");
    bindControl(lblMeasure, built, "lblMeasure");
    bindControl(cmbMeasure, built, "cmbMeasure");
    bindControl(Frame7, built, "Frame7");
    bindControl(lblView, built, "lblView");
    bindControl(cmbView, built, "cmbView");
    bindControl(cmdSaveView, built, "cmdSaveView");
    bindControl(cmdRenameView, built, "cmdRenameView");
    bindControl(cmdDeleteView, built, "cmdDeleteView");
    lblFilterField->setBuddy(cmbFilterField);
    lblOrder->setBuddy(cmbOrder);
    lblMeasure->setBuddy(cmbMeasure);
    lblView->setBuddy(cmbView);
    txtDateFrom->hide();
    txtDateTo->hide();

    QFont progressFont(QStringLiteral("宋体"), 9);
    progressFont.setBold(true);
    labProgress->setFont(progressFont);
    // This is a copy, so the changed colour takes effect when setPalette hands it back to the
    // label.
    QPalette progressPalette = labProgress->palette();
    // The designed blue cannot be read on a dark colour scheme's window: a light blue stands in for it there.
    const bool darkWindow = progressPalette.color(QPalette::Window).lightness() < 128;
    progressPalette.setColor(QPalette::WindowText, darkWindow ? QColor(110, 160, 255) : QColor(0, 0, 255));
    labProgress->setPalette(progressPalette);
    labProgress->hide();

    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    // A picker is named by the label beside it: that is what screen readers on Linux announce for it.
    Label1->setBuddy(cmbFirstGroup);
    Label2->setBuddy(cmbSecondGroup);
    lblType->setBuddy(cmbPictype);
}

// The lambdas drop the signals' arguments, so the handlers read what they need from the controls
// and the state. Passing this as the context ends each connection with the window.
void zks_frmstat11004::connectEvents()
{
    // Setting an entry from the program raises the selection event too: start-up relies on it.
    connect(cmbFirstGroup, &QComboBox::currentIndexChanged, this, [this] { cmbFirstGroup_Click(); });
    connect(cmbSecondGroup, &QComboBox::currentIndexChanged, this, [this] { cmbSecondGroup_Click(); });
    // A double click on a value does the same as the button that moves a single one: lstLeft pairs
    // with cmdSingle1 and lstSelect with cmdSingle2.
    connect(lstLeft, &QListWidget::itemDoubleClicked, this, [this] { cmdSingle1_Click(); });
    connect(lstSelect, &QListWidget::itemDoubleClicked, this, [this] { cmdSingle2_Click(); });
    connect(cmdSingle1, &QPushButton::clicked, this, [this] { cmdSingle1_Click(); });
    connect(cmdAll1, &QPushButton::clicked, this, [this] { cmdAll1_Click(); });
    connect(cmdSingle2, &QPushButton::clicked, this, [this] { cmdSingle2_Click(); });
    connect(cmdAll2, &QPushButton::clicked, this, [this] { cmdAll2_Click(); });
    connect(MSHFlexGrid1, &QTableWidget::cellDoubleClicked, this, [this] { MSHFlexGrid1_DblClick(); });
    connect(CmdConfirm, &QPushButton::clicked, this, [this] { CmdConfirm_Click(); });
    connect(cmdPicture, &QPushButton::clicked, this, [this] { cmdPicture_Click(); });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    connect(cmdDeleteFromMenu, &QPushButton::clicked, this, [this] { cmdDeleteFromMenu_Click(); });
    connect(cmdCompare, &QPushButton::clicked, this, [this] { cmdCompare_Click(); });
    connect(cmdTrend, &QPushButton::clicked, this, [this] { cmdTrend_Click(); });
    // Closing runs the shutdown through closeEvent; nothing of it is reported here.
    connect(CmdClose, &QPushButton::clicked, this, [this] {
        attempt(m_suite.libs().log(), QStringLiteral("zks_frmstat11004-CmdClose_Click()"), QStringLiteral("closing"),
                [this] { close(); });
    });
    connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
    // Esc stops a run; the button's own shortcut is its caption's mnemonic.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        // The shortcut stays active between runs, so Esc has to be without effect when no run is
        // under way.
        if (m_runInProgress)
            cmdStop_Click();
    });
    connectStripEvents();
}

// The process number is read first because the registration in the plan carries it. An exception
// on the way, from the parsing to the filling of the window, is written to the log and does not
// reach the caller.
void zks_frmstat11004::Form_Load(const QString& commandLine)
{
    try {
        const CommandLine parsed = parseCommandLine(commandLine);
        m_state.ProcessNo = parsed.processNo;

        QString storedFirst;
        QString storedSecond;
        StartUpPlan plan;
        // The stored names go into locals of Form_Load captured by reference, so this callback is
        // valid just while Form_Load runs. IniFilePath must be set before the snapshot that reads
        // from it.
        plan.afterEnvironment = [&] {
            m_state.RootPath = m_env.AppPath();
            m_state.LangType = settings::read(m_suite.libs(), settings::LangType,
                                              m_env.localPath(QString::fromLatin1(settings::SuiteFile)));
            m_state.IniFilePath = m_env.localPath(QString::fromLatin1(settings::ModuleFile));
            const profile::Snapshot moduleSettings(m_suite.libs(), m_state.IniFilePath);
            storedFirst = TRIMCDATA(m_suite.libs(), settings::read(moduleSettings, settings::FirstField));
            storedSecond = TRIMCDATA(m_suite.libs(), settings::read(moduleSettings, settings::SecondField));
        };
        // Depends on the callback above having run: InitWindowTexts passes on RootPath and
        // LangType, which are set there. LangId is fetched first because the Qt translations are
        // chosen by it.
        plan.afterLanguage = [this] {
            m_state.LangId = zks_lang_getlangid(m_suite.libs());
            installQtTranslations(m_state.LangId);
            InitWindowTexts();
        };
        // The handle is the address of this object as an integer, not a native window id. A
        // request that carries another handle is ignored.
        plan.window = WindowRegistration{m_state.ProcessNo, ModuleNo, registryHandle(), [this](quintptr handle) {
                                             if (handle == registryHandle())
                                                 bringToFront();
                                         }};

        const StartUpReply reply = startUp(m_suite, m_services.messageBox, plan);
        // Noted before the switch, so that the destructor knows about the handler on the early
        // returns too.
        m_restoreHandlerInstalled = reply.registered;
        switch (reply.status) {
        // This case ends the program directly, without Form_Unload, so nothing is stored and
        // shutDown is not called. The two cases below do go through Form_Unload, which then skips
        // the storing but still shuts down.
        case StartUpStatus::EnvFailed:
            m_services.messageBox.information(reply.envMessage);
            endProgram(reply.exitCode);
            return;
        case StartUpStatus::AlreadyRunning:
        case StartUpStatus::UserRefused:
            earlyExit(reply.exitCode);
            return;
        case StartUpStatus::Ready:
            break;
        }
        FillStatWindow(reply.catalogueStatus, parsed.firstName, parsed.secondName, storedFirst, storedSecond);
    } catch (const std::exception& e) {
        m_env.WriteLog(1, loadSource(), asZksError(e).numberAndDescription());
    }
}

void zks_frmstat11004::InitWindowTexts()
{
    FlushWindow(m_suite.libs(), this, m_state.RootPath, m_state.LangType);
    // Set after FlushWindow has gone over the whole window, so that this text is the one that
    // stays on the label.
    lblType->setText(GetLangMsg2(m_suite.libs(), QStringLiteral("zks_11004.zks_frmstat11004.lblType"), QString()));
    relabelAccessibility(m_suite.libs(), this);
}

// Index 0 stands for no field, and testing for it keeps empty pickers from matching a state in
// which nothing was loaded. The grain counts as well: a date field loaded by month no longer
// matches once its picker shows another grain of the same field.
bool zks_frmstat11004::pickersShowLoadedFields() const
{
    const FieldCatalogue& catalogue = m_suite.catalogue();
    const PickedField first = pickedField(catalogue, pickerName(cmbFirstGroup));
    const PickedField second = pickedField(catalogue, pickerName(cmbSecondGroup));
    return first.index != 0 && first.index == m_state.FirstFieldIndex && first.grain == m_state.FirstGrain &&
           second.index != 0 && second.index == m_state.SecondFieldIndex && second.grain == m_state.SecondGrain;
}

// Reached from closeEvent and from earlyExit, whose different arguments have no effect here.
// endProgram sets m_ended as the last step, so a later call returns at once.
void zks_frmstat11004::Form_Unload(qint16 cancel)
{
    Q_UNUSED(cancel)
    if (m_ended)
        return;
    // The window goes first: what follows writes files and closes services, and the user has
    // nothing more to see of it.
    hide();
    // The early exits run before the pickers are filled: storing their empty texts would wipe
    // the names that the running window or the last close stored.
    // Only a pair whose values were loaded is stored: the next start opens on what was counted.
    if (m_storeNamesOnUnload && pickersShowLoadedFields()) {
        // The view and the pair are stored in two separate attempts, each with its own description
        // for the log.
        attempt(m_suite.libs().log(), unloadSource(), QStringLiteral("keeping the last view"),
                [this] { storeLastView(); });
        // One rewrite for the pair: a program killed on the way leaves the old pair or the new one.
        const QString storing = QStringLiteral("storing the pair in ") + m_state.IniFilePath;
        attempt(m_suite.libs().log(), unloadSource(), storing, [&] {
            // A failed write comes back in the result, so it is logged here by hand; the shutdown
            // below goes on regardless.
            if (const Result<void> stored = settings::write(m_suite.libs(),
                                                            {{settings::FirstField, pickerName(cmbFirstGroup)},
                                                             {settings::SecondField, pickerName(cmbSecondGroup)}},
                                                            m_state.IniFilePath);
                !stored)
                m_env.WriteLog(1, unloadSource(), storing + QStringLiteral(": the file cannot be written"));
        });
    }
    // Has to come after the storing above, which still uses the suite's libraries and log.
    shutDown(m_suite, registryHandle());
    // Cleared so that the destructor makes no further call to remove the handler after the
    // shutdown.
    m_restoreHandlerInstalled = false;
    endProgram(m_exitCode);
}

void zks_frmstat11004::closeEvent(QCloseEvent* event)
{
    // Shutting down under a run would close the connection it still writes on: the run is stopped
    // and the window closes once it has ended.
    if (m_runInProgress) {
        // Set before the stop is asked for, so that the request to close is already on record when
        // the run ends.
        m_closeAfterRun = true;
        cmdStop_Click();
        // A close that reaches the window past its modal report or chart (a SIGTERM) closes them
        // too, so that the run can end; the user's close box cannot get here past them.
        for (int open = 0; open < 8; ++open) {
            // Asked for anew in each turn, since closing one modal window can uncover another. The
            // limit of eight turns keeps a dialog that refuses to close from holding the program
            // in this loop.
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == this)
                break;
            modal->close();
        }
        event->ignore();
        return;
    }
    // After an early exit or a finished shutdown there is nothing left to do, and the event is
    // just accepted.
    if (!m_ended)
        Form_Unload(0);
    event->accept();
}

// Both members are set before the call because Form_Unload reads them: a code of 3 goes into
// m_exitCode, from there to endProgram, and becomes the status of the process.
void zks_frmstat11004::earlyExit(int exitCode)
{
    m_storeNamesOnUnload = false;
    m_exitCode = exitCode;
    Form_Unload(1);
}

void zks_frmstat11004::endProgram(int exitCode)
{
    m_ended = true;
    m_exitCode = exitCode;
    hide();
    // This has no effect before the event loop runs. After a start-up that ended early, the caller
    // of Form_Load therefore has to check hasEnded() and return exitCode() itself.
    QCoreApplication::exit(exitCode);
}

void zks_frmstat11004::bringToFront()
{
    // show() would leave a minimized window minimized, hence showNormal() for that case. Raising
    // changes the stacking order, while activating asks for the keyboard focus, so both are
    // needed.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

} // namespace zks
