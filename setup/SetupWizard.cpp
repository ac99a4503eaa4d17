/*
 * Runs the installer's window: seven pages lie on top of each other and the button handlers show
 * one at a time. The user's choices stay in the widgets until the Ready page copies the
 * destination into its summary, and Install works from that copy. The installation runs inside its
 * button handler on the window's own thread and pumps events through hooks, so a close request can
 * arrive in the middle; it is noted and carried out afterwards. Confirmed exits and the Finish
 * button all go through EndProgram, which turns the Installed flag into the exit code.
 */
#include "setup/SetupWizard.h"

#include "platform/system/ProcessList.h"
#include "setup/InstallSize.h"
#include "setup/Installation.h"
#include "setup/LicenseText.h"
#include "setup/SetupArt.h"
#include "setup/SetupLook.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

namespace framory::setup {

namespace {

const QColor kButtonFace(240, 240, 240);
const QColor kSilver(192, 192, 192);

// Pages start hidden and ShowPage brings them up. At 496 x 360 a page is slightly larger than the
// 494 x 358 window and so covers it entirely. The white palette colour only shows because autofill
// is on.
QFrame* makePage(QWidget* parent)
{
    auto* page = new QFrame(parent);
    page->setFrameShape(QFrame::NoFrame);
    page->setGeometry(0, 0, 496, 360);
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, Qt::white);
    page->setPalette(pal);
    page->hide();
    return page;
}

QFrame* makeArea(QWidget* parent, const QRect& r, const QColor& fill)
{
    auto* area = new QFrame(parent);
    area->setGeometry(r);
    area->setStyleSheet(
        QStringLiteral("QFrame { background: %1; border: 1px solid %2; }").arg(fill.name(), kSilver.name()));
    // Puts the area behind its siblings; labels made before it would otherwise be covered.
    area->lower();
    return area;
}

// The button row has a fixed height on the page, so callers choose only the horizontal place.
QPushButton* makeButton(QWidget* parent, const QString& text, int x)
{
    auto* b = new QPushButton(text, parent);
    b->setFont(uiFont(12));
    b->setGeometry(x, 328, 75, 21);
    return b;
}

QLabel* makePicture(QWidget* parent, const QPixmap& pm, int x, int y)
{
    auto* l = new QLabel(parent);
    l->setPixmap(pm);
    l->setGeometry(x, y, pm.width(), pm.height());
    return l;
}

// Heading band of the inner pages: bold heading, sub-heading, picture, the
// grey body below and the bevel above the button row.
void makeHeader(QFrame* page, const QString& heading, const QString& sub, QPoint at = {27, 10})
{
    makeLabel(page, heading, at.x(), at.y(), uiFont(12, true));
    makeLabel(page, sub, at.x() + 16, at.y() + 18, uiFont(12));
    makePicture(page, headerPicture(), 436, 4);
    // Starting at -1 and 498 wide, the area has its left and right border lines outside the page,
    // so only the top and bottom ones can be seen.
    makeArea(page, QRect(-1, 58, 498, 254), kButtonFace);
    auto* bevel = new QFrame(page);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Raised);
    bevel->setGeometry(0, 311, 496, 2);
}

// The banner pages' picture and the grey strip along the bottom.
void makeBanner(QFrame* page)
{
    makePicture(page, bannerPicture(), 0, 0);
    // The strip begins at 312, exactly where the banner picture ends, and its lower border falls
    // just below the page.
    makeArea(page, QRect(-1, 312, 498, 49), kButtonFace);
}

} // namespace

