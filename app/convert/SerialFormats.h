#pragma once
// The formats of numbered pictures, one row each in the order of the
// conversion window's format list: what the list shows, the file suffix,
// the option group the window shows for it and how those options set the
// picture's save parameters. The list, the option groups, the settings
// file's format number and the runs all read this one table.
#include "app/convert/ConversionWindow.h"

#include "platform/picture/PictureComponent.h"

#include <QString>

#include <span>

class QGroupBox;

namespace framory {

struct SerialFormat {
    const char* listText; // entry of the format list
    const char* key;      // file name suffix, without the dot
    // the window's option group for the format; none for a format whose
    // pictures always take a palette of at most 256 colours
    QGroupBox* TRUN_FORM::*options;
    // sets the save parameters (and, for some options, the picture) from the
    // window's option controls, before each picture is written
    void (*applyOptions)(const TRUN_FORM& window, PictureComponent& picture);
};

// Every format, in list order.
std::span<const SerialFormat> SerialFormats();

// The format at a list position; anything out of range gives the first.
const SerialFormat& SerialFormatAt(int index);

// The format of a file suffix (the runs name their files by it); the first
// when no format has that suffix.
const SerialFormat& SerialFormatOfKey(const QString& key);

} // namespace framory
