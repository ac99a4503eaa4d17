#include "app/preview/Capture.h"

#include "app/shell/ConfirmBox.h"
#include "app/engine/OutputEffect.h"
#include "app/shell/Messages.h"
#include "app/video/AVProbe.h"

#include "platform/picture/PictureFormats.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QPixmap>
#include <QLabel>
#include <QSpinBox>

#include <cmath>
#include <vector>

namespace framory {
namespace {

// The capture's save types: the picture formats that have a description.
std::vector<const framory::PictureFormat*> SaveTypes()
{
    std::vector<const framory::PictureFormat*> types;
    for (const framory::PictureFormat& f : framory::PictureFormats())
        if (f.description)
            types.push_back(&f);
    return types;
}

constexpr QSize kPreviewSize(160, 120);

QString FilterText(const framory::PictureFormat& t)
{
    return QStringLiteral("%1 (*.%2)").arg(QLatin1String(t.description), QLatin1String(t.extension()));
}

// The picture save dialog lives with the main window and keeps the type the
// user chose last; a name typed without an extension gets the chosen type's.
QFileDialog* SaveDialog(QWidget* form)
{
    if (auto* existing = form->findChild<QFileDialog*>(QStringLiteral("SaveDialog1")))
        return existing;
    auto* dialog = new QFileDialog(form);
    dialog->setObjectName(QStringLiteral("SaveDialog1"));
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true); // the program asks itself
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    const std::vector<const framory::PictureFormat*> types = SaveTypes();
    QStringList filters;
    for (const framory::PictureFormat* t : types)
        filters << FilterText(*t);
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.at(2));
    dialog->setDefaultSuffix(QStringLiteral("tif"));
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, filters, types](const QString& f) {
        const qsizetype i = filters.indexOf(f);
        if (i >= 0)
            dialog->setDefaultSuffix(QLatin1String(types[std::size_t(i)]->extension()));
    });
    // A preview of the picture to be written, beside the folder view.
    auto* preview = new QLabel(dialog);
    preview->setObjectName(QStringLiteral("SavePreview"));
    preview->setFixedSize(kPreviewSize + QSize(8, 8));
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()))
        grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1, Qt::AlignTop);
    return dialog;
}

// Shows the picture as it will be written (size, filter and effect applied).
void ShowPreview(QFileDialog* dialog, const Bitmap& picture)
{
    auto* preview = dialog->findChild<QLabel*>(QStringLiteral("SavePreview"));
    if (!preview)
        return;
    if (picture.isEmpty() || picture.bitsPerPixel() != 24) {
        preview->clear();
        return;
    }
    const QImage image(picture.bits(), picture.width(), picture.height(), picture.stride(), QImage::Format_BGR888);
    preview->setPixmap(QPixmap::fromImage(image.scaled(kPreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    preview->setToolTip(QStringLiteral("%1 x %2").arg(picture.width()).arg(picture.height()));
}

} // namespace

void CaptureFrame(QWidget& window, MainControls& c, VideoState& state, PictureComponent& save_image)
{
    TAVProbe* probe = state.probe.get();
    // With no frame decoded there is nothing to capture: the message ends it
    // rather than writing an empty or stale picture.
    if (!probe->FrameReady()) {
        ShowMessage(&window, QStringLiteral("***ReadFrame failed: ") + probe->LastError());
        return;
    }
    save_image.setBitmap(probe->FrameBitmap());

    // The capture always passes the picture through the resampler.
    const int width = int(std::nearbyint(c.pic_width->value()));
    const int height = int(std::nearbyint(c.pic_height->value()));
    std::string why;
    if (!save_image.resample(width, height, FilterOfIndex(c.ComboBox1->currentIndex()), &why)) {
        ShowMessage(&window, QStringLiteral("The picture cannot be captured: ") + QString::fromStdString(why));
        return;
    }
    QCoreApplication::processEvents();
    ApplyOutputEffect(save_image, state.effect);

    QFileDialog* dialog = SaveDialog(&window);
    ShowPreview(dialog, save_image.bitmap());
    CentreOver(dialog, &window);
    const bool chosen = dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
    if (chosen) {
        QCoreApplication::processEvents();
        const QString fileName = dialog->selectedFiles().constFirst();
        bool write = !fileName.isEmpty();
        if (write && QFileInfo::exists(fileName)) {
            const BoxAnswer answer =
                AskAboutFile(&window, BoxButtons::OkCancel, QFileInfo(fileName).fileName(),
                             QStringLiteral("\ralready exist,overwrite currently file?"));
            QCoreApplication::processEvents();
            write = answer != framory::BoxAnswer::Cancel; // the close button overwrites too
        }
        if (write) {
            const SaveResult saved = save_image.save(fileName.toStdString());
            if (!saved)
                ShowMessage(&window, QStringLiteral("The picture could not be written to %1:\n%2")
                                         .arg(fileName, QString::fromStdString(saved.error)));
        }
    }
    QCoreApplication::processEvents();
}

} // namespace framory
