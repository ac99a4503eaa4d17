// framory-convert: one conversion without a screen. It drives the program's
// real windows offscreen through their own handlers, as a user would: open
// the video, set the range, rate, size, filter, effect and mode, press Run,
// choose "To Folder " and the format in the conversion window, press Run
// there, answer overwrite questions with Yes all and the closing question
// with No.
#include "bench/convert/DialogAnswerer.h"

#include "app/convert/ConversionWindow.h"
#include "app/preview/EffectsWindow.h"
#include "app/preview/MainWindow.h"
#include "app/ProgramStart.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <optional>

namespace {

// Printed by main before the reason whenever Parse refuses the arguments.
const char* const kUsage =
    "usage: framory-convert VIDEO OUTDIR [--start S] [--end S] [--ips N]\n"
    "         [--format jpg|bmp|gif|tga|tif|pcx|png|ico|animgif] [--size WxH]\n"
    "         [--filter smooth|sharpen|sawtooth] [--effect NAME] [--quality N]\n"
    "         [--gif best|general|good] [--delay MS]\n";

// The position in this list is the number main looks for in the Tag property of the effect
// buttons, and the spelling must equal what Label11 shows afterwards. "Emboss" is entry 3, so the
// button with Tag 3 gets the click. Reordering or renaming an entry breaks that match.
const QStringList kEffects = {"None",    "Black/White", "GrayScale", "Emboss", "Invert", "Blur",
                              "Sharpen", "Noise",       "Brighten",  "Red",    "Green",  "Blue"};

// An empty optional means the option was not given, and main then leaves that field of the window
// as it stands. Only format and gif have defaults.
struct Options {
    QString video, outdir;
    std::optional<int> start, end;
    std::optional<double> ips;
    QString format = QStringLiteral("jpg");
    std::optional<QSize> size;
    // Index into the main window's ComboBox1, not a name: smooth is 0, sharpen 1, sawtooth 2.
    std::optional<int> filter;
    std::optional<QString> effect;
    std::optional<int> quality;
    QString gif = QStringLiteral("best");
    // Kept as text because it goes into the ani_delay field as typed; Parse does not check it.
    std::optional<QString> delay;
};

// Gives main its exit status for every refusal; 1 is reserved for a run that was stopped.
int Fail(const QString& why)
{
    std::fprintf(stderr, "framory-convert: %s\n", qPrintable(why));
    return 2;
}

// Stops at the first error with the reason in why; o may then be partly filled and must not be
// used. Options and the two positional arguments may come in any order.
bool Parse(const QStringList& args, Options& o, QString& why)
{
    QStringList positional;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(QLatin1String("--"))) {
            positional << a;
            continue;
        }
        // Every option takes a value, and this is tested before the name, so an unknown option in
        // last place is also reported as needing one.
        if (i + 1 >= args.size()) {
            why = a + QStringLiteral(" needs a value");
            return false;
        }
        // Stepping i here keeps the loop from reading the value as the next argument, even when it
        // begins with dashes.
        const QString v = args[++i];
        bool ok = true;
        if (a == QLatin1String("--start")) {
            // A failed conversion still fills the optional with 0; the shared test of ok after the
            // chain is what refuses it.
            o.start = v.toInt(&ok);
        } else if (a == QLatin1String("--end")) {
            o.end = v.toInt(&ok);
        } else if (a == QLatin1String("--ips")) {
            o.ips = v.toDouble(&ok);
        } else if (a == QLatin1String("--format")) {
            static const QStringList formats = {"jpg", "bmp", "gif", "tga", "tif", "pcx", "png", "ico", "animgif"};
            ok = formats.contains(v);
            o.format = v;
        } else if (a == QLatin1String("--size")) {
            const QStringList wh = v.split(QLatin1Char('x'));
            bool okw = false, okh = false;
            if (wh.size() == 2)
                o.size = QSize(wh[0].toInt(&okw), wh[1].toInt(&okh));
            // With other than two parts, as in "640" or "1x2x3", okw and okh are still false, so
            // the chain ends before it dereferences an o.size that may be empty.
            ok = okw && okh && o.size->width() > 0 && o.size->height() > 0;
        } else if (a == QLatin1String("--filter")) {
            const int f = QStringList{"smooth", "sharpen", "sawtooth"}.indexOf(v);
            ok = f >= 0;
            o.filter = f;
        } else if (a == QLatin1String("--effect")) {
            ok = kEffects.contains(v);
            o.effect = v;
        } else if (a == QLatin1String("--quality")) {
            o.quality = v.toInt(&ok);
            ok = ok && *o.quality >= 1 && *o.quality <= 100;
        } else if (a == QLatin1String("--gif")) {
            ok = QStringList{"best", "general", "good"}.contains(v);
            o.gif = v;
        } else if (a == QLatin1String("--delay")) {
            o.delay = v;
        } else {
            // Returns directly, since ok is still true here and the test below would let the
            // option pass.
            why = QStringLiteral("unknown option ") + a;
            return false;
        }
        if (!ok) {
            why = QStringLiteral("bad value for %1: %2").arg(a, v);
            return false;
        }
    }
    if (positional.size() != 2) {
        why = QStringLiteral("VIDEO and OUTDIR are required");
        return false;
    }
    o.video = QFileInfo(positional[0]).absoluteFilePath();
    o.outdir = positional[1];
    return true;
}

