// Output size, proportion lock, images per second, output mode and the Run
// button of the main window.
#include "app/preview/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <cmath>

namespace {

struct SizePreset {
    int width;
    int height;
};
// Items 2 to 17 of the preset list.
constexpr SizePreset kPresetSizes[] = {
    {160, 120}, {320, 240},  {640, 480},   {648, 486},   {720, 480},   {720, 486},   {720, 540},   {720, 576},
    {768, 576}, {1280, 720}, {1440, 1024}, {1828, 1332}, {1920, 1080}, {2048, 1536}, {2880, 2048}, {3656, 2664}};

// One edit of a size field gets at most one answer: while a field's change
// handler runs, a write back into that field is not taken.
bool widthChanging = false;
bool heightChanging = false;

struct Flag {
    explicit Flag(bool& f) : flag(f), was(f) { flag = true; }
    ~Flag() { flag = was; }
    bool& flag;
    bool was;
};

// A typed size: the text as a whole number, 0 when it is not one.
int SizeFieldNumber(const QSpinBox* field)
{
    bool ok = false;
    const int v = field->cleanText().toInt(&ok, 10);
    return ok ? v : 0;
}

} // namespace

void TForm1::CheckBox5Click()
{
    if (CheckBox5->isChecked()) {
        ProportionLocked = true;
        if (pic_height->value() != 0) {
            SizeRatio = double(pic_width->value()) / double(pic_height->value());
            CheckBox5->setText(QStringLiteral("  Constrain Proportion  ") + FormatRatio(SizeRatio) +
                               QStringLiteral(" : 1"));
        }
    } else {
        ProportionLocked = false;
        CheckBox5->setText(QStringLiteral("  Constrain Proportion"));
    }
}

void TForm1::ComboBox2Change()
{
    // the two fields must not follow each other while the preset sets them
    ProportionLocked = false;
    const int index = ComboBox2->currentIndex();
    if (index == 0) {
        pic_width->setValue(VideoWidth);
        pic_height->setValue(VideoHeight);
    } else if (index >= 2 && index < 2 + int(std::size(kPresetSizes))) {
        pic_width->setValue(kPresetSizes[index - 2].width);
        pic_height->setValue(kPresetSizes[index - 2].height);
    }
    CheckBox5Click();
}

void TForm1::pic_widthChange()
{
    if (!ProportionLocked || widthChanging)
        return;
    Flag busy(widthChanging);
    const int w = SizeFieldNumber(pic_width);
    if (SizeRatio != 0 && !heightChanging)
        pic_height->setValue(int(std::nearbyint(w / SizeRatio)));
}

void TForm1::pic_heightChange()
{
    if (!ProportionLocked || heightChanging)
        return;
    Flag busy(heightChanging);
    const int h = SizeFieldNumber(pic_height);
    if (!widthChanging)
        pic_width->setValue(int(std::nearbyint(h * SizeRatio)));
}

void TForm1::pic_widthEditKeyDown()
{
    // A size typed by hand is a custom size; the ratio is taken from the
    // fields as they were before the key.
    ComboBox2->setCurrentIndex(1);
}

void TForm1::IPSChange() { UpdateImageCount(); }

void TForm1::RadioButton1Click()
{
    // the conversion window owns its list; it refills it for the mode
    if (OutputModeChosen)
        OutputModeChosen(RadioButton2->isChecked());
}

void TForm1::RUN_BUTTONClick()
{
    if (path->text().isEmpty() || IPS->value() == 0 || Closing())
        return;
    {
        ProbeUse use(*this);
        setCursor(Qt::WaitCursor);
        SeekToTime(StartTime);
        TimelineFrame = FrameOfTime(StartTime);
        PaintBox1->repaint();
        FieldsUpdating = true;
        ShowTimeInFields(StartTime, SH_EDIT, SM_EDIT, SS_EDIT);
        FieldsUpdating = false;
        setCursor(Qt::ArrowCursor);
    }
    if (Closing() || !ShowConversion)
        return;
    RadioButton1Click();
    ShowConversion();
}
