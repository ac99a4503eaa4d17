// The installer's pictures, drawn by code at their exact sizes.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace framory::setup {

QPixmap bannerPicture(); // 164 x 312, welcome and finish pages
QPixmap headerPicture(); // 48 x 48, header band of the inner pages
QPixmap folderPicture(); // 24 x 24, beside the destination text
QIcon windowIcon();

} // namespace framory::setup
