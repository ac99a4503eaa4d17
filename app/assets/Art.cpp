/*
 * Fetches pictures by name from the Qt resources, warning in the log when one is missing, and
 * gathers eight of them into the program icon.
 */
#include "app/assets/Art.h"

#include <QDebug>
#include <QPixmap>

namespace framory {

QImage LoadArt(const QString& name)
{
    QImage img(QStringLiteral(":/art/%1.png").arg(name));
    if (img.isNull())
        qWarning() << "Framory: missing picture" << name;
    return img;
}

QIcon LoadAppIcon()
{
    QIcon icon;
    for (int size : {256, 128, 64, 48, 32, 24, 22, 16})
        icon.addPixmap(QPixmap::fromImage(LoadArt(QStringLiteral("app_icon_%1").arg(size))));
    return icon;
}

} // namespace framory
