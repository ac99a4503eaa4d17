#pragma once
// The standard message box of the program: the application's title as its
// caption, the text unchanged, one OK button.
#include <QString>

class QWidget;

namespace framory {

void ShowMessage(QWidget* parent, const QString& text);

} // namespace framory
