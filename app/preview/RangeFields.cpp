#include "app/preview/RangeFields.h"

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

void RangeFields::FieldChanged(QLineEdit* changed, bool endGroup)
{
    if (state_.TotalFrames == 0 || state_.FieldsUpdating || !state_.probe || state_.Closing())
        return;
    if (changed->text().size() < 2)
        return;
    VideoState::ProbeUse use(state_);
    QLineEdit* h = endGroup ? c_.EH_EDIT : c_.SH_EDIT;
    QLineEdit* m = endGroup ? c_.EM_EDIT : c_.SM_EDIT;
    QLineEdit* s = endGroup ? c_.ES_EDIT : c_.SS_EDIT;
    const auto fieldsTime = [&] {
        const std::int32_t seconds = FieldNumber(h) * 3600 + FieldNumber(m) * 60 + FieldNumber(s);
        return std::int64_t(seconds) * 1000000;
    };
    std::int64_t t = fieldsTime();

    TVideoStreamInfo info;
    state_.probe->GetVideoStreamInfo(-1, info);
    // Many containers (Matroska, WebM, NUT) give their video stream no
    // duration of its own: the video's length stands in, or no typed time
    // could ever be taken.
    const std::int64_t limit = info.Duration >= 0 ? info.Duration : state_.VideoDuration;
    if (t >= limit) {
        // The reset is itself an edit of this field and runs this handler in
        // full first; this run then goes on with what the fields now hold.
        changed->setText(QStringLiteral("00"));
        t = fieldsTime();
    }

    if (!endGroup && t < state_.EndTime) {
        state_.StartTime = t;
    } else if (endGroup && t > state_.StartTime) {
        state_.EndTime = t;
    } else {
        return;
    }
    window_.setCursor(Qt::WaitCursor);
    player_.SeekToTime(t);
    window_.setCursor(Qt::ArrowCursor);
    state_.TimelineFrame = state_.FrameOfTime(t);
    c_.PaintBox1->repaint();
    QWidget* marker = endGroup ? c_.Panel2 : c_.Panel1;
    marker->move(range_.MarkerLeft(state_.TimelineFrame), marker->y());
    range_.PlaceWorkBar();
    range_.ShowWorkArea();
    range_.UpdateImageCount();
}

} // namespace framory
