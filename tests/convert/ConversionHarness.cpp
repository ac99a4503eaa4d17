#include "tests/convert/ConversionHarness.h"

#include "app/convert/SetupIni.h"

#include "app/shell/ConfirmBox.h"
#include "app/preview/EffectsWindow.h"
#include "app/ProgramStart.h"
#include "app/video/AVProbe.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>

#include <cstdlib>

namespace convtest {

framory::DialogAnswerer* ConversionTest::answerer = nullptr;
QString ConversionTest::openThis;
QString ConversionTest::programFolder;

QString Corpus(const char* name) { return QStringLiteral(FRAMORY_TEST_DATA_DIR "/corpus/") + QLatin1String(name); }

QString MakeClip(const QString& name, const QString& ffmpegArgs)
{
    const QString dir = QStringLiteral(FRAMORY_TEST_DATA_DIR "/convert");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name;
    if (QFileInfo(path).size() > 0)
        return path;
    // Tests run in parallel and may ask for the same clip: each makes its own
    // part file, and the one that loses the rename uses the winner's clip.
    const QString tmp =
        path + QStringLiteral(".part%1.").arg(QCoreApplication::applicationPid()) + QFileInfo(name).suffix();
    QProcess ff;
    QStringList args = {"-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    args += QProcess::splitCommand(ffmpegArgs);
    args << tmp;
    ff.start(QStringLiteral("ffmpeg"), args);
    ff.waitForFinished(120000);
    if (ff.exitCode() != 0)
        ADD_FAILURE() << "ffmpeg failed: " << ff.readAllStandardError().toStdString();
    else if (!QFile::rename(tmp, path) && QFileInfo(path).size() == 0)
        ADD_FAILURE() << "could not keep the clip " << path.toStdString();
    QFile::remove(tmp);
    return path;
}

void ConversionTest::SetUpTestSuite()
{
    if (Form1)
        return;
    framory::CreateForms();
    Form1->show();
    answerer = new framory::DialogAnswerer;
    static QTemporaryDir folder;
    // Settings are per user: a private config folder for this program.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    programFolder = folder.path() + QLatin1Char('/');
    QFile::link(QStringLiteral(FRAMORY_LIBAV_DIR), programFolder + QStringLiteral("LibAV"));
    Form1->ProgramFolder = programFolder;
    TForm1::OpenWithShell = [](const QUrl&) {};
}

void ConversionTest::SetUp()
{
    // the panel shows the counted frames, however busy the machine
    TForm1::FrameCountWait = std::chrono::seconds(20);
    work = std::make_unique<QTemporaryDir>();
    QFile::remove(programFolder + QStringLiteral("Setup.ini"));
    QFile::remove(framory::UserSetupIniPath());
    answerer->Seen.clear();
    answerer->OnSure = [](int mode, const QString& message) {
        if (message.contains(QLatin1String("Generation process finish!")))
            return framory::SureAnswer::Cancel;
        return mode == 2 ? framory::SureAnswer::YesAll : framory::SureAnswer::Ok;
    };
    answerer->OnFileDialog = [](QFileDialog* d) {
        d->setDirectory(QFileInfo(openThis).absolutePath());
        // The dialog is kept between openings: its list still holds the last
        // choice and selectFile leaves the name field alone while it has the
        // focus, as it does from the second opening on. So the choice is
        // cleared and the name typed into the field, as a user would.
        d->selectFile(openThis);
        for (QAbstractItemView* view : d->findChildren<QAbstractItemView*>())
            if (view->selectionModel())
                view->selectionModel()->clearSelection();
        if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(QFileInfo(openThis).fileName());
        return true;
    };
    answerer->BeforeRun = {};
    answerer->AfterRun = {};
    Form1->RadioButton1->setChecked(true);
    Form1->NameEffect(int(framory::Effect::None));
}

void ConversionTest::TearDown() { work.reset(); }

void ConversionTest::Open(const QString& video)
{
    openThis = video;
    // the Open button is live again only once its last opening has finished
    for (int i = 0; i < 200 && !Form1->OPEN_BUTTON->isEnabled(); ++i)
        QCoreApplication::processEvents();
    Form1->OPEN_BUTTON->OnClick();
    ASSERT_EQ(Form1->path->text(), video) << answerer->Seen.join(" / ").toStdString();
    ASSERT_GT(Form1->TotalFrames, 0);
}

void ConversionTest::Range(std::int64_t start, std::int64_t end, double ips)
{
    Form1->StartTime = start;
    Form1->EndTime = end;
    Form1->IPS->setValue(ips);
}

void ConversionTest::Run(std::function<void(TRUN_FORM*)> setup)
{
    answerer->OnConversionWindow = [setup](TRUN_FORM* form) {
        if (setup)
            setup(form);
        return true;
    };
    if (Form1->RUN_BUTTON->OnClick) {
        Form1->RUN_BUTTON->OnClick();
    } else {
        // the main window's Run handler in short: the list, the window
        RUN_FORM->FillFormatList(!Form1->RadioButton1->isChecked());
        RUN_FORM->exec();
    }
    answerer->OnConversionWindow = {};
}

void ConversionTest::RunTo(const QString& folder, int format, std::function<void(TRUN_FORM*)> more)
{
    Run([=](TRUN_FORM* f) {
        f->RadioButton2->click();
        f->Edit1->setText(folder);
        f->ComboBox1->setCurrentIndex(format);
        if (more)
            more(f);
    });
}

QStringList ConversionTest::Files(const QString& folder) const
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

bool ConversionTest::Asked(const QString& part) const { return CountAsked(part) > 0; }

int ConversionTest::CountAsked(const QString& part) const
{
    int n = 0;
    for (const QString& s : answerer->Seen)
        n += s.contains(part) ? 1 : 0;
    return n;
}

QByteArray ConversionTest::ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void ConversionTest::WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

unsigned BmpPixel(const QString& path, int x, int y)
{
    const QByteArray b = ConversionTest::ReadAll(path);
    if (b.size() < 54)
        return 0xFFFFFFFF;
    auto u32 = [&](int at) {
        return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
               quint32(quint8(b[at + 3])) << 24;
    };
    const int offset = int(u32(10)), width = int(u32(18));
    const int height = int(qint32(u32(22)));
    const int bits = quint8(b[28]) | quint8(b[29]) << 8;
    const int stride = (width * 3 + 3) / 4 * 4;
    const int row = height > 0 ? height - 1 - y : y;
    const qsizetype at = offset + qsizetype(row) * stride + x * 3;
    if (bits != 24 || x < 0 || x >= width || y < 0 || y >= std::abs(height) || at + 3 > b.size())
        return 0xFFFFFFFF; // not a true-colour picture, or outside it
    return unsigned(quint8(b[at + 2])) << 16 | unsigned(quint8(b[at + 1])) << 8 | unsigned(quint8(b[at]));
}

QString Identify(const QString& path, const QString& format)
{
    QProcess p;
    // one line per frame; the first frame's line tells
    p.start(QStringLiteral("identify"), {QStringLiteral("-format"), format + QStringLiteral("\n"), path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

} // namespace convtest