// Builds all pages up front with fixed coordinates, then connects the buttons. CustomizeWindowHint
// with the listed hints gives a title bar with minimize and close but no maximize button, which
// suits the fixed size.
TForm1::TForm1(QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Setup-Framory"));
    setWindowIcon(windowIcon());
    setFixedSize(494, 358);
    move(319, 291);
    setFont(uiFont(11));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Folders = system::ShellFolders::fromSystem();
    // With no argument the payload is read from the running executable itself, and not before a
    // resource is first asked for.
    Payload = std::make_unique<AppendedPayload>();
    SystemLibraries = QStringLiteral(FRAMORY_SYSTEM_LIBDIR);
    // The outside effects (rights check, program start, exit, folder dialog) are held as
    // replaceable functions; the handlers call these members and not the system directly.
    isAdministrator = [] { return system::IsAdministrator(); };
    // Under sudo or pkexec the program starts as the user behind it, with
    // that user's settings and files; root logged in directly keeps root.
    launchProgram = [](const QString& program, const QString& folder) {
        system::startDetachedAs(program, folder, system::realUserBehindRoot());
    };
    // Only asks the event loop to stop; the handler that called it still runs to its end.
    endProgram = [](int code) { QCoreApplication::exit(code); };
    chooseFolder = [this](const QString& start) {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Select Destination Location:"), start);
    };

    const QFont body = uiFont(12);

    // Welcome.
    Panel1 = makePage(this);
    makeBanner(Panel1);
    makeLabel(Panel1, "Welcome to the Framory", 173, 16, uiFont(17, true));
    makeLabel(Panel1, "Setup Wizard", 173, 38, uiFont(17, true));
    makeLabel(Panel1, "This will install Framory 3.4 on your computer.", 173, 84, body);
    makeLabel(Panel1, "Click Next to continue,or Cancel to exit Setup.", 173, 116, body);
    Button1 = makeButton(Panel1, "Next >", 320);
    Button2 = makeButton(Panel1, "Cancel", 408);

    // Agreement.
    Panel1_5 = makePage(this);
    makeHeader(Panel1_5, "License Agreement", "Please read the following important information before continuing.",
               {13, 8});
    makeLabel(Panel1_5, "Please read the following License Agreement. You must accept the terms of this", 32, 68, body);
    makeLabel(Panel1_5, "agreement before continuing with the installation.", 32, 84, body);
    Memo1 = new QPlainTextEdit(Panel1_5);
    Memo1->setGeometry(32, 104, 425, 153);
    Memo1->setReadOnly(true);
    Memo1->setFont(body);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setPlainText(QString::fromUtf8(kLicenseText));
    RadioButton1 = new QRadioButton("I accept the agreement", Panel1_5);
    RadioButton1->setFont(body);
    RadioButton1->setGeometry(32, 264, 300, 17);
    RadioButton2 = new QRadioButton("I do not accept the agreement", Panel1_5);
    RadioButton2->setFont(body);
    RadioButton2->setGeometry(32, 285, 300, 17);
    // Refusal is preselected and Next is disabled below. The two must agree, because the radio
    // handlers run only on a user's click and not when the state is set from code.
    RadioButton2->setChecked(true);
    Button17 = makeButton(Panel1_5, "< Back", 230);
    Button13 = makeButton(Panel1_5, "Next >", 320);
    Button13->setEnabled(false);
    Button16 = makeButton(Panel1_5, "Cancel", 408);

    // Destination.
    Panel2 = makePage(this);
    makeHeader(Panel2, "Select Destination Location", "Where should Framory be install?");
    makePicture(Panel2, folderPicture(), 32, 72);
    makeLabel(Panel2, "Setup will install Framory into the following folder.", 64, 78, body);
    makeLabel(Panel2, "To continue,click Next,If you would like to select a different folder,click Browse.", 32, 116,
              body);
    // This default stays for administrators; for others Button13Click replaces it before the page
    // is shown.
    Edit1 = new QLineEdit(QStringLiteral("/opt/Framory"), Panel2);
    Edit1->setFont(body);
    Edit1->setGeometry(44, 144, 325, 21);
    Button5 = new QPushButton("Browse...", Panel2);
    Button5->setFont(body);
    Button5->setGeometry(378, 144, 75, 21);
    makeLabel(Panel2, QStringLiteral("The program requires at least %1 MB of disk space.").arg(FRAMORY_INSTALL_MB), 32,
              288, body);
    Button6 = makeButton(Panel2, "< Back", 240);
    Button3 = makeButton(Panel2, "Next >", 320);
    Button4 = makeButton(Panel2, "Cancel", 408);

    // Additional tasks.
    Panel3 = makePage(this);
    makeHeader(Panel3, "Select Additional Tasks", "which additional tasks should be performed?");
    makeLabel(Panel3, "Select the additional tasks you would like setup to perform while installing Framory,", 32, 72,
              body);
    makeLabel(Panel3, "then click Next.", 32, 88, body);
    makeLabel(Panel3, "Additional icons:", 32, 120, body);
    CheckBox1 = new QCheckBox("Create a desktop icon", Panel3);
    CheckBox1->setFont(body);
    CheckBox1->setGeometry(48, 140, 300, 17);
    CheckBox1->setChecked(true);
    CheckBox2 = new QCheckBox("Create a Quick Launch icon", Panel3);
    CheckBox2->setFont(body);
    CheckBox2->setGeometry(48, 162, 300, 17);
    CheckBox2->setChecked(true);
    Button10 = makeButton(Panel3, "< Back", 240);
    Button7 = makeButton(Panel3, "Next >", 320);
    Button8 = makeButton(Panel3, "Cancel", 408);

    // Ready.
    Panel4 = makePage(this);
    makeHeader(Panel4, "Ready to install", "Setup now ready to begin installing Framory on your computer.");
    makeLabel(Panel4, "Click install to continue with the installation,or click Back if you want to review or", 32, 72,
              body);
    makeLabel(Panel4, "change any settings.", 32, 88, body);
    auto* summary = new QFrame(Panel4);
    summary->setGeometry(45, 120, 412, 177);
    summary->setFrameShape(QFrame::Panel);
    summary->setFrameShadow(QFrame::Sunken);
    summary->setAutoFillBackground(true);
    summary->setPalette(pal);
    makeLabel(summary, "Destination location:", 8, 8, body);
    Label20 = makeLabel(summary, QString(), 24, 24, body);
    // A label made with empty text shrinks to almost nothing, so it gets a fixed width for the
    // path it will show later.
    Label20->setFixedWidth(380);
    makeLabel(summary, "Start Menu folder:", 8, 48, body);
    makeLabel(summary, "Framory", 24, 64, body);
    makeLabel(summary, "Additional tasks:", 8, 88, body);
    makeLabel(summary, "Additional icons:", 24, 104, body);
    Label25 = makeLabel(summary, "Create a desktop icon", 40, 120, body);
    Label26 = makeLabel(summary, "Create a Quick Launch icon", 40, 136, body);
    Button12 = makeButton(Panel4, "< Back", 240);
    Button9 = makeButton(Panel4, "Install", 320);
    Button11 = makeButton(Panel4, "Cancel", 408);

    // Installing.
    Panel5 = makePage(this);
    makeHeader(Panel5, "Installing", "Please wait while Setup installs Framory on your Computer.");
    makeLabel(Panel5, "Extracting files...", 44, 80, body);
    Label30 = makeLabel(Panel5, QString(), 44, 100, body);
    Label30->setFixedWidth(410);
    ProgressBar1 = new QProgressBar(Panel5);
    ProgressBar1->setGeometry(44, 120, 410, 17);
    ProgressBar1->setTextVisible(false);
    Button14 = makeButton(Panel5, "Cancel", 408);

    // Finish.
    Panel6 = makePage(this);
    makeBanner(Panel6);
    makeLabel(Panel6, "Completing the Setup Wizard.", 179, 16, uiFont(19, true));
    makeLabel(Panel6, "Setup has finished installing Framory on your ", 179, 64, body);
    makeLabel(Panel6, "computer. The application may be launched by click the", 179, 80, body);
    makeLabel(Panel6, "installed icon.", 179, 96, body);
    makeLabel(Panel6, "Click Finish to exit Setup", 179, 128, body);
    CheckBox3 = new QCheckBox("Launch Framory", Panel6);
    CheckBox3->setFont(body);
    CheckBox3->setGeometry(179, 160, 250, 17);
    CheckBox3->setChecked(true);
    Button15 = makeButton(Panel6, "Finish", 328);

    // Hidden parts.
    ListBox1 = new QListWidget(this);
    ListBox1->addItems(payloadFileNames());
    ListBox1->hide();
    ListBox2 = new QListWidget(this);
    ListBox2->hide();

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button16, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(RadioButton1, &QRadioButton::clicked, this, &TForm1::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TForm1::RadioButton2Click);
    connect(Button17, &QPushButton::clicked, this, &TForm1::Button17Click);
    connect(Button13, &QPushButton::clicked, this, &TForm1::Button13Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button10, &QPushButton::clicked, this, &TForm1::Button10Click);
    connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
    connect(Button12, &QPushButton::clicked, this, &TForm1::Button12Click);
    connect(Button9, &QPushButton::clicked, this, &TForm1::Button9Click);
    connect(Button11, &QPushButton::clicked, this, &TForm1::Button11Click);
    connect(Button15, &QPushButton::clicked, this, &TForm1::Button15Click);

    // Has to come last, since it walks over all seven pages.
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    for (QFrame* page : {Panel1, Panel1_5, Panel2, Panel3, Panel4, Panel5, Panel6})
        page->hide();
    ShowPage(Panel1);
}

