// The confirmation box: modes, answer flags, faces from the main window's
// grid, the right button, the close button and the long-file-name rule.
#include "app/shell/ConfirmBox.h"
#include "app/shell/WindowLook.h"
#include "ShellTestSupport.h"

#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives the confirmation box through framory::Ask, which returns only once the box is closed.
// Each test therefore registers an OnModal handler first; the handler records what the open box
// shows and then clicks or closes it, and the checks on those records follow after Ask returns.
// The box, sure_Form, outlives a question, so several tests ask twice to see that no answer, tool
// tip or size is left over. Expected button faces are cut from the picture on the main window, and
// CentringArea is tested on plain rectangles.
struct Layout {
    QString name;
    bool visible;
    int left;
};

// Has to be called while the box is open, since isVisible is false for every child of a hidden
// window.
std::vector<Layout> Buttons(Tsure_Form* box)
{
    std::vector<Layout> out;
    for (TKivImage* b : {box->OK_button, box->YESALL_button, box->NO_button, box->cancel_button})
        out.push_back({b->objectName(), b->isVisible(), b->x()});
    return out;
}

// Column and row are pixel offsets, not cell numbers: faces are 75 x 29, so (150, 87) is the third
// face in the fourth row.
QImage GridFace(int column, int row) { return Form1->main_button3->Picture().copy(column, row, 75, 29); }

// QImage's comparison treats different formats as different images, so the face is brought to the
// grid's format first.
QImage Face(TKivImage* b) { return b->Picture().convertToFormat(GridFace(0, 0).format()); }

class ConfirmBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        shelltest::EnsureForms();
        // on screen, where the boxes are centred over it
        Form1->show();
        // The box position expected below counts from this corner: 395 + 100 - 181 = 314 and 265 +
        // 50 - 98 = 217, with halves rounded down.
        Form1->move(100, 50);
    }
};

TEST_F(ConfirmBox, EachModeLaysOutItsButtons)
{
    struct Case {
        int mode;
        std::vector<std::pair<QString, int>> shown; // name, left
    };
    // Four buttons of 75 pixels stand edge to edge at 32, 107, 182 and 257; with fewer buttons the
    // lefts are different, so a button has no fixed place of its own.
    const Case cases[] = {
        {0, {{"OK_button", 96}, {"cancel_button", 192}}},
        {1, {{"OK_button", 142}}},
        {2, {{"OK_button", 32}, {"YESALL_button", 107}, {"NO_button", 182}, {"cancel_button", 257}}},
    };
    for (const Case& c : cases) {
        std::vector<Layout> seen;
        QString label;
        QPoint at;
        // Everything is copied out before the close click, because the layout can only be seen
        // while the box is up.
        const auto modal1 = shelltest::OnModal<Tsure_Form>([&](Tsure_Form* box) {
            seen = Buttons(box);
            label = box->Label1->text();
            at = box->pos();
            box->KivButton2Click();
        });
        // Leading blanks must survive and the carriage return must reach the label as a line feed.
        framory::Ask(Form1, framory::BoxButtons(c.mode), QStringLiteral("   two\rlines"));
        EXPECT_EQ(label, "   two\nlines") << "mode " << c.mode;
        // centred over the caller: 790/2 + 100 - 363/2, 530/2 + 50 - 197/2
        EXPECT_EQ(at, QPoint(314, 217));
        for (const Layout& l : seen) {
            // A button not listed for the mode must be hidden; its left edge is then of no
            // interest and is not compared.
            const auto it = std::find_if(c.shown.begin(), c.shown.end(), [&](auto& s) { return s.first == l.name; });
            EXPECT_EQ(l.visible, it != c.shown.end()) << l.name.toStdString() << " mode " << c.mode;
            if (it != c.shown.end())
                EXPECT_EQ(l.left, it->second) << l.name.toStdString();
        }
    }
}

// Boxes are centred over the owner's frame, but not over a frame the window
// manager is still making: a box opened at start-up (a name on the command
// line that is no file) once landed centred on the main window's corner,
// the frame then being 1 x 1 there.
TEST(CentringArea, AFrameThatDoesNotHoldTheWindowIsNoFrameYet)
{
    const QRect window(245, 135, 790, 530);
    struct Case {
        const char* what;
        QRect frame;
        QRect area;
    };
    // The frame counts only if it holds the whole window: 240..1039 by 110..669 encloses 245..1034
    // by 135..664, while a 1 x 1 frame does not, and the window itself is used.
    const Case cases[] = {
        {"frame being made", QRect(245, 135, 1, 1), window},
        {"frame made at the screen's corner", QRect(0, 0, 1, 1), window},
        {"title bar and borders", QRect(240, 110, 800, 560), QRect(240, 110, 800, 560)},
        {"no frame", window, window},
    };
    for (const Case& c : cases)
        EXPECT_EQ(framory::CentringArea(c.frame, window), c.area) << c.what;
}

