// The help window over the compiled help file the build makes: every page
// opens, every link between pages lands on a page (and an anchor) that
// exists, the contents lead to the pages, and the Help button opens it.
#include "app/shell/ChmArchive.h"
#include "app/shell/HelpWindow.h"
#include "app/preview/MainWindow.h"
#include "ShellTestSupport.h"

#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace {

// Opens the built help file as an archive, puts it in a help window and walks through pages, links
// and contents by way of the window's own browser and tree. The archive is handed to the window,
// so the tests read it back through Archive() to check link targets independently of what is
// displayed. Further tests feed the contents parser a small list, and reach the window from the
// main form's Help button, with a good file, or from ShowHelpWindow with files that cannot be
// read.
const QString kHelpFile = QStringLiteral(FRAMORY_BIN_DIR "/Framory HELP.CHM");

// Every link target of the page on show, as written.
QStringList Links(const QTextDocument* doc)
{
    QStringList links;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            // One link can be split into several fragments where its formatting changes, and a
            // page may repeat a link; the contains check keeps one entry for each target.
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isAnchor() && !f.anchorHref().isEmpty() && !links.contains(f.anchorHref()))
                links << f.anchorHref();
        }
    return links;
}

// Returns null if the archive does not open, so callers must assert on the result before using it.
std::unique_ptr<framory::THelpWindow> OpenHelp()
{
    auto archive = framory::ChmArchive::Open(kHelpFile);
    if (!archive)
        return nullptr;
    auto w = std::make_unique<framory::THelpWindow>(std::move(archive));
    // The unique_ptr owns the window. Were it to delete itself on closing, it would be destroyed a
    // second time here.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    return w;
}

TEST(HelpWindow, EveryPageOpensAndItsLinksResolve)
{
    const auto w = OpenHelp();
    ASSERT_TRUE(w) << kHelpFile.toStdString();
    const framory::ChmArchive& chm = w->Archive();
    QStringList pages;
    for (const QString& f : chm.Files())
        if (f.endsWith(".html"))
            pages << f;
    // Without a lower bound, an archive with no pages would pass, since the loop below would have
    // nothing to check.
    ASSERT_GE(pages.size(), 15);
    int linksBetweenPages = 0;

    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        w->ShowPage(framory::HelpUrl(page));
        EXPECT_EQ(w->browser->source().path(), page);
        EXPECT_FALSE(w->browser->documentTitle().isEmpty());
        EXPECT_GT(w->browser->toPlainText().trimmed().size(), 40);
        // the page's style sheet comes out of the help file as well
        EXPECT_TRUE(w->browser->loadResource(QTextDocument::StyleSheetResource, QUrl("style.css")).isValid());

        for (const QString& href : Links(w->browser->document())) {
            // Links are relative to the page on show: "capture.html" on chm:/player.html becomes
            // chm:/capture.html.
            const QUrl target = w->browser->source().resolved(QUrl(href));
            if (target.scheme() != "chm")
                continue; // an address outside the file goes to the desktop
            SCOPED_TRACE(href.toStdString());
            ++linksBetweenPages;
            // The target is read from the archive rather than shown, so the browser stays on this
            // page and the remaining links resolve against the right base.
            const auto html = chm.Read(target.path());
            ASSERT_TRUE(html.has_value()) << "no such page";
            if (target.hasFragment()) {
                // An anchor may be written as id or name, in double quotes. The fragment is
                // escaped because characters such as a dot have a meaning of their own in a
                // pattern.
                const QRegularExpression anchor(
                    QString("(id|name)\\s*=\\s*\"%1\"").arg(QRegularExpression::escape(target.fragment())));
                EXPECT_TRUE(anchor.match(QString::fromUtf8(*html)).hasMatch()) << "no such anchor";
            }
        }
    }
    // every page links back to the first, and more
    EXPECT_GT(linksBetweenPages, pages.size());
}

TEST(HelpWindow, ContentsLeadToThePages)
{
    const auto w = OpenHelp();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->browser->source().path(), "/index.html") << "the help file's first page";
    ASSERT_GT(w->contents->topLevelItemCount(), 0);
    int entries = 0;
    // The iterator goes through nested entries as well as the top level, and entries counts them
    // all for the check at the end.
    for (QTreeWidgetItemIterator it(w->contents); *it; ++it, ++entries) {
        const QUrl url = (*it)->data(0, Qt::UserRole).toUrl();
        SCOPED_TRACE((*it)->text(0).toStdString());
        // Only the path is looked up, so an entry pointing at an anchor counts as present if its
        // page is.
        ASSERT_TRUE(w->Archive().Contains(url.path()));
        // Clearing the current item first means the check after the click cannot pass on a
        // selection left from the previous round.
        w->contents->setCurrentItem(nullptr);
        // The rectangle is in viewport coordinates, which is why the click goes to the viewport
        // and not to the tree.
        const QRect r = w->contents->visualItemRect(*it);
        QTest::mouseClick(w->contents->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_EQ(w->browser->source().path(), url.path());
        EXPECT_EQ(w->contents->currentItem(), *it);
    }
    EXPECT_GE(entries, 15);
}

