/*
 * Sets font sizes in pixels, not points, so labels keep their size at any screen resolution and
 * fit the windows' fixed coordinates.
 */
#include "setup/SetupLook.h"

#include <QLabel>

namespace framory::setup {

QFont uiFont(int pixels, bool bold)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QLabel* makeLabel(QWidget* parent, const QString& text, int x, int y, const QFont& font)
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->move(x, y);
    l->adjustSize();
    return l;
}

} // namespace framory::setup