TEST_F(ConfirmBox, EachButtonGivesItsAnswer)
{
    using framory::BoxAnswer;
    struct Case {
        const char* button;
        BoxAnswer answer;
    };
    const Case cases[] = {
        {"OK_button", BoxAnswer::Ok},         {"YESALL_button", BoxAnswer::YesAll}, {"NO_button", BoxAnswer::No},
        {"cancel_button", BoxAnswer::Cancel}, {"KivButton2", BoxAnswer::Closed}, // the close button answers nothing
    };
    for (const Case& c : cases) {
        const auto modal2 = shelltest::OnModal<Tsure_Form>([&](Tsure_Form* box) {
            // The lookup goes by object name, so the strings in the table must match the names the
            // form gives its buttons.
            auto* b = box->findChild<QWidget*>(c.button);
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
        });
        EXPECT_EQ(framory::Ask(Form1, framory::BoxButtons::OkYesAllNoCancel, QStringLiteral("question")), c.answer)
            << c.button;
        // The form still exists after the answer and is merely hidden, ready for the next
        // question.
        EXPECT_FALSE(sure_Form->isVisible());
    }
}

TEST_F(ConfirmBox, FacesComeFromTheGridAndTheRightButtonIsIgnored)
{
    bool stayedOpen = false;
    QImage normal, pressed, afterRight, hover;
    // The order matters: the right button is tried first, while the box must stay open and
    // unchanged, because releasing the middle button answers the question. Between middle press
    // and release the pressed face is on show, and after the release the hover face.
    const auto modal4 = shelltest::OnModal<Tsure_Form>([&](Tsure_Form* box) {
        normal = Face(box->cancel_button);
        QTest::mousePress(box->cancel_button, Qt::RightButton, {}, QPoint(10, 10));
        QTest::mouseRelease(box->cancel_button, Qt::RightButton, {}, QPoint(10, 10));
        afterRight = Face(box->cancel_button);
        stayedOpen = box->isVisible();
        QTest::mousePress(box->cancel_button, Qt::MiddleButton, {}, QPoint(10, 10));
        pressed = Face(box->cancel_button);
        QTest::mouseRelease(box->cancel_button, Qt::MiddleButton, {}, QPoint(10, 10));
        hover = Face(box->cancel_button);
    });
    const framory::BoxAnswer answer = framory::Ask(Form1, framory::BoxButtons::OkCancel, QStringLiteral("sure?"));
    // Row 87 holds the Cancel faces, with normal at 0, hover at 75 and pressed at 150.
    EXPECT_EQ(normal, GridFace(0, 87));
    EXPECT_EQ(afterRight, normal);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(pressed, GridFace(150, 87));
    EXPECT_EQ(hover, GridFace(75, 87));
    EXPECT_EQ(answer, framory::BoxAnswer::Cancel) << "the middle button answers";
    // With a blank grid all the face comparisons above would pass; this shows that at least normal
    // and hover can be told apart.
    EXPECT_NE(GridFace(0, 87), GridFace(75, 87)) << "the grid's looks differ";
}

TEST_F(ConfirmBox, AnAnswerIsNotCarriedToTheNextQuestion)
{
    using framory::BoxAnswer;
    const auto modal5 = shelltest::OnModal<Tsure_Form>(
        [](Tsure_Form* box) { QTest::mouseClick(box->YESALL_button, Qt::LeftButton, {}, QPoint(10, 10)); });
    // The first answer has to be YesAll for the second question to prove anything, hence the
    // ASSERT.
    ASSERT_EQ(framory::Ask(Form1, framory::BoxButtons::OkYesAllNoCancel, QStringLiteral("first")), BoxAnswer::YesAll);
    const auto modal6 = shelltest::OnModal<Tsure_Form>([](Tsure_Form* box) { box->KivButton2Click(); });
    // Closing the box without a choice must give Closed, not the YesAll of the question before.
    EXPECT_EQ(framory::Ask(Form1, framory::BoxButtons::OkYesAllNoCancel, QStringLiteral("second")), BoxAnswer::Closed);
}

