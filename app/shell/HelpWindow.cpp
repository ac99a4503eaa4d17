/*
 * Shows a compiled help file as a contents tree beside a page browser. ShowHelpWindow opens the
 * archive and keeps one window, used again for the same file. The tree is built from
 * ParseContents; tree entries, the Home button and links lead to the browser's setSource, and
 * loadResource then supplies pages and pictures from the archive alone. A changed page comes back
 * through SourceChanged, which marks its tree entry and sets the title. Places in the archive are
 * URLs with the scheme chm, and links to other schemes go to the desktop.
 */
#include "app/shell/HelpWindow.h"

#include "app/assets/Art.h"
#include "app/shell/Messages.h"
#include "app/shell/WindowLook.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QStringDecoder>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

namespace framory {

namespace {

// Gives the path to look up in the archive; fragment and query are left out, since they are not
// part of a file's name.
QString ArchivePathOf(const QUrl& url)
{
    QString path = url.path();
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return path;
}

QString HtmlUnescape(QString s)
{
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&#39;"), QLatin1String("'"));
    // Must come last: "&amp;lt;" stands for the text "&lt;", and replacing the ampersand earlier
    // would turn it into "<".
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

} // namespace

QUrl HelpUrl(const QString& archivePath)
{
    QUrl url;
    url.setScheme(QStringLiteral("chm"));
    // The fragment is split off by hand because setPath would take the "#" as part of the file
    // name. "page.html#top" becomes path "/page.html" with fragment "top".
    const qsizetype hash = archivePath.indexOf(QLatin1Char('#'));
    QString path = hash < 0 ? archivePath : archivePath.left(hash);
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    url.setPath(path);
    if (hash >= 0)
        url.setFragment(archivePath.mid(hash + 1));
    return url;
}

// Walks the tags in order, keeping the list depth and the entry being filled; an entry is added
// when its object closes. In a first list, an object with the params Name "Start" and Local
// "start.html" yields that name and link at depth 0.
std::vector<ContentsEntry> ParseContents(const QByteArray& hhc)
{
    // Only the tags that shape the list matter: <UL> and </UL> for depth,
    // <OBJECT type="text/sitemap"> ... </OBJECT> with its <param>s for an entry.
    const QString text = QStringDecoder(QStringDecoder::Utf8)(hhc);
    static const QRegularExpression tag(QStringLiteral("<\\s*(/?)\\s*(ul|object|param)\\b([^>]*)>"),
                                        QRegularExpression::CaseInsensitiveOption);
    // The value is in group 2, 3 or 4, for double quotes, single quotes or none.
    static const QRegularExpression attribute(QStringLiteral("(\\w+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"));
    std::vector<ContentsEntry> entries;
    // The first list brings this to 0, the depth of top entries.
    int depth = -1;
    bool inSitemap = false;
    ContentsEntry current;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        QMap<QString, QString> attrs;
        for (auto a = attribute.globalMatch(m.captured(3)); a.hasNext();) {
            const QRegularExpressionMatch am = a.next();
            QString value = am.captured(2);
            // A group that took no part in the match is null, so the next way of quoting is tried.
            if (value.isNull())
                value = am.captured(3);
            if (value.isNull())
                value = am.captured(4);
            // Attribute names are stored in lower case because HTML ignores their case.
            attrs.insert(am.captured(1).toLower(), HtmlUnescape(value));
        }
        if (name == QLatin1String("ul")) {
            depth += closing ? -1 : 1;
        } else if (name == QLatin1String("object")) {
            if (!closing) {
                // An object of another type switches this off, so its params are not taken for an
                // entry.
                inSitemap =
                    attrs.value(QStringLiteral("type")).compare(QLatin1String("text/sitemap"), Qt::CaseInsensitive) ==
                    0;
                // Raised to at least 0 for an object outside any list or after surplus closing
                // tags; FillContents converts the depth to an unsigned size.
                current = ContentsEntry{QString(), QString(), std::max(depth, 0)};
            } else if (inSitemap) {
                // An object with neither a name nor a link adds no entry.
                if (!current.name.isEmpty() || !current.local.isEmpty())
                    entries.push_back(current);
                inSitemap = false;
            }
        } else if (name == QLatin1String("param") && inSitemap) {
            const QString key = attrs.value(QStringLiteral("name")).toLower();
            // The first name wins, while a later link replaces an earlier one.
            if (key == QLatin1String("name") && current.name.isEmpty())
                current.name = attrs.value(QStringLiteral("value"));
            else if (key == QLatin1String("local"))
                current.local = attrs.value(QStringLiteral("value"));
        }
    }
    return entries;
}

// ------------------------------------------------------------------ browser
HelpBrowser::HelpBrowser(const ChmArchive& archive, QWidget* parent) : QTextBrowser(parent), archive_(archive)
{
    // links are followed by the window, which keeps outside addresses out
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    // On chm:/a/b.html, "pic.png" becomes chm:/a/pic.png.
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (url.scheme() == QLatin1String("chm")) {
        if (const auto data = archive_.Read(ArchivePathOf(url)))
            return *data;
        return QVariant();
    }
    // a help page never reaches the disk or the network
    Q_UNUSED(type);
    return QVariant();
}

// ------------------------------------------------------------------- window
THelpWindow::THelpWindow(std::unique_ptr<ChmArchive> archive)
    : QWidget(nullptr, Qt::Window), archive_(std::move(archive))
{
    setObjectName(QStringLiteral("HelpWindow"));
    // Closing deletes the window; ShowHelpWindow holds it in a QPointer for that reason.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(LoadAppIcon());
    const QString title = archive_->Title().isEmpty() ? QStringLiteral("Framory Help") : archive_->Title();
    setWindowTitle(title);
    resize(920, 640);

    backButton = new QToolButton(this);
    backButton->setText(QStringLiteral("Back"));
    // Back and Forward stay off until the browser reports history in their direction.
    backButton->setEnabled(false);
    forwardButton = new QToolButton(this);
    forwardButton->setText(QStringLiteral("Forward"));
    forwardButton->setEnabled(false);
    homeButton = new QToolButton(this);
    homeButton->setText(QStringLiteral("Home"));
    auto* bar = new QHBoxLayout;
    bar->addWidget(backButton);
    bar->addWidget(forwardButton);
    bar->addWidget(homeButton);
    bar->addStretch();

    auto* split = new QSplitter(this);
    contents = new QTreeWidget(split);
    contents->setObjectName(QStringLiteral("contents"));
    contents->setHeaderHidden(true);
    contents->setColumnCount(1);
    // The browser refers to the window's archive and does not own one.
    browser = new HelpBrowser(*archive_, split);
    browser->setObjectName(QStringLiteral("browser"));
    split->addWidget(contents);
    split->addWidget(browser);
    split->setStretchFactor(1, 1);
    split->setSizes({240, 680});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(split, 1);

    connect(backButton, &QToolButton::clicked, browser, &QTextBrowser::backward);
    connect(forwardButton, &QToolButton::clicked, browser, &QTextBrowser::forward);
    // home_ is read at the click, so it may be set after this connection is made.
    connect(homeButton, &QToolButton::clicked, this, [this] { ShowPage(home_); });
    connect(browser, &QTextBrowser::backwardAvailable, backButton, &QToolButton::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, forwardButton, &QToolButton::setEnabled);
    connect(browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { FollowLink(url); });
    // Connected before the first page is shown, so that page also gets its title and tree entry.
    connect(browser, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) { SourceChanged(url); });
    // Activation covers the keyboard, the click handler below a single mouse click. Entries
    // without a page hold no URL and do nothing in either.
    connect(contents, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const QUrl url = item->data(0, Qt::UserRole).toUrl();
        if (url.isValid())
            ShowPage(url);
    });
    connect(contents, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const QUrl url = item->data(0, Qt::UserRole).toUrl();
        if (url.isValid())
            ShowPage(url);
    });

    // The tree must be filled before the first page loads, or SourceChanged would find no entry to
    // mark.
    FillContents();
    QString first = archive_->DefaultTopic();
    if (first.isEmpty()) {
        // With no first page given, the first .html or .htm file in the archive's order serves.
        for (const QString& f : archive_->Files())
            if (f.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) ||
                f.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive)) {
                first = f;
                break;
            }
    }
    home_ = HelpUrl(first);
    if (!first.isEmpty())
        ShowPage(home_);
}

