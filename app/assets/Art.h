#pragma once
// The embedded artwork (rendered by the build from ArtGenerator.cpp).
#include <QImage>
#include <QString>

namespace framory {

// The picture of the given name (for example "main_skin"), or a null image
// with a warning when the build embedded no such picture.
QImage LoadArt(const QString& name);

} // namespace framory
