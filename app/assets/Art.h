#pragma once
// The embedded artwork (rendered by the build from ArtGenerator.cpp).
#include <QIcon>
#include <QImage>
#include <QString>

namespace framory {

// The picture of the given name (for example "main_skin"), or a null image
// with a warning when the build embedded no such picture.
QImage LoadArt(const QString& name);

// The program's icon at every size the build draws it (16 to 256 pixels).
QIcon LoadAppIcon();

} // namespace framory
