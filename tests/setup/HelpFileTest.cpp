// The compiled help file holds every page of the help sources.
#include "tests/setup/SetupTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

// Searches the built help file's raw bytes for the name of each help source, which compiled help
// keeps uncompressed in its directory; the minimum of ten sources stops an empty source folder
// passing.
TEST(HelpFileTest, CompiledHelpHoldsEveryPage)
{
    const QByteArray chm = readAll(FRAMORY_BIN_DIR "/Framory HELP.CHM");
    ASSERT_TRUE(chm.startsWith("ITSF")) << "not a compiled HTML help file";
    const QStringList pages = QDir(FRAMORY_SOURCE_DIR "/help/pages").entryList({"*.html", "*.css", "*.hhc", "*.hhk"});
    ASSERT_GE(pages.size(), 10);
    for (const QString& page : pages)
        EXPECT_TRUE(chm.contains(("/" + page).toUtf8())) << page.toStdString() << " missing from the help file";
}
