/*
 * Turns the range in the shared VideoState into what the window shows: time texts, the picture
 * count, the work area's length and pixel positions on the timeline. ShowTimeInFields raises no
 * flag itself, so a caller whose write must not count as typing raises FieldsUpdating first, as
 * ShowPlayPosition does. The bar is measured from the marker panels, so they have to be moved
 * before PlaceWorkBar runs.
 */
#include "app/preview/RangeView.h"

#include "app/preview/TimelineGeometry.h"
#include "app/shell/RoundEven.h"
#include "app/shell/ScopedFlag.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>

namespace framory {

QString RangeView::TimeText(std::int64_t t, const QString& pattern)
{
    constexpr std::int64_t kDay = 86400000;
    // whole milliseconds, halves to even; hours are those of the day
    std::int64_t ms = RoundEven(double(t) / 1000.0);
    // The remainder keeps the sign of a negative time, so a day is added and the remainder taken
    // again: -1 ms becomes 86399999 and reads 23:59:59:999.
    ms = ((ms % kDay) + kDay) % kDay;
    const auto two = [](std::int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString out;
    for (int i = 0; i < pattern.size();) {
        const QStringView rest = QStringView(pattern).mid(i);
        if (rest.startsWith(u"hh")) {
            out += two(ms / 3600000);
            i += 2;
        } else if (rest.startsWith(u"mm")) {
            out += two(ms / 60000 % 60);
            i += 2;
        } else if (rest.startsWith(u"ss")) {
            out += two(ms / 1000 % 60);
            i += 2;
        } else if (rest.startsWith(u"zzz")) {
            out += QStringLiteral("%1").arg(ms % 1000, 3, 10, QLatin1Char('0'));
            i += 3;
        } else {
            out += pattern.at(i);
            ++i;
        }
    }
    return out;
}

QString RangeView::FormatRatio(double value)
{
    QString s = QString::number(value, 'f', 2);
    if (s.contains(QLatin1Char('.'))) {
        // Zeros go first, then a point left bare: 1.50 becomes 1.5 and 2.00 becomes 2. The leading
        // zero goes last, so 0.75 reads .75, while 0.00 is already down to a plain 0 and keeps it.
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

void RangeView::ShowTimeInFields(std::int64_t t, QLineEdit* hours, QLineEdit* minutes, QLineEdit* seconds)
{
    const QString text = TimeText(t, QStringLiteral("hh:mm:ss"));
    hours->setText(text.mid(0, 2));
    minutes->setText(text.mid(3, 2));
    seconds->setText(text.mid(6, 2));
}

void RangeView::UpdateImageCount()
{
    state_.CountPictures(c_.IPS->value());
    c_.total_info->setText(QStringLiteral("Total:%1 Frames.").arg(state_.ImageCount));
    c_.total_info->adjustSize();
}

void RangeView::ShowWorkArea()
{
    c_.work_info->setText(TimeText(state_.EndTime - state_.StartTime, QStringLiteral("hh:mm:ss:zzz")));
    c_.work_info->adjustSize();
}

std::int32_t RangeView::MarkerLeft(std::int64_t frame) const
{
    if (state_.TotalFrames == 0)
        return timeline::kStripLeft;
    const double step = double(timeline::kSpan) / double(state_.TotalFrames);
    // With 414 frames a frame is half a pixel wide, so frame 100 stands at 274 + 50 = 324.
    return std::int32_t(RoundEven(double(frame) * step)) + timeline::kStripLeft;
}

void RangeView::PlaceWorkBar()
{
    c_.work_image->setGeometry(c_.Panel1->x() + timeline::kMarkerWidth, c_.work_image->y(),
                               c_.Panel2->x() - c_.Panel1->x(), c_.work_image->height());
}

void RangeView::ShowPlayPosition(std::int64_t t)
{
    {
        // Without the flag each setText would reach the range handler as a typed time, with the
        // hours already new and the minutes still old.
        const ScopedFlag updating(state_.FieldsUpdating);
        ShowTimeInFields(t, c_.SH_EDIT, c_.SM_EDIT, c_.SS_EDIT);
        ShowTimeInFields(state_.EndTime, c_.EH_EDIT, c_.EM_EDIT, c_.ES_EDIT);
    }
    state_.TimelineFrame = state_.FrameOfTime(t);
    c_.PaintBox1->repaint();
}

} // namespace framory
