#pragma once
// Framory's own help window: the compiled help file's contents on the left,
// its pages on the right in a text browser that reads pages, style sheets
// and pictures straight from the file. Links between pages stay inside the
// window; addresses outside the file go to the desktop.
#include "app/shell/ChmArchive.h"

#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;

namespace framory {

// One line of the contents: its caption, the page it opens (an archive path,
// possibly with a #fragment; empty for a heading) and its depth.
struct ContentsEntry {
    QString name;
    QString local;
    int depth = 0;
};

// Reads a contents file (.hhc, an HTML list of sitemap objects).
std::vector<ContentsEntry> ParseContents(const QByteArray& hhc);

// Addresses of the help file's pages: "chm:/page.html".
QUrl HelpUrl(const QString& archivePath);

class HelpBrowser : public QTextBrowser {
public:
    HelpBrowser(const ChmArchive& archive, QWidget* parent);
    QVariant loadResource(int type, const QUrl& name) override;

private:
    const ChmArchive& archive_;
};

class THelpWindow : public QWidget {
public:
    explicit THelpWindow(std::unique_ptr<ChmArchive> archive);

    void ShowPage(const QUrl& url);

    const ChmArchive& Archive() const { return *archive_; }
    HelpBrowser* browser;
    QTreeWidget* contents;
    QToolButton* backButton;
    QToolButton* forwardButton;
    QToolButton* homeButton;

private:
    void FillContents();
    void FollowLink(const QUrl& url);
    void SourceChanged(const QUrl& url);
    std::unique_ptr<ChmArchive> archive_;
    QUrl home_;
};

// Shows the help file in the help window (one window per file, raised when
// already open). A file that cannot be read gets a message naming it.
// Returns the window, or nullptr when the file could not be opened.
THelpWindow* ShowHelpWindow(const QString& fileName, QWidget* messageParent = nullptr);

} // namespace framory