QFrame* TForm1::visiblePage() const
{
    // isHidden tells whether the page itself was hidden, whereas isVisible would also be false for
    // every page while the window is not yet on screen. The result is null when all pages are
    // hidden, as during FormCreate.
    for (QFrame* page : {Panel1, Panel1_5, Panel2, Panel3, Panel4, Panel5, Panel6})
        if (!page->isHidden())
            return page;
    return nullptr;
}

// The old page is hidden first, so at most one page is up at a time. Passing the page already
// shown is harmless: it is hidden and shown again.
void TForm1::ShowPage(QFrame* page)
{
    if (QFrame* old = visiblePage())
        old->hide();
    page->move(0, 0);
    page->show();
}

// The flag is set first, so that a close event arriving afterwards is accepted without another
// question. The exit code is 0 only if Installed was set before this call.
void TForm1::EndProgram()
{
    ProgramEnded = true;
    hide();
    endProgram(Installed ? 0 : 1);
}

// Blocks until answered. Everything but Yes, including dismissing the box, means that Setup goes
// on.
bool TForm1::ExitConfirmation()
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tip"),
                    QStringLiteral("Exit Setup is not complete\uFF0CIf you exit now, the program will not be "
                                   "installed.\nYou may run setup again another time to complete the installed.\n"
                                   "Exit Setup?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    return box.exec() == QMessageBox::Yes;
}

