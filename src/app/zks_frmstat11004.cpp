#include "app/zks_frmstat11004.h"

#include "app/commandline.h"
#include "lang/langmessages.h"
#include "lang/relabel.h"
#include "platform/codepage.h"
#include "platform/profilefile.h"
#include "platform/qttranslations.h"
#include "platform/suitefonts.h"
#include "platform/suitelibs.h"
#include "platform/twips.h"
#include "platform/zkserror.h"
#include "services/apifunction.h"
#include "services/env.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

#include <exception>

namespace zks {
namespace {

constexpr qint32 ModuleNo = 11004;

QString loadSource()
{
    return QStringLiteral("zks_frmstat11004-Form_Load()");
}

QString unloadSource()
{
    return QStringLiteral("zks_frmstat11004-Form_Unload()");
}

QString systemSection()
{
    return QStringLiteral("SYSTEM");
}

/// One shutdown step: a step that fails outright is skipped without a message.
template <typename Step> void attempt(Step step)
{
    try {
        step();
    } catch (...) {
    }
}

template <typename T> T* makeControl(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* control = new T(parent);
    control->setObjectName(QLatin1String(name));
    twips::place(control, left, top, width, height);
    return control;
}

} // namespace

zks_frmstat11004::zks_frmstat11004(Env& env, UiServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_env(env), m_services(services)
{
    setObjectName(QStringLiteral("zks_frmstat11004"));
    setWindowTitle(QStringLiteral("选择项目库存统计"));
    installSuiteFonts();
    setFont(QFont(QStringLiteral("宋体"), 9));
    buildControls();
    connectEvents();

    // A fixed single border: the client area keeps its designed size and the window opens centred.
    const QPointF dpi = twips::logicalDpi(this);
    setFixedSize(twips::toPixels(9720, dpi.x()), twips::toPixels(6105, dpi.y()));
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

zks_frmstat11004::~zks_frmstat11004()
{
    if (m_restoreHandlerInstalled)
        zks_mwin_setrestorehandler(nullptr);
}

void zks_frmstat11004::buildControls()
{
    Frame1 = makeControl<QGroupBox>(this, "Frame1", 120, 75, 4500, 1050);
    Frame1->setTitle(QStringLiteral("统计选择"));
    Label1 = makeControl<QLabel>(Frame1, "Label1", 195, 315, 900, 180);
    Label1->setText(QStringLiteral("一级项目："));
    cmbFirstGroup = makeControl<QComboBox>(Frame1, "cmbFirstGroup", 1305, 255, 3165, 300);
    Label2 = makeControl<QLabel>(Frame1, "Label2", 195, 690, 900, 180);
    Label2->setText(QStringLiteral("二级项目："));
    cmbSecondGroup = makeControl<QComboBox>(Frame1, "cmbSecondGroup", 1305, 630, 3165, 300);

    Frame3 = makeControl<QGroupBox>(this, "Frame3", 4710, 75, 4920, 1050);
    Frame3->setTitle(QStringLiteral("图形"));
    lblType = makeControl<QLabel>(Frame3, "lblType", 105, 330, 900, 180);
    lblType->setText(QStringLiteral("类    型："));
    cmbPictype = makeControl<QComboBox>(Frame3, "cmbPictype", 1950, 270, 2805, 300);

    Frame2 = makeControl<QGroupBox>(this, "Frame2", 135, 1155, 1875, 4020);
    Frame2->setTitle(QStringLiteral("待统计"));
    lstLeft = makeControl<QListWidget>(Frame2, "lstLeft", 60, 225, 1755, 3660);

    cmdSingle1 = makeControl<QPushButton>(this, "cmdSingle1", 2205, 2385, 360, 330);
    cmdSingle1->setText(QStringLiteral(">"));
    cmdAll1 = makeControl<QPushButton>(this, "cmdAll1", 2205, 2940, 360, 330);
    cmdAll1->setText(QStringLiteral(">>"));
    cmdSingle2 = makeControl<QPushButton>(this, "cmdSingle2", 2205, 3495, 360, 330);
    cmdSingle2->setText(QStringLiteral("<"));
    cmdAll2 = makeControl<QPushButton>(this, "cmdAll2", 2205, 4050, 360, 330);
    cmdAll2->setText(QStringLiteral("<<"));

    Frame5 = makeControl<QGroupBox>(this, "Frame5", 2745, 1155, 1875, 4020);
    Frame5->setTitle(QStringLiteral("统计"));
    lstSelect = makeControl<QListWidget>(Frame5, "lstSelect", 60, 225, 1710, 3660);

    Frame4 = makeControl<QGroupBox>(this, "Frame4", 4695, 1155, 4905, 4020);
    Frame4->setTitle(QStringLiteral("颜色设置"));
    MSHFlexGrid1 = makeControl<QTableWidget>(Frame4, "MSHFlexGrid1", 75, 210, 4650, 3780);

    labProgress = makeControl<QLabel>(this, "labProgress", 285, 5295, 420, 180);
    labProgress->setText(QStringLiteral("100%"));
    QFont progressFont(QStringLiteral("宋体"), 9);
    progressFont.setBold(true);
    labProgress->setFont(progressFont);
    QPalette progressPalette = labProgress->palette();
    progressPalette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    labProgress->setPalette(progressPalette);
    labProgress->hide();

    ProgressBar1 = makeControl<QProgressBar>(this, "ProgressBar1", 840, 5250, 8775, 270);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    CmdConfirm = makeControl<QPushButton>(this, "CmdConfirm", 150, 5625, 1560, 375);
    CmdConfirm->setText(QStringLiteral("报表统计(&T)"));
    cmdPicture = makeControl<QPushButton>(this, "cmdPicture", 2145, 5610, 1560, 375);
    cmdPicture->setText(QStringLiteral("图形报表(P)"));
    cmdAdd = makeControl<QPushButton>(this, "cmdAdd", 4140, 5625, 1560, 375);
    cmdAdd->setText(QStringLiteral("添加到菜单(&M)"));
    cmdDeleteFromMenu = makeControl<QPushButton>(this, "cmdDeleteFromMenu", 6135, 5595, 1560, 375);
    cmdDeleteFromMenu->setText(QStringLiteral("从菜单删除(&D)"));
    CmdClose = makeControl<QPushButton>(this, "CmdClose", 8130, 5625, 1560, 375);
    CmdClose->setText(QStringLiteral("关闭(&C)"));
}

void zks_frmstat11004::connectEvents()
{
    // Setting an entry from the program raises the selection event too: start-up relies on it.
    connect(cmbFirstGroup, &QComboBox::currentIndexChanged, this, [this] { cmbFirstGroup_Click(); });
    connect(cmbSecondGroup, &QComboBox::currentIndexChanged, this, [this] { cmbSecondGroup_Click(); });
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
    // Closing runs the shutdown through closeEvent; nothing of it is reported here.
    connect(CmdClose, &QPushButton::clicked, this, [this] { attempt([this] { close(); }); });
}

void zks_frmstat11004::Form_Load(const QString& commandLine)
{
    try {
        const CommandLine parsed = parseCommandLine(commandLine);
        m_state.ProcessNo = parsed.processNo;

        if (m_env.Init() < 0) {
            m_services.messageBox.information(QStringLiteral("Env类环境初始化失败"));
            endProgram(1);
            return;
        }
        m_state.RootPath = m_env.AppPath();
        m_state.LangType = profile::readInt(systemSection(), QStringLiteral("LangType"), 0,
                                            m_env.localPath(QStringLiteral("\\etc\\zksamples.ini")));

        m_state.IniFilePath = m_env.localPath(QStringLiteral("\\etc\\zks_11004.ini"));
        const profile::Snapshot moduleSettings(m_state.IniFilePath);
        const QString storedFirst =
            TRIMCDATA(moduleSettings.readString(systemSection(), QStringLiteral("First"), QString()));
        const QString storedSecond =
            TRIMCDATA(moduleSettings.readString(systemSection(), QStringLiteral("Second"), QString()));

        char message[profile::BufferSize] = {};
        if (zks_lang_open_proa("zks_11004", message, profile::BufferSize) < 0) {
            m_env.WriteLog(1, QStringLiteral("zks_frmstat11004-Form_Load"), QStringLiteral("zks_lang_open Error!"));
            m_services.messageBox.information(TRIMCDATA(codepage::fromBuffer(message, profile::BufferSize)));
        }
        m_state.LangId = zks_lang_getlangid();
        installQtTranslations(m_state.LangId);

        InitWindowTexts();

        if (zks_mwin_open() < 0) {
            m_env.WriteLog(1, loadSource(), QStringLiteral("zks_mwin_open error"));
        } else {
            const qint32 running = zks_mwin_findproc(m_state.ProcessNo, ModuleNo);
            if (running > 0) {
                zks_mwin_restore(running);
                earlyExit(0);
                return;
            }
            zks_mwin_setrestorehandler([this](quintptr handle) {
                if (handle == registryHandle())
                    bringToFront();
            });
            m_restoreHandlerInstalled = true;
            if (zks_mwin_addwin(m_state.ProcessNo, registryHandle(), ModuleNo) < 0)
                m_env.WriteLog(1, loadSource(), QStringLiteral("zks_mwin_addwin error"));
        }

        if (zks_gm_freem_open() < 0)
            m_env.WriteLog(1, loadSource(), QStringLiteral("Zks_FreeM_open error"));

        if (GetUserInfo(m_services.messageBox) < 0) {
            earlyExit(1);
            return;
        }

        FillStatWindow(parsed.firstName, parsed.secondName, storedFirst, storedSecond);
    } catch (const std::exception& e) {
        m_env.WriteLog(1, loadSource(), asZksError(e).numberAndDescription());
    }
}

void zks_frmstat11004::InitWindowTexts()
{
    FlushWindow(this, m_state.RootPath, m_state.LangType);
    lblType->setText(GetLangMsg2(QStringLiteral("zks_11004.zks_frmstat11004.lblType"), QString()));
}

void zks_frmstat11004::Form_Unload(qint16 cancel)
{
    Q_UNUSED(cancel)
    if (m_ended)
        return;
    // The early exits run before the pickers are filled: storing their empty texts would wipe
    // the names that the running window or the last close stored.
    // The window goes first: what follows writes files and closes services, and the user has
    // nothing more to see of it.
    hide();
    if (m_storeNamesOnUnload) {
        // Both names in one rewrite of the file: one write to wait for instead of two.
        attempt([this] {
            profile::writeStrings(systemSection(),
                                  {{QStringLiteral("FIRST"), cmbFirstGroup->currentText()},
                                   {QStringLiteral("SECOND"), cmbSecondGroup->currentText()}},
                                  m_state.IniFilePath);
        });
    }
    attempt([this] {
        if (zks_mwin_delwin(registryHandle()) < 0)
            m_env.WriteLog(1, unloadSource(), QStringLiteral("zks_mwin_delwin error"));
        if (m_restoreHandlerInstalled) {
            zks_mwin_setrestorehandler(nullptr);
            m_restoreHandlerInstalled = false;
        }
    });
    const auto closeLibrary = [this](qint32 (*close)(), const QString& failure) {
        attempt([&] {
            if (close() < 0)
                m_env.WriteLog(1, unloadSource(), failure);
        });
    };
    closeLibrary(zks_mwin_close, QStringLiteral("zks_mwin_close error"));
    closeLibrary(zks_lang_close, QStringLiteral("zks_lang_close error"));
    closeLibrary(zks_gm_freem_close, QStringLiteral("Zks_FreeM_close error"));
    attempt([this] { m_env.Terminate(); });
    endProgram(m_exitCode);
}

void zks_frmstat11004::closeEvent(QCloseEvent* event)
{
    // Shutting down under a run would close the connection it still writes on: the window closes
    // once the run has ended.
    if (m_runInProgress) {
        m_closeAfterRun = true;
        event->ignore();
        return;
    }
    if (!m_ended)
        Form_Unload(0);
    event->accept();
}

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
    QCoreApplication::exit(exitCode);
}

void zks_frmstat11004::bringToFront()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

} // namespace zks
