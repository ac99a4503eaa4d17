// The wizard window, offscreen: page moves, the exit confirmation, closing
// rules and an installation into a sandbox.
#include "setup/Installation.h"
#include "setup/SetupWizard.h"
#include "tests/setup/MessageBoxDriver.h"
#include "tests/setup/SetupTestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace framory::setup;

namespace {

// Drives the real wizard form with mouse clicks and reads back the visible page, the labels and
// the files it wrote. The fixture replaces the form's hooks for administrator rights, starting a
// program and ending Setup, so an end is only counted and the test carries on. A click returns
// when its handler has finished, which includes a whole installation and the message boxes it
// opens. A MessageBoxDriver therefore has to exist before the click or close() that brings up a
// box, as nothing else would answer it.
const QString kExitText = QStringLiteral(
    "Exit Setup is not complete\uFF0CIf you exit now, the program will not be installed.\n"
    "You may run setup again another time to complete the installed.\nExit Setup?");

// Keeps the form together with what its replaced hooks recorded. The sandbox is declared before
// the form and so outlives it, which keeps the folders in place until the form is gone.
class SetupWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.isValid());
        form.Folders.documents = sandbox.path() + "/Documents";
        form.Folders.desktop = sandbox.path() + "/Desktop";
        form.Folders.programs = sandbox.path() + "/applications";
        form.Folders.directories = sandbox.path() + "/desktop-directories";
        form.Folders.menus = sandbox.path() + "/menus/applications-merged";
        form.Payload = std::make_unique<FakePayload>();
        // Emptied so that the result does not depend on which libraries the machine running the
        // tests has installed.
        form.SystemLibraries.clear();
        // Asks for admin at the time of the call, so a test can change the answer between two
        // clicks.
        form.isAdministrator = [this] { return admin; };
        form.launchProgram = [this](const QString& program, const QString&) { launched << program; };
        // Ending is recorded and not carried out. Tests compare both numbers: ends shows that
        // Setup ended just once, the code whether it had installed (0) or not (1).
        form.endProgram = [this](int code) {
            ++ends;
            exitCodes << code;
        };
        // Shown only when the hooks are in place. isVisible() is false for all children of a
        // hidden window, so the page checks need this too.
        form.show();
    }

    // Near the left edge: a radio button or check box only takes clicks on
    // its indicator and text.
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2)); }

    // Welcome → agreement (accepted) → destination → tasks → ready.
    void walkToReady(const QString& folder)
    {
        click(form.Button1);
        click(form.RadioButton1);
        click(form.Button13);
        // Set after Button13 and not before, because leaving the agreement page overwrites the
        // text with the default destination.
        form.Edit1->setText(folder);
        click(form.Button3);
        click(form.Button7);
    }

    QTemporaryDir sandbox{FRAMORY_TEST_DATA_DIR "/wizard-XXXXXX"};
    TForm1 form;
    bool admin = false;
    QStringList launched;
    int ends = 0;
    QList<int> exitCodes;
};

TEST_F(SetupWizardTest, PagesFollowTheButtons)
{
    EXPECT_EQ(form.visiblePage(), form.Panel1);
    EXPECT_EQ(form.size(), QSize(494, 358));
    EXPECT_EQ(form.windowTitle(), "Setup-Framory");
    click(form.Button1);
    EXPECT_EQ(form.visiblePage(), form.Panel1_5);
    EXPECT_EQ(form.visiblePage()->pos(), QPoint(0, 0));

    // Next on the agreement page follows the radio buttons.
    EXPECT_FALSE(form.Button13->isEnabled());
    click(form.RadioButton1);
    EXPECT_TRUE(form.Button13->isEnabled());
    click(form.RadioButton2);
    EXPECT_FALSE(form.Button13->isEnabled());
    // The button is disabled at this point, so the click has no effect and the page stays.
    click(form.Button13);
    EXPECT_EQ(form.visiblePage(), form.Panel1_5);
    click(form.Button17);
    EXPECT_EQ(form.visiblePage(), form.Panel1);
    click(form.Button1);
    click(form.RadioButton1);
    click(form.Button13);
    EXPECT_EQ(form.visiblePage(), form.Panel2);
    click(form.Button6);
    EXPECT_EQ(form.visiblePage(), form.Panel1_5);
    EXPECT_TRUE(form.Button13->isEnabled()) << "selections persist";
    click(form.Button13);
    click(form.Button3);
    EXPECT_EQ(form.visiblePage(), form.Panel3);
    click(form.Button10);
    EXPECT_EQ(form.visiblePage(), form.Panel2);
    click(form.Button3);
    click(form.Button7);
    EXPECT_EQ(form.visiblePage(), form.Panel4);
    click(form.Button12);
    EXPECT_EQ(form.visiblePage(), form.Panel3);
    EXPECT_EQ(ends, 0);
}

