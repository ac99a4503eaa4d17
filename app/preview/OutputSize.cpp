// The proportion lock of the output size.
#include "app/shell/MainWindow.h"

#include <QCheckBox>
#include <QSpinBox>

void TForm1::CheckBox5Click()
{
    if (CheckBox5->isChecked()) {
        ProportionLocked = true;
        // With a height of 0 there is no ratio to take, so the lock goes on and the last ratio and
        // caption stay. Fields of 720 and 480 give "1.5 : 1".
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