TEST_F(ConfirmBox, LongFileNamesAreCutWithTheFullNameAsToolTip)
{
    const QString rest = QStringLiteral("\ralready exist,overwrite currently file?");
    const QString name40 = QString(36, QLatin1Char('a')) + QStringLiteral(".jpg");
    // One character over the limit: 1 + 36 + 4 = 41.
    const QString name41 = QStringLiteral("b") + name40;
    ASSERT_EQ(name40.size(), 40);

    struct Case {
        QString name;
        QString shown;
        QString tip;
    };
    // A name of 40 characters is shown whole and gets no tool tip. The one of 41 keeps its first
    // 40, which end in ".jp", followed by "...", and the full name moves to the tool tip.
    const Case cases[] = {
        {name40, name40, QString()},
        {name41, name41.left(40) + QStringLiteral("..."), name41},
    };
    for (const Case& c : cases) {
        QString message, tip;
        const auto modal7 = shelltest::OnModal<Tsure_Form>([&](Tsure_Form* box) {
            // Message() still holds the carriage return as passed in, unlike the label's text, so
            // it can be compared with rest directly.
            message = box->Message();
            tip = box->Label1->toolTip();
            box->KivButton2Click();
        });
        framory::AskAboutFile(Form1, framory::BoxButtons::OkYesAllNoCancel, c.name, rest);
        EXPECT_EQ(message, c.shown + rest);
        EXPECT_EQ(tip, c.tip);
        EXPECT_TRUE(sure_Form->Label1->toolTip().isEmpty()) << "the tool tip is off after the question";
    }
}

} // namespace

namespace {

TEST_F(ConfirmBox, ALongMessageWrapsAndTheBoxGrowsToShowAllOfIt)
{
    // The path has no blanks until its end, so wrapping at blanks alone could not keep it inside
    // the box.
    const QString reason = QStringLiteral(
        "   1 of the pictures could not be written!\r   cannot write "
        "/media/someone/a-rather-long-disk-label/a/rather/deep/destination/folder/for/the/"
        "pictures/of/the/holiday/in/summer/by/the/sea/with/the/whole/family/and/friends/"
        "echo-hereweare44.jpg: No space left on device\r   and 2 more reasons like this one");
    struct Seen {
        QSize box;
        QRect label;
        int buttonTop = 0;
        QString text;
        framory::BoxAnswer answer = framory::BoxAnswer::Closed;
    };
    const auto ask = [](const QString& message) {
        // The handler holds its own share of the record, so it never refers to a local of this
        // lambda that has gone.
        auto seen = std::make_shared<Seen>();
        const auto modal = shelltest::OnModal<Tsure_Form>([seen](Tsure_Form* box) {
            seen->box = box->size();
            seen->label = box->Label1->geometry();
            seen->buttonTop = box->OK_button->y();
            seen->text = box->Label1->text();
            QTest::mouseClick(box->OK_button, Qt::LeftButton, {}, QPoint(10, 10));
        });
        seen->answer = framory::Ask(Form1, framory::BoxButtons::Ok, message);
        return *seen;
    };
    const Seen longOne = ask(reason);
    EXPECT_GT(longOne.box.height(), 197);
    EXPECT_EQ(longOne.box.width(), 363);
    EXPECT_LE(longOne.label.right(), 363 - 10) << "no line runs past the box";
    EXPECT_LT(longOne.label.bottom(), longOne.buttonTop) << "the buttons stay below the text";
    // Below the button's top come its 29 pixels and a margin of 20. The box at its own size keeps
    // the same sum: 148 + 29 + 20 = 197.
    EXPECT_EQ(longOne.buttonTop + 29 + 20, longOne.box.height()) << "the buttons keep their place at the bottom";
    QString shown = longOne.text;
    // Zero-width spaces are invisible places where a line may break; they are taken out so that
    // the text can be compared with the message.
    shown.remove(QChar(0x200B));
    EXPECT_TRUE(shown.contains(QStringLiteral("No space left on device\n   and 2 more reasons like this one")))
        << "the whole text is shown";
    EXPECT_EQ(longOne.answer, framory::BoxAnswer::Ok);

    // the next short message has the box at its own size again
    const Seen shortOne = ask(QStringLiteral("          Please select output folder!"));
    EXPECT_EQ(shortOne.box, QSize(363, 197));
    EXPECT_EQ(shortOne.buttonTop, 148);
    EXPECT_EQ(shortOne.text, QStringLiteral("          Please select output folder!"));
}

} // namespace
