// The six two-digit time fields of the range. A time is taken only when the
// edited field is full; the program's own writes are fenced by
// FieldsUpdating, except the reset to "00", which counts as an edit.
#include "app/preview/MainWindow.h"
#include "app/video/AVProbe.h"

#include <QLineEdit>

namespace {

// A text that is not a whole decimal number counts as 0.
std::int32_t FieldNumber(const QLineEdit* field)
{
    bool ok = false;
    const int v = field->text().toInt(&ok, 10);
    return ok ? v : 0;
}

} // namespace

namespace framory {

// Shared by both groups: endGroup picks the end fields and the end marker.
void TimeFieldChanged(TForm1& form, QLineEdit* changed, bool endGroup)
{
    if (form.TotalFrames == 0 || form.FieldsUpdating || !form.probe || form.Closing())
        return;
    if (changed->text().size() < 2)
        return;
    TForm1::ProbeUse use(form);
    QLineEdit* h = endGroup ? form.EH_EDIT : form.SH_EDIT;
    QLineEdit* m = endGroup ? form.EM_EDIT : form.SM_EDIT;
    QLineEdit* s = endGroup ? form.ES_EDIT : form.SS_EDIT;
    const auto fieldsTime = [&] {
        const std::int32_t seconds = FieldNumber(h) * 3600 + FieldNumber(m) * 60 + FieldNumber(s);
        return std::int64_t(seconds) * 1000000;
    };
    std::int64_t t = fieldsTime();

    TVideoStreamInfo info;
    form.probe->GetVideoStreamInfo(-1, info);
    // Many containers (Matroska, WebM, NUT) give their video stream no
    // duration of its own: the video's length stands in, or no typed time
    // could ever be taken.
    const std::int64_t limit = info.Duration >= 0 ? info.Duration : form.VideoDuration;
    if (t >= limit) {
        // The reset is itself an edit of this field and runs this handler in
        // full first; this run then goes on with what the fields now hold.
        changed->setText(QStringLiteral("00"));
        t = fieldsTime();
    }

    if (!endGroup && t < form.EndTime) {
        form.StartTime = t;
    } else if (endGroup && t > form.StartTime) {
        form.EndTime = t;
    } else {
        return;
    }
    form.setCursor(Qt::WaitCursor);
    form.SeekToTime(t);
    form.setCursor(Qt::ArrowCursor);
    form.TimelineFrame = form.FrameOfTime(t);
    form.PaintBox1->repaint();
    QWidget* marker = endGroup ? form.Panel2 : form.Panel1;
    marker->move(form.MarkerLeft(form.TimelineFrame), marker->y());
    form.PlaceWorkBar();
    form.ShowWorkArea();
    form.UpdateImageCount();
}

} // namespace framory

void TForm1::SH_EDITChange() { framory::TimeFieldChanged(*this, SH_EDIT, false); }
void TForm1::SM_EDITChange() { framory::TimeFieldChanged(*this, SM_EDIT, false); }
void TForm1::SS_EDITChange() { framory::TimeFieldChanged(*this, SS_EDIT, false); }
void TForm1::EH_EDITChange() { framory::TimeFieldChanged(*this, EH_EDIT, true); }
void TForm1::EM_EDITChange() { framory::TimeFieldChanged(*this, EM_EDIT, true); }
void TForm1::ES_EDITChange() { framory::TimeFieldChanged(*this, ES_EDIT, true); }