// The default is worked out when Button13 is clicked, not when the form is made: /opt/Framory for
// an administrator, a folder below the user's documents for anyone else.
TEST_F(SetupWizardTest, DefaultDestinationDependsOnAdministrator)
{
    EXPECT_EQ(form.Edit1->text(), "/opt/Framory");
    click(form.Button1);
    click(form.RadioButton1);
    admin = true;
    click(form.Button13);
    EXPECT_EQ(form.Edit1->text(), "/opt/Framory");

    // A user's own choice is replaced each time the agreement page is left.
    admin = false;
    form.Edit1->setText("/somewhere/else");
    click(form.Button6);
    click(form.Button13);
    EXPECT_EQ(form.Edit1->text(), sandbox.path() + "/Documents/Framory");

    // Browse replaces the whole text, without a product sub-folder.
    form.chooseFolder = [this](const QString&) { return sandbox.path() + "/Chosen"; };
    click(form.Button5);
    EXPECT_EQ(form.Edit1->text(), sandbox.path() + "/Chosen");
    // An empty string is how the folder dialog reports that it was cancelled.
    form.chooseFolder = [](const QString&) { return QString(); };
    click(form.Button5);
    EXPECT_EQ(form.Edit1->text(), sandbox.path() + "/Chosen") << "a cancelled dialog keeps the text";
}

TEST_F(SetupWizardTest, ReadyPageEchoesTheChoices)
{
    // All four combinations are tried, so a label tied to the wrong check box would be noticed.
    const struct {
        bool desktop, quickLaunch;
    } cases[] = {{true, true}, {false, false}, {true, false}, {false, true}};
    click(form.Button1);
    click(form.RadioButton1);
    click(form.Button13);
    form.Edit1->setText("/my/place");
    click(form.Button3);
    for (const auto& c : cases) {
        form.CheckBox1->setChecked(c.desktop);
        form.CheckBox2->setChecked(c.quickLaunch);
        click(form.Button7);
        EXPECT_EQ(form.Label20->text(), "/my/place");
        EXPECT_EQ(form.Label30->text(), "/my/place");
        // These labels count as visible only while their page is shown, so they are checked before
        // Button12 leads back to the tasks.
        EXPECT_EQ(form.Label25->isVisible(), c.desktop);
        EXPECT_EQ(form.Label26->isVisible(), c.quickLaunch);
        click(form.Button12);
    }
}