void TForm1::PlainMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kSetupTitle), text, QMessageBox::Ok, this);
    box.exec();
}

void TForm1::ErrorReport(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kSetupTitle), text, QMessageBox::Ok, this);
    box.exec();
}

// On the Finish page, or once the program has ended, closing needs no question. Everywhere else
// the event is ignored first, and a Yes leads to EndProgram instead of a plain close. During an
// installation the question is asked from within the event hook, so copying waits for the answer.
void TForm1::closeEvent(QCloseEvent* event)
{
    if (ProgramEnded || Panel6->isVisible()) {
        event->accept();
        if (!ProgramEnded)
            EndProgram();
        return;
    }
    event->ignore();
    if (!ExitConfirmation())
        return;
    // The installation does not look at the request; it takes effect when the
    // installation handler returns.
    if (installing_) {
        // A Yes does not stop or undo the copying. If the files then install properly, the program
        // still ends with code 0.
        endAfterInstall_ = true;
        return;
    }
    EndProgram();
}

void TForm1::Button1Click() { ShowPage(Panel1_5); }

// The shared way out for the Cancel buttons connected to it, and for the later pages' handlers
// that forward here.
void TForm1::Button2Click()
{
    if (ExitConfirmation())
        EndProgram();
}

void TForm1::RadioButton1Click()
{
    if (RadioButton1->isChecked())
        Button13->setEnabled(true);
}

void TForm1::RadioButton2Click()
{
    if (RadioButton2->isChecked())
        Button13->setEnabled(false);
}

void TForm1::Button17Click() { ShowPage(Panel1); }

// Takes a folder under the user's documents, for accounts that may not be able to write to the
// system-wide default.
void TForm1::ApplyDefaultDestination() { Edit1->setText(Folders.documents + "/Framory"); }

void TForm1::Button13Click()
{
    if (!isAdministrator())
        ApplyDefaultDestination();
    ShowPage(Panel2);
}

void TForm1::Button5Click()
{
    QString start = Edit1->text();
    // The dialog needs an existing folder to start in, so this climbs until it finds one: if
    // /opt/Framory does not exist yet, it opens at /opt. The test for an unchanged parent ends the
    // climb where no higher folder is left.
    while (!start.isEmpty() && !QFileInfo(start).isDir()) {
        const QString parent = QFileInfo(start).path();
        if (parent == start)
            break;
        start = parent;
    }
    // An empty result means the dialog was cancelled, and the typed path stays as it is.
    const QString chosen = chooseFolder(start);
    if (!chosen.isEmpty())
        Edit1->setText(QDir::cleanPath(chosen));
}

void TForm1::Button6Click() { ShowPage(Panel1_5); }
void TForm1::Button3Click() { ShowPage(Panel3); }
void TForm1::Button4Click() { Button2Click(); }
void TForm1::Button10Click() { ShowPage(Panel2); }

// Fills the summary from the earlier pages. Button9Click takes the destination from Label20, so a
// changed path counts only after passing through here again; going back and returning refreshes
// it.
void TForm1::Button7Click()
{
    ShowPage(Panel4);
    Label20->setText(Edit1->text());
    Label30->setText(Edit1->text());
    Label25->setVisible(CheckBox1->isChecked());
    Label26->setVisible(CheckBox2->isChecked());
}

void TForm1::Button8Click() { Button2Click(); }
void TForm1::Button12Click() { ShowPage(Panel3); }
void TForm1::Button11Click() { Button2Click(); }

