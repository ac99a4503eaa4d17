// The text look the installer's and the uninstaller's windows share: their
// font, and labels placed at a point and sized to their text.
#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace framory::setup {

// Liberation Sans (the metric twin of the windows' Arial) at a pixel size.
QFont uiFont(int pixels, bool bold = false);

// A label of `text` in `font` at (x, y) of parent, as large as its text.
QLabel* makeLabel(QWidget* parent, const QString& text, int x, int y, const QFont& font);

} // namespace framory::setup
