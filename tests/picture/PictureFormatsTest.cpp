// The one table of picture formats: the writer a file name picks, the
// numbered-picture list (whose positions the settings file keeps) and the
// capture's save types.
#include "platform/picture/PictureFormats.h"
#include "platform/picture/SavePicture.h"
#include "platform/picture/Writers.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace {

using namespace framory;

TEST(PictureFormats, AFileNamePicksTheWriterOfItsExtension)
{
    struct Case {
        const char* extension;
        const char* writer; // the writer class's name, or nullptr for none
    };
    const Case cases[] = {
        {".jpg", typeid(JpegWriter).name()},
        {"JPEG", typeid(JpegWriter).name()},
        {"tiff", typeid(TiffWriter).name()},
        {".bmp", typeid(BmpWriter).name()},
        {".ico", typeid(IcoWriter).name()},
        {".dcx", typeid(DcxWriter).name()},
        {".pgm", typeid(PnmWriter).name()},
        {".j2k", typeid(Jp2Writer).name()},
        {".webp", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto writer = writerForExtension(c.extension);
        const std::string made = writer ? typeid(*writer).name() : "none";
        EXPECT_EQ(made, c.writer ? c.writer : "none") << c.extension;
    }
}

TEST(PictureFormats, TheNumberedPictureListKeepsItsOrder)
{
    // Setup.ini stores a position of this list: it may only ever grow at its end.
    const char* const expected[][2] = {
        {"jpg", "JPEG Bitmap (*.jpg)"},
        {"bmp", "Windows Bitmap (*.bmp)"},
        {"gif", "Still GIF (*.gif)"},
        {"tga", "Targa Bitmap (*.tga)"},
        {"tif", "TIFF Bitmap (*.tif)"},
        {"pcx", "PaintBrush (*.pcx)"},
        {"png", "Portable Network Graphics (*.png)"},
        {"ico", "Windows Icon (*.ico)"},
    };
    const auto series = SeriesPictureFormats();
    ASSERT_EQ(series.size(), std::size(expected));
    for (std::size_t i = 0; i < series.size(); ++i) {
        ASSERT_NE(series[i], nullptr) << i;
        EXPECT_STREQ(series[i]->extension(), expected[i][0]);
        EXPECT_STREQ(series[i]->seriesListText, expected[i][1]);
    }
}

TEST(PictureFormats, TheCaptureOffersFifteenTypesEachWithAWriter)
{
    std::string types;
    for (const PictureFormat& f : PictureFormats()) {
        if (!f.description)
            continue;
        types += std::string(f.extension()) + " ";
        EXPECT_NE(f.makeWriter(), nullptr) << f.description;
    }
    EXPECT_EQ(types, "jpg gif tif pcx png bmp bmp tga pxm ppm pgm pbm jp2 j2k dcx ");
}

} // namespace
