#include "app/preview/OutputSettings.h"

#include "app/preview/RangeView.h"
#include "app/preview/SizePresets.h"
#include "app/shell/ScopedFlag.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

#include <cmath>

namespace framory {
namespace {

// A typed size: the text as a whole number, 0 when it is not one.
int SizeFieldNumber(const QSpinBox* field)
{
    bool ok = false;
    const int v = field->cleanText().toInt(&ok, 10);
    return ok ? v : 0;
}

} // namespace

void OutputSize::ProportionClick()
{
    if (c_.CheckBox5->isChecked()) {
        ProportionLocked = true;
        if (c_.pic_height->value() != 0) {
            SizeRatio = double(c_.pic_width->value()) / double(c_.pic_height->value());
            c_.CheckBox5->setText(QStringLiteral("  Constrain Proportion  ") + RangeView::FormatRatio(SizeRatio) +
                                  QStringLiteral(" : 1"));
        }
    } else {
        ProportionLocked = false;
        c_.CheckBox5->setText(QStringLiteral("  Constrain Proportion"));
    }
}

void OutputSize::PresetChosen()
{
    // the two fields must not follow each other while the preset sets them
    ProportionLocked = false;
    const int index = c_.ComboBox2->currentIndex();
    if (index == kOriginalSizePreset) {
        c_.pic_width->setValue(state_.VideoWidth);
        c_.pic_height->setValue(state_.VideoHeight);
    } else if (index >= kFirstFixedSizePreset && index < kSizePresetCount) {
        c_.pic_width->setValue(kSizePresets[index].width);
        c_.pic_height->setValue(kSizePresets[index].height);
    }
    ProportionClick();
}

void OutputSize::WidthChanged()
{
    if (!ProportionLocked || widthChanging_)
        return;
    const ScopedFlag busy(widthChanging_);
    const int w = SizeFieldNumber(c_.pic_width);
    if (SizeRatio != 0 && !heightChanging_)
        c_.pic_height->setValue(int(std::nearbyint(w / SizeRatio)));
}

void OutputSize::HeightChanged()
{
    if (!ProportionLocked || heightChanging_)
        return;
    const ScopedFlag busy(heightChanging_);
    const int h = SizeFieldNumber(c_.pic_height);
    if (!widthChanging_)
        c_.pic_width->setValue(int(std::nearbyint(h * SizeRatio)));
}

void OutputSize::SizeTyped()
{
    // A size typed by hand is a custom size; the ratio is taken from the
    // fields as they were before the key.
    c_.ComboBox2->setCurrentIndex(kCustomSizePreset);
}

void OutputSize::TakeVideoSize()
{
    SizeRatio = double(state_.VideoWidth) / double(state_.VideoHeight);
    c_.pic_width->setValue(state_.VideoWidth);
    c_.pic_height->setValue(state_.VideoHeight);
    ProportionClick();
}

} // namespace framory