TEST_F(SetupWizardTest, CancelAsksTheExitConfirmation)
{
    // Every Cancel before installing, answered No then Yes.
    const std::vector<std::pair<QFrame*, QPushButton*>> cancels{{form.Panel1, form.Button2},
                                                                {form.Panel1_5, form.Button16},
                                                                {form.Panel2, form.Button4},
                                                                {form.Panel3, form.Button8},
                                                                {form.Panel4, form.Button11}};
    // Accepts the agreement on a walk to the ready page and then returns to the first one. The
    // loop below can then step forward page by page with Button13 already enabled.
    click(form.Button1);
    click(form.RadioButton1);
    click(form.Button13);
    click(form.Button3);
    click(form.Button7);
    click(form.Button12);
    click(form.Button10);
    click(form.Button6);
    click(form.Button17);
    for (const auto& [page, cancel] : cancels) {
        ASSERT_EQ(form.visiblePage(), page);
        // Made anew for each page, so seen holds only this page's box and the single answer No is
        // there for it.
        MessageBoxDriver no({QMessageBox::No});
        click(cancel);
        ASSERT_EQ(no.seen.size(), 1u);
        EXPECT_EQ(no.seen[0].title, "Tip");
        EXPECT_EQ(no.seen[0].text, kExitText);
        EXPECT_EQ(no.seen[0].icon, QMessageBox::NoIcon);
        EXPECT_EQ(no.seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(ends, 0);
        EXPECT_EQ(form.visiblePage(), page);
        // After No the test moves on to the next page by its own button. Panel4 is the last page
        // and has no branch, so the Yes below is given there, through Button11.
        if (page == form.Panel1)
            click(form.Button1);
        else if (page == form.Panel1_5)
            click(form.Button13);
        else if (page == form.Panel2)
            click(form.Button3);
        else if (page == form.Panel3)
            click(form.Button7);
    }
    MessageBoxDriver yes({QMessageBox::Yes});
    click(form.Button11);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(exitCodes, QList<int>{1}) << "Setup ended without installing";
    EXPECT_TRUE(form.ProgramEnded);
}

TEST_F(SetupWizardTest, ClosingTheWindowAsksExceptOnTheFinishPage)
{
    {
        // The block ends this driver, and its timer with it, before the second part sets up
        // another one.
        MessageBoxDriver no({QMessageBox::No});
        EXPECT_FALSE(form.close());
        ASSERT_EQ(no.seen.size(), 1u);
        EXPECT_EQ(no.seen[0].text, kExitText);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(ends, 0);
    }
    walkToReady(sandbox.path() + "/inst");
    click(form.Button9);
    ASSERT_EQ(form.visiblePage(), form.Panel6);
    // With this box checked the finish button would launch the program. The check gives the empty
    // launched list below its meaning: closing ignores the choice.
    ASSERT_TRUE(form.CheckBox3->isChecked());
    // No box is expected. Should one open all the same, the driver answers and records it, and the
    // test fails where it would otherwise hang.
    MessageBoxDriver none;
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(none.seen.empty());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_TRUE(launched.isEmpty()) << "closing never launches the program";
}

TEST_F(SetupWizardTest, DestinationPageStatesTheRealSizeOfTheInstallation)
{
    // Every file the built installer carries, in whole mebibytes rounded up.
    AppendedPayload payload(FRAMORY_BIN_DIR "/FramorySetup");
    qint64 bytes = 0;
    for (const auto& e : payload.entries())
        bytes += e.size;
    ASSERT_GT(bytes, 0);
    // Adding one byte less than a mebibyte before dividing rounds up: 1048576 bytes give 1, one
    // byte more gives 2.
    const QString expected =
        QStringLiteral("The program requires at least %1 MB of disk space.").arg((bytes + 1048575) / 1048576);
    QStringList texts;
    // Looks through all labels of the page, so the test does not depend on which of them carries
    // the sentence.
    for (QLabel* l : form.Panel2->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(expected)) << texts.join(" | ").toStdString();
}

TEST_F(SetupWizardTest, InstallWritesTheInstallationAndFinishLaunches)
{
    // Neither of the two folders exists yet, so both have to be made and both have to appear in
    // the log.
    const QString dir = sandbox.path() + "/deep/inst";
    walkToReady(dir);
    MessageBoxDriver boxes;
    click(form.Button9);
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_EQ(form.visiblePage(), form.Panel6);
    // The form adds the trailing slash to the folder typed without one.
    EXPECT_EQ(form.InstallDir, dir + "/");
    EXPECT_EQ(form.Label30->text(), dir + "/Framory.png");
    EXPECT_EQ(form.ProgressBar1->value(), 13);
    // The same count as in the uninstall list: marker, 13 payload files, desktop launcher, four
    // menu entries, log and list.
    EXPECT_EQ(form.ListBox2->count(), 21);
    EXPECT_TRUE(QFileInfo::exists(dir + "/Uninstall.txt"));
    EXPECT_TRUE(QFileInfo::exists(sandbox.path() + "/applications/framory-framory.desktop"));
    // The folders Setup made are in its log, for the uninstaller.
    const QByteArray log = readAll(dir + "/Setup.log");
    for (const QString& made : {sandbox.path() + "/deep", dir, dir + "/LibAV"})
        EXPECT_TRUE(log.contains("Folder made: " + made.toUtf8() + "\n")) << log.toStdString();

    // The finish page's button launches the installed program and ends Setup, while closing the
    // window only does the latter.
    click(form.Button15);
    EXPECT_EQ(launched, QStringList{dir + "/Framory"});
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(exitCodes, QList<int>{0});
}

TEST_F(SetupWizardTest, CloseDuringInstallationEndsOnlyAfterIt)
{
    walkToReady(sandbox.path() + "/inst");
    // The request arrives while the installation lets window messages run.
    QTimer::singleShot(0, &form, [this] { form.close(); });
    MessageBoxDriver yes({QMessageBox::Yes});
    click(form.Button9);
    ASSERT_EQ(yes.seen.size(), 1u);
    EXPECT_EQ(yes.seen[0].text, kExitText);
    // Yes does not break off the copying. The wish to leave is kept until the installation is
    // complete, and Setup then ends once.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(exitCodes, QList<int>{0}) << "the installation was complete";
    EXPECT_EQ(form.ListBox2->count(), 21) << "the installation ran to its end";
    EXPECT_TRUE(QFileInfo::exists(sandbox.path() + "/inst/Uninstall.txt"));
}

// The earlier pages let an empty destination through; it is refused only when Button9 is to start
// the installation.
TEST_F(SetupWizardTest, EmptyDestinationIsReportedAndReadyPageStays)
{
    walkToReady("");
    MessageBoxDriver ok;
    click(form.Button9);
    ASSERT_EQ(ok.seen.size(), 1u);
    EXPECT_EQ(ok.seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(form.visiblePage(), form.Panel4);
    EXPECT_EQ(ends, 0);
}

TEST_F(SetupWizardTest, UncreatableFolderReturnsToDestination)
{
    // A file in place of a parent folder makes the creation fail for every account, root included.
    writeFile(sandbox.path() + "/file", "x");
    walkToReady(sandbox.path() + "/file/inst");
    MessageBoxDriver ok;
    click(form.Button9);
    ASSERT_EQ(ok.seen.size(), 1u);
    EXPECT_EQ(ok.seen[0].title, "Setup-FRAMORY");
    EXPECT_EQ(ok.seen[0].text,
              "Create folder failed ! \nPlease check your system privileges,if you don't "
              "convinced that,you can setup to recommended directory.");
    EXPECT_EQ(form.visiblePage(), form.Panel2);
    // The text that failed is replaced by the default destination, here the one for a user who is
    // not an administrator.
    EXPECT_EQ(form.Edit1->text(), sandbox.path() + "/Documents/Framory");
    // The folder is made before anything else, so its failure leaves no launchers or menu entries
    // behind.
    EXPECT_FALSE(QFileInfo::exists(sandbox.path() + "/applications"));
}

TEST_F(SetupWizardTest, LibAVThatCannotBeMadeStopsOnTheInstallingPage)
{
    // The destination itself exists, so LibAV is the one folder that fails.
    QDir().mkpath(sandbox.path() + "/inst");
    writeFile(sandbox.path() + "/inst/LibAV", "a file in the way");
    walkToReady(sandbox.path() + "/inst");
    MessageBoxDriver ok;
    click(form.Button9);
    ASSERT_EQ(ok.seen.size(), 1u);
    EXPECT_EQ(ok.seen[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(ok.seen[0].text.contains("LibAV"));
    // Unlike a destination that cannot be made, this failure does not lead back to an earlier
    // page.
    EXPECT_EQ(form.visiblePage(), form.Panel5);
    EXPECT_FALSE(QFileInfo::exists(sandbox.path() + "/inst/Framory")) << "no payload file is written";
    EXPECT_EQ(ends, 0);
    // The only way on is closing, and Setup then says it did not install.
    MessageBoxDriver yes({QMessageBox::Yes});
    form.close();
    EXPECT_EQ(exitCodes, QList<int>{1});
}

TEST_F(SetupWizardTest, PayloadFailureStillListsAndEnds)
{
    form.Payload = std::make_unique<FakePayload>("x", 3);
    walkToReady(sandbox.path() + "/inst");
    MessageBoxDriver ok;
    click(form.Button9);
    ASSERT_EQ(ok.seen.size(), 1u);
    EXPECT_TRUE(ok.seen[0].text.startsWith("Setup be damaged!"));
    // No further click was needed: after a payload failure Setup ends by itself once the list is
    // written.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(exitCodes, QList<int>{1});
    // marker, two payload files, desktop, four group entries, the log, the
    // list itself
    EXPECT_EQ(form.ListBox2->count(), 10);
}

TEST_F(SetupWizardTest, CancelWhileInstallingDoesNothing)
{
    walkToReady(sandbox.path() + "/inst");
    MessageBoxDriver none;
    // Reach the installing page as the installation shows it.
    form.Panel4->hide();
    // The page is swapped by hand and no installation runs behind it, so the test sees the effect
    // of Button14 alone.
    form.Panel5->show();
    click(form.Button14);
    // Gives the driver's 10 ms timer several turns, so that a box which opened would have been
    // seen.
    QTest::qWait(50);
    EXPECT_TRUE(none.seen.empty());
    EXPECT_EQ(form.visiblePage(), form.Panel5);
    EXPECT_EQ(ends, 0);
}

} // namespace