void THelpWindow::FillContents()
{
    contents->clear();
    if (archive_->ContentsFile().isEmpty())
        return;
    const auto hhc = archive_->Read(archive_->ContentsFile());
    if (!hhc)
        return;
    // Holds the chain of entries from the top level down to the last one added.
    std::vector<QTreeWidgetItem*> parents;
    for (const ContentsEntry& e : ParseContents(*hhc)) {
        // Cuts the chain back to the new entry's ancestors. For depths 0, 1, 1, 0 the second and
        // third entries go under the first, and the fourth starts at the top. The minimum keeps
        // the chain from growing with null pointers when a depth skips a level; such an entry goes
        // under the last one added.
        parents.resize(std::min<std::size_t>(parents.size(), std::size_t(e.depth)));
        QTreeWidgetItem* item = parents.empty() ? new QTreeWidgetItem(contents) : new QTreeWidgetItem(parents.back());
        item->setText(0, e.name.isEmpty() ? e.local : e.name);
        if (!e.local.isEmpty())
            item->setData(0, Qt::UserRole, HelpUrl(e.local));
        parents.push_back(item);
    }
    contents->expandAll();
}

// A URL without the chm scheme, relative ones included, goes through FollowLink, which resolves it
// or hands it to the desktop.
void THelpWindow::ShowPage(const QUrl& url)
{
    if (url.scheme() != QLatin1String("chm")) {
        FollowLink(url);
        return;
    }
    browser->setSource(url);
}

