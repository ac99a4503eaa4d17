// Output size, proportion lock, images per second, output mode and the Run
// button of the main window.
#include "app/preview/SizePresets.h"
#include "app/preview/MainWindow.h"
#include "app/shell/ScopedFlag.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <cmath>

namespace {

// One edit of a size field gets at most one answer: while a field's change
// handler runs, a write back into that field is not taken.
bool widthChanging = false;
bool heightChanging = false;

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
    if (index == framory::kOriginalSizePreset) {
        pic_width->setValue(VideoWidth);
        pic_height->setValue(VideoHeight);
    } else if (index >= framory::kFirstFixedSizePreset && index < framory::kSizePresetCount) {
        pic_width->setValue(framory::kSizePresets[index].width);
        pic_height->setValue(framory::kSizePresets[index].height);
    }
    CheckBox5Click();
}

void TForm1::pic_widthChange()
{
    if (!ProportionLocked || widthChanging)
        return;
    const framory::ScopedFlag busy(widthChanging);
    const int w = SizeFieldNumber(pic_width);
    if (SizeRatio != 0 && !heightChanging)
        pic_height->setValue(int(std::nearbyint(w / SizeRatio)));
}

void TForm1::pic_heightChange()
{
    if (!ProportionLocked || heightChanging)
        return;
    const framory::ScopedFlag busy(heightChanging);
    const int h = SizeFieldNumber(pic_height);
    if (!widthChanging)
        pic_width->setValue(int(std::nearbyint(h * SizeRatio)));
}

void TForm1::pic_widthEditKeyDown()
{
    // A size typed by hand is a custom size; the ratio is taken from the
    // fields as they were before the key.
    ComboBox2->setCurrentIndex(framory::kCustomSizePreset);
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
        {
            const framory::ScopedFlag updating(FieldsUpdating);
            ShowTimeInFields(StartTime, SH_EDIT, SM_EDIT, SS_EDIT);
        }
        setCursor(Qt::ArrowCursor);
    }
    if (Closing() || !ShowConversion)
        return;
    RadioButton1Click();
    ShowConversion();
}