// Prepares the folders, runs the installation and then picks the closing page or exit. The steps
// before the copying can return early, and nothing from the payload has been written by then.
void TForm1::Button9Click()
{
    InstallDir = Label20->text();
    // A path of blanks only is refused here, since making it absolute would turn it into a folder
    // below the current one.
    if (InstallDir.trimmed().isEmpty()) {
        ErrorReport(QStringLiteral("Cannot create folder \"%1\".").arg(InstallDir));
        return;
    }
    // Menu entries and the uninstall list need full paths; a relative folder
    // is taken from where Setup was started.
    InstallDir = QFileInfo(InstallDir).absoluteFilePath();
    // What Setup makes is named in its log, so the uninstaller removes it
    // again when it is empty and keeps every folder that was there before.
    QStringList madeFolders = system::missingFolders(system::resolvedPath(InstallDir));
    const QFileInfo dirInfo(InstallDir);
    // The missing folders were listed above because mkpath creates the whole chain, after which
    // new and old folders look the same.
    if (!dirInfo.isDir() && !QDir().mkpath(InstallDir)) {
        PlainMessage(
            QStringLiteral("Create folder failed ! \nPlease check your system privileges,if you don't "
                           "convinced that,you can setup to recommended directory."));
        // Back to the destination page for another try; without administrator rights the refused
        // path is replaced by the one under documents.
        ShowPage(Panel2);
        if (!isAdministrator())
            ApplyDefaultDestination();
        return;
    }
    // The uninstall list names the folder as it really is, with no link on
    // the way, so the uninstaller can walk to it without following one.
    if (const QString real = QFileInfo(InstallDir).canonicalFilePath(); !real.isEmpty())
        InstallDir = real;
    ShowPage(Panel5);
    const int count = ListBox1->count();
    // The range starts at 1, so a report for file 1 leaves the bar at its start and one for file
    // number count fills it.
    ProgressBar1->setRange(1, count);
    ProgressBar1->setValue(1);
    // From here on InstallDir ends in a slash, and later code, including the launch in
    // Button15Click, appends names to it directly. The test avoids a double slash when the folder
    // is the root.
    if (!InstallDir.endsWith('/'))
        InstallDir += '/';
    const QString libav = InstallDir + "LibAV";
    // An existing LibAV folder is used as it is and not added to madeFolders, so it is not
    // recorded as made by Setup.
    if (!QFileInfo(libav).isDir()) {
        if (!QDir().mkdir(libav)) {
            ErrorReport(
                QStringLiteral("Cannot create folder \"%1\": %2").arg(libav, QString::fromLocal8Bit(strerror(errno))));
            return;
        }
        madeFolders << libav;
    }
    // Drops the entries of an earlier attempt, as Install can be pressed again after going back.
    ListBox2->clear();

    // Set around the run only, because the hooks let events in and closeEvent must know that this
    // handler is still on the stack.
    installing_ = true;
    InstallHooks hooks;
    // The copying occupies the window's thread; without this call the window would neither repaint
    // nor react until the end.
    hooks.processEvents = [] { QCoreApplication::processEvents(); };
    hooks.fileWritten = [this](int n, const QString& path) {
        Label30->setText(path);
        ProgressBar1->setValue(n);
        // Holds each file name for a moment, at a price of 18 ms per file: 100 files add 1.8
        // seconds.
        QThread::msleep(18);
    };
    hooks.message = [this](const QString& text) { PlainMessage(text); };
    hooks.beep = [] { QApplication::beep(); };
    Installation installation(*Payload, Folders, hooks);
    installation.useSystemLibraries(SystemLibraries);
    const InstallOutcome outcome = installation.run(InstallDir, CheckBox1->isChecked(), madeFolders);
    installing_ = false;
    ListBox2->addItems(outcome.uninstallList);

    // Without a saved uninstall list the run does not count as installed: Installed is not set
    // here and the Finish page is not shown, even if the files were copied.
    if (!outcome.listSaved) {
        ErrorReport(outcome.listError);
        if (outcome.payloadFailed || endAfterInstall_)
            EndProgram();
        return;
    }
    // Must be set before EndProgram below, which derives the exit code from it.
    Installed = !outcome.payloadFailed;
    ShowPage(Panel6);
    if (outcome.payloadFailed || endAfterInstall_)
        EndProgram();
}

void TForm1::Button15Click()
{
    // Hiding and then handling the pending events takes the window off the screen before the
    // installed program starts. The program is launched before EndProgram, while Setup is still
    // running.
    hide();
    QCoreApplication::processEvents();
    if (CheckBox3->isChecked())
        launchProgram(InstallDir + "Framory", InstallDir);
    EndProgram();
}

} // namespace framory::setup
