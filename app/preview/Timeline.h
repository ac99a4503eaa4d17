#pragma once
// The timeline strip, the two range markers and the Set Start / Set End
// buttons. The strip's span of usable pixels covers the video's whole seconds.
#include "app/preview/MainControls.h"
#include "app/preview/Playback.h"
#include "app/preview/RangeView.h"
#include "app/preview/VideoState.h"

#include <QImage>

#include <cstdint>

class QEvent;
class QObject;
class QPainter;

namespace framory {

class Timeline {
public:
    Timeline(QWidget& window, MainControls& controls, VideoState& state, RangeView& range, Player& player)
        : window_(window), c_(controls), state_(state), range_(range), player_(player)
    {
    }

    void Paint(QPainter& canvas);
    // A click on the strip at x: the frame there is shown.
    void Click(int x);
    // The application-wide mouse filter behind the marker drags; never
    // consumes an event.
    void MarkerHook(QObject* watched, QEvent* event);
    void SetStart();
    void SetEnd();

    // a marker is being dragged, and the pointer's last x on the screen
    bool MarkerDragging = false;
    std::int32_t DragLastX = 0;

private:
    void DropMarker(bool endMarker);
    QWidget& window_;
    MainControls& c_;
    VideoState& state_;
    RangeView& range_;
    Player& player_;
    QImage timelineBitmap_;
};

} // namespace framory
