// Videos that come from outside the Open dialog: dropped on the main window.
// They open exactly as one picked in the dialog does, and anything that is
// not a local file is refused before it lands.
#include "app/shell/ConfirmBox.h"
#include "app/preview/MainWindow.h"
#include "ShellTestSupport.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using shelltest::kCorpus;
using shelltest::kRefused;

class DropOnWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        shelltest::EnsureFormsThatOpenVideos();
        Form1->show();
    }

    // Drags `data` over the window and drops it at the player. Returns
    // whether the window took the drag, and the refusal box's text if one
    // came up.
    static bool Drop(QMimeData* data, QString* boxMessage)
    {
        const QPointF at(240, 200);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form1, &enter);
        if (!enter.isAccepted())
            return false;
        const auto modal = shelltest::OnModal<Tsure_Form>([boxMessage](Tsure_Form* box) {
            *boxMessage = box->Message();
            QTest::mouseClick(box->OK_button, Qt::LeftButton, {}, QPoint(10, 10));
        });
        QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form1, &drop);
        EXPECT_TRUE(drop.isAccepted());
        // the opening starts once the drop has returned to the drag source
        QTest::qWait(50);
        return true;
    }

    static QMimeData* Files(const QStringList& files)
    {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& f : files)
            urls << QUrl::fromLocalFile(f);
        data->setUrls(urls);
        return data;
    }
};

TEST_F(DropOnWindow, VideoFileOpensAsFromTheOpenButton)
{
    QString box;
    const std::unique_ptr<QMimeData> data(Files({kCorpus + "clip160x120_25fps_10.9s.avi"}));
    ASSERT_TRUE(Drop(data.get(), &box));
    EXPECT_EQ(box, QString());
    EXPECT_EQ(Form1->path->text(), kCorpus + "clip160x120_25fps_10.9s.avi");
    EXPECT_EQ(Form1->size_info->text(), "160 x 120");
    EXPECT_TRUE(Form1->PLAY_BUTTON->isEnabled());
    EXPECT_TRUE(Form1->OPEN_BUTTON->isEnabled());
    EXPECT_EQ(Form1->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(DropOnWindow, OtherFilesGetTheUsualRefusal)
{
    for (const QString& name :
         {QStringLiteral("corrupt.avi"), QStringLiteral("audio_only.wav"), QStringLiteral("no such file.avi")}) {
        QString box;
        const QString shownBefore = Form1->path->text();
        const std::unique_ptr<QMimeData> data(Files({kCorpus + name}));
        ASSERT_TRUE(Drop(data.get(), &box)) << name.toStdString();
        // a name that is not there says so
        const QString expected = name.startsWith(QLatin1String("no such"))
                                     ? QStringLiteral("   This file does not exist:\r   ") + kCorpus + name
                                     : kRefused;
        EXPECT_EQ(box, expected) << name.toStdString();
        // the video open before, if any, stays
        EXPECT_EQ(Form1->path->text(), shownBefore) << name.toStdString();
        EXPECT_TRUE(Form1->OPEN_BUTTON->isEnabled());
    }
}

TEST_F(DropOnWindow, NothingButALocalFileIsTaken)
{
    QString box;
    auto text = std::make_unique<QMimeData>();
    text->setText(kCorpus + "clip160x120_25fps_10.9s.avi");
    EXPECT_FALSE(Drop(text.get(), &box)) << "plain text";

    auto remote = std::make_unique<QMimeData>();
    remote->setUrls({QUrl("https://example.org/clip.avi")});
    EXPECT_FALSE(Drop(remote.get(), &box)) << "an address";

    // while a video is being opened the window takes no other
    const std::unique_ptr<QMimeData> data(Files({kCorpus + "clip160x120_25fps_10.9s.avi"}));
    Form1->OPEN_BUTTON->setEnabled(false);
    EXPECT_FALSE(Drop(data.get(), &box)) << "during an opening";
    Form1->OPEN_BUTTON->setEnabled(true);
    EXPECT_EQ(box, QString());
}

TEST_F(DropOnWindow, TextFieldsLeaveTheDropToTheWindow)
{
    for (QLineEdit* edit : Form1->findChildren<QLineEdit*>())
        EXPECT_FALSE(edit->acceptDrops()) << edit->objectName().toStdString();
    EXPECT_TRUE(Form1->acceptDrops());
}

} // namespace