// Splits the seconds over the three fields, padded to two digits: 3725 gives 01, 02 and 05, as
// 3725 / 60 is 62 and 62 % 60 is 2.
void SetFields(QLineEdit* h, QLineEdit* m, QLineEdit* s, int seconds)
{
    h->setText(QStringLiteral("%1").arg(seconds / 3600, 2, 10, QLatin1Char('0')));
    m->setText(QStringLiteral("%1").arg(seconds / 60 % 60, 2, 10, QLatin1Char('0')));
    s->setText(QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

} // namespace

// The offscreen platform's notes about window masks and the like say
// nothing about the conversion; everything else still reaches stderr.
void QuietOffscreenNotes(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Only warnings with these beginnings are dropped; the same text at another level is printed.
    if (type == QtWarningMsg && (text.startsWith(QLatin1String("This plugin does not support")) ||
                                 text.startsWith(QLatin1String("QStandardPaths:"))))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

int main(int argc, char** argv)
{
    // Installed before the application object so that messages from its construction are filtered
    // too.
    qInstallMessageHandler(QuietOffscreenNotes);
    // Qt picks its platform while QApplication is constructed, so this has to come first. A value
    // already set wins, which allows a run on a visible screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Framory"));

    Options o;
    QString why;
    if (!Parse(app.arguments(), o, why)) {
        std::fputs(kUsage, stderr);
        return Fail(why);
    }
    if (!QFileInfo(o.video).isFile())
        return Fail(QStringLiteral("no such video: ") + o.video);

    framory::CreateForms();
    Form1->show();

    // Must exist before the first button is pressed: its constructor installs the hook and the
    // event filter that answer modal windows, which would otherwise wait for a user.
    framory::DialogAnswerer answerer;
    answerer.OnFileDialog = [&](QFileDialog* d) {
        d->setDirectory(QFileInfo(o.video).absolutePath());
        d->selectFile(o.video);
        return true;
    };
    // Mode 2 is the one box offering Yes all. The closing question is known only by its wording,
    // so if that text changes the answer becomes Ok.
    answerer.OnSure = [](int mode, const QString& message) {
        if (mode == 2)
            return framory::SureAnswer::YesAll; // overwrite
        if (message.contains(QLatin1String("Generation process finish!")))
            return framory::SureAnswer::Cancel; // do not open the folder
        return framory::SureAnswer::Ok;
    };

    // Open.
    Form1->OPEN_BUTTON->OnClick();
    // The file dialog has been answered inside the click, so the form already shows the outcome;
    // the boxes seen on the way serve as the reason.
    if (Form1->TotalFrames == 0 || Form1->path->text().isEmpty())
        return Fail(QStringLiteral("the video cannot be opened: ") + answerer.Seen.join(QStringLiteral("; ")));

    // Range, in whole seconds through the time fields.
    if (o.end)
        SetFields(Form1->EH_EDIT, Form1->EM_EDIT, Form1->ES_EDIT, *o.end);
    if (o.start)
        SetFields(Form1->SH_EDIT, Form1->SM_EDIT, Form1->SS_EDIT, *o.start);
    // The form keeps microseconds: 90 seconds must have become 90000000. Widening before the
    // multiplication matters, since 2148 seconds would already overflow a 32-bit int. Only the
    // ends given on the command line are compared.
    if ((o.start && Form1->StartTime != std::int64_t(*o.start) * 1000000) ||
        (o.end && Form1->EndTime != std::int64_t(*o.end) * 1000000))
        return Fail(QStringLiteral("the range was not accepted (start must lie before end, both inside the video):"
                                   " %1 s .. %2 s")
                        .arg(double(Form1->StartTime) / 1e6)
                        .arg(double(Form1->EndTime) / 1e6));

    if (o.ips)
        Form1->IPS->setValue(*o.ips);
    if (o.size) {
        // click() toggles the box, so it is pressed only while checked.
        if (Form1->CheckBox5->isChecked())
            Form1->CheckBox5->click();
        Form1->pic_width->setValue(o.size->width());
        Form1->pic_height->setValue(o.size->height());
        // A spin box silently limits a value to its range. Reading both back after both are set
        // also catches one field having changed the other.
        if (Form1->pic_width->value() != o.size->width() || Form1->pic_height->value() != o.size->height())
            return Fail(QStringLiteral("the output size was not accepted"));
    }
    if (o.filter)
        Form1->ComboBox1->setCurrentIndex(*o.filter);
    if (o.effect) {
        // through the effects window, as the user picks an effect
        Form1->KivButton1->OnClick();
        const int tag = int(kEffects.indexOf(*o.effect));
        // Null entries are skipped, and KivButton4 is passed over whatever its Tag. A missing
        // property reads as 0, the number of "None".
        for (TKivButton* b : Form3->KivButton)
            if (b && b->objectName() != QLatin1String("KivButton4") && b->property("Tag").toInt() == tag)
                framory::ClickWidget(b);
        if (Form1->Label11->text() != *o.effect)
            return Fail(QStringLiteral("the effect was not taken"));
    }
    const bool animated = o.format == QLatin1String("animgif");
    (animated ? Form1->RadioButton2 : Form1->RadioButton1)->click();

    // the window's settings are the user's: a command-line run leaves them
    RUN_FORM->RemembersSettings = false;
    // The answerer calls this once per showing of the window, before it presses Run.
    answerer.OnConversionWindow = [&](TRUN_FORM* form) {
        form->RadioButton2->click();
        form->Edit1->setText(o.outdir);
        // The order must match the entries of the window's ComboBox1: png selects entry 6.
        // "animgif" is not listed and would give -1, hence the fixed 0 for animations.
        static const QStringList serial = {"jpg", "bmp", "gif", "tga", "tif", "pcx", "png", "ico"};
        form->ComboBox1->setCurrentIndex(animated ? 0 : int(serial.indexOf(o.format)));
        if (o.quality)
            form->jpeg_quality->setValue(*o.quality);
        if (animated) {
            (o.gif == QLatin1String("best")      ? form->RadioButton3
             : o.gif == QLatin1String("general") ? form->RadioButton4
                                                 : form->RadioButton5)
                ->click();
            if (o.delay)
                form->ani_delay->setText(*o.delay);
        }
        // Returning false would leave the window open with nothing pressing Run.
        return true;
    };
    using Clock = std::chrono::steady_clock;
    // Taken right around the click on the conversion window's Run, so opening the video and
    // filling in the fields are not counted.
    Clock::time_point started, ended;
    answerer.BeforeRun = [&] { started = Clock::now(); };
    answerer.AfterRun = [&] { ended = Clock::now(); };

    // The callbacks must all be set by now, because the conversion window is answered from within
    // this call.
    Form1->RUN_BUTTON->OnClick();

    const TRUN_FORM::RunFigures& run = RUN_FORM->LastRun();
    // Prints the boxes with only an Ok button and the message boxes; questions that offered a
    // choice are left out. The text after the first bar is kept, so later bars survive, and
    // carriage returns become spaces.
    for (const QString& s : answerer.Seen)
        if (s.startsWith(QLatin1String("1|")) || s.startsWith(QLatin1String("msg|")))
            std::fprintf(stderr, "%s\n",
                         qPrintable(s.mid(s.indexOf(QLatin1Char('|')) + 1).replace(QChar(13), QChar(' ')).trimmed()));
    if (!run.started || !run.completed)
        return Fail(QStringLiteral("the conversion did not run"));
    const double seconds = std::chrono::duration<double>(ended - started).count();
    std::printf("pictures: %d written, %d failed, %.3f seconds\n", run.written, run.failed, seconds);
    std::fflush(stdout);
    // Failed pictures appear only in the printed line; the exit status tells just whether the run
    // was stopped.
    return run.stopped ? 1 : 0;
}