TEST(HelpWindow, LinksStayInTheWindowWithHistory)
{
    const auto w = OpenHelp();
    ASSERT_TRUE(w);
    w->ShowPage(framory::HelpUrl("/player.html"));
    // Emitting the signal stands in for a click, so the test need not find the link's place on
    // screen.
    emit w->browser->anchorClicked(QUrl("capture.html"));
    EXPECT_EQ(w->browser->source().path(), "/capture.html");
    EXPECT_TRUE(w->windowTitle().contains(w->browser->documentTitle()));
    ASSERT_TRUE(w->backButton->isEnabled());
    w->backButton->click();
    EXPECT_EQ(w->browser->source().path(), "/player.html");
    w->forwardButton->click();
    EXPECT_EQ(w->browser->source().path(), "/capture.html");
    w->homeButton->click();
    EXPECT_EQ(w->browser->source().path(), "/index.html");
    // nothing outside the help file is read into the window
    EXPECT_FALSE(w->browser->loadResource(QTextDocument::HtmlResource, QUrl::fromLocalFile("/etc/passwd")).isValid());
}

TEST(HelpContents, NestedListsGiveDepths)
{
    // The site properties object stands outside the list and must give no entry. Tags come in both
    // cases, one name holds an escaped ampersand, and the last entry has no target.
    const QByteArray hhc = R"(<HTML><BODY>
<OBJECT type="text/site properties"><param name="Window Styles" value="0x800025"></OBJECT>
<UL>
  <LI><OBJECT type="text/sitemap"><param name="Name" value="Start &amp; more"><param name="Local" value="a.html"></OBJECT>
  <UL>
    <li><object type="text/sitemap"><param name="Name" value="Inner"><param name="Local" value="b.html#part"></object>
  </UL>
  <LI><OBJECT type="text/sitemap"><param name="Name" value="Heading"></OBJECT>
</UL></BODY></HTML>)";
    const auto entries = framory::ParseContents(hhc);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "Start & more");
    EXPECT_EQ(entries[0].local, "a.html");
    // Depth counts the lists around an entry less one, so the outer list is 0 and the list inside
    // it 1.
    EXPECT_EQ(entries[0].depth, 0);
    EXPECT_EQ(entries[1].local, "b.html#part");
    EXPECT_EQ(entries[1].depth, 1);
    EXPECT_EQ(framory::HelpUrl(entries[1].local), QUrl("chm:/b.html#part"));
    EXPECT_EQ(entries[2].name, "Heading");
    EXPECT_TRUE(entries[2].local.isEmpty());
    EXPECT_EQ(entries[2].depth, 0);
}

TEST(HelpButton, OpensTheHelpFileOfTheProgramFolderInTheHelpWindow)
{
    shelltest::EnsureForms();
    QTemporaryDir folder;
    // The copy is named in lower case, unlike kHelpFile, so the button has to find the file under
    // this spelling too.
    ASSERT_TRUE(QFile::copy(kHelpFile, folder.filePath("framory help.chm")));
    // ProgramFolder is given with its closing slash, which path() leaves off.
    Form1->ProgramFolder = folder.path() + "/";
    QTest::mouseClick(Form1->HELP_BUTTON, Qt::LeftButton, {}, QPoint(5, 5));
    framory::THelpWindow* shown = nullptr;
    // Help windows are picked out by type among all top-level widgets, and only a visible one
    // counts, as a hidden one would not show that the button worked.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* help = dynamic_cast<framory::THelpWindow*>(w); help && help->isVisible())
            shown = help;
    ASSERT_TRUE(shown) << "no help window";
    EXPECT_EQ(shown->browser->source().path(), "/index.html");
    // a second press raises the same window
    QTest::mouseClick(Form1->HELP_BUTTON, Qt::LeftButton, {}, QPoint(5, 5));
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* help = dynamic_cast<framory::THelpWindow*>(w); help && help->isVisible())
            ++windows;
    EXPECT_EQ(windows, 1);
    shown->close();
}

TEST(HelpButton, UnreadableHelpFileIsNamedInAMessage)
{
    QTemporaryDir folder;
    // The first file is never created; the second has only a few bytes of text, so it opens as a
    // file but not as an archive.
    for (const QString& name : {QStringLiteral("missing.chm"), QStringLiteral("garbage.chm")}) {
        const QString file = folder.filePath(name);
        if (name == "garbage.chm") {
            // The block ends the life of f, which closes the file and puts its bytes on disk
            // before the help window tries to read it.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("ITSF but nothing after it");
        }
        QString text;
        // The message box holds up ShowHelpWindow until it is accepted, so its text is taken here
        // first.
        const auto modal = shelltest::OnModal<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            box->accept();
        });
        EXPECT_EQ(framory::ShowHelpWindow(file), nullptr);
        EXPECT_TRUE(text.contains(file)) << text.toStdString();
    }
}

} // namespace
