#include "app/assets/Art.h"

#include <QDebug>

namespace framory {

QImage LoadArt(const QString& name)
{
    QImage img(QStringLiteral(":/art/%1.png").arg(name));
    if (img.isNull())
        qWarning() << "Framory: missing picture" << name;
    return img;
}

} // namespace framory