void THelpWindow::FollowLink(const QUrl& link)
{
    const QUrl url = link.isRelative() ? browser->source().resolved(link) : link;
    if (url.scheme() == QLatin1String("chm")) {
        // A link to a place on the page already shown only scrolls, without loading the page
        // again.
        if (url.path() == browser->source().path() && url.hasFragment())
            browser->scrollToAnchor(url.fragment());
        else
            browser->setSource(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

void THelpWindow::SourceChanged(const QUrl& url)
{
    const QString page = ArchivePathOf(url);
    // Marks the first entry for the page. Fragments are ignored, so of several entries into one
    // page the topmost is chosen; with no match the current entry stays.
    for (QTreeWidgetItemIterator it(contents); *it; ++it) {
        const QUrl target = (*it)->data(0, Qt::UserRole).toUrl();
        if (target.isValid() && ArchivePathOf(target).compare(page, Qt::CaseInsensitive) == 0) {
            // Setting the current item raises neither the click nor the activation signal, so the
            // page is not loaded a second time.
            contents->setCurrentItem(*it);
            break;
        }
    }
    const QString pageTitle = browser->documentTitle();
    const QString title = archive_->Title().isEmpty() ? QStringLiteral("Framory Help") : archive_->Title();
    // A page titled "Tags" in an archive without a title shows "Tags - Framory Help".
    setWindowTitle(pageTitle.isEmpty() ? title : pageTitle + QStringLiteral(" - ") + title);
}

THelpWindow* ShowHelpWindow(const QString& fileName, QWidget* messageParent)
{
    // Becomes null by itself once the closed window is deleted.
    static QPointer<THelpWindow> window;
    static QString shownFile;
    // The same file brings the open window forward, still on the page it was showing.
    if (window && shownFile == fileName) {
        window->show();
        window->raise();
        window->activateWindow();
        return window;
    }
    QString error;
    // Opened before the old window is closed, so a failure leaves that window as it was.
    auto archive = ChmArchive::Open(fileName, &error);
    if (!archive) {
        ShowMessage(messageParent, QStringLiteral("The help file cannot be opened:\n%1\n(%2)").arg(fileName, error));
        return nullptr;
    }
    if (window)
        window->close();
    window = new THelpWindow(std::move(archive));
    shownFile = fileName;
    // over the window it was asked from (the screen's middle when alone),
    // not wherever the window manager finds room, which is the screen's
    // corner over the main window
    CentreOver(window, messageParent);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace framory
