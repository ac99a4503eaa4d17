#include "app/shell/WindowLook.h"

#include "app/assets/Art.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <xcb/xcb.h>

namespace framory {

QRegion RoundedWindowRegion(int width, int height)
{
    // Same outline as a rounded-rectangle region from (1, 1) to (w, h) with
    // 9 x 9 ellipses: the right and bottom edges are exclusive.
    const QRect r(1, 1, width - 1, height - 1);
    if (r.width() <= 0 || r.height() <= 0)
        return {};
    QPainterPath path;
    path.addRoundedRect(QRectF(r), 4.5, 4.5);
    return QRegion(path.toFillPolygon().toPolygon());
}

void ApplyRoundedShape(QWidget* window)
{
    window->setMask(RoundedWindowRegion(window->width(), window->height()));
    window->update();
}

bool StartSystemDrag(QWidget* child)
{
    QWidget* top = child->window();
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QWindow* handle = top->windowHandle();
    return handle && handle->startSystemMove();
}

std::optional<QPoint> RealWindowPosition(const QWidget* window)
{
    // the offscreen platform answers to the X11 interface too, with no
    // connection behind it
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || !window || !window->isWindow() || !window->testAttribute(Qt::WA_WState_Created) ||
        !window->isVisible())
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    if (!geometry)
        return std::nullopt;
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    xcb_translate_coordinates_reply_t* at =
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
    if (!at)
        return std::nullopt;
    const QPoint real(at->dst_x, at->dst_y);
    std::free(at);
    const qreal ratio = window->devicePixelRatioF();
    return ratio == 1.0 ? real : (QPointF(real) / ratio).toPoint();
}

void LearnRealPosition(QWidget* window)
{
    if (!window)
        return;
    window = window->window();
    // Only windows without a frame: for a framed one the window manager
    // takes a requested position as the frame's, and asking for the area's
    // own place would move it down by its title bar.
    if (!(window->windowFlags() & Qt::FramelessWindowHint))
        return;
    const std::optional<QPoint> real = RealWindowPosition(window);
    if (!real)
        return;
    // Moving to where it already is asks the window manager for nothing new
    // and sets the toolkit's records: its native window's, which places
    // popups and maps points to the screen, and the widget's.
    if (QWindow* handle = window->windowHandle(); handle && *real != handle->position())
        handle->setPosition(*real);
    if (*real != window->pos())
        window->move(*real);
}

namespace {

class RealPositionWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window is activated once the window manager has placed it: its
        // place is final then (asking while it is still being placed would
        // take the frame's first, passing position for the real one).
        if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && widget->windowType() != Qt::Popup && widget->windowType() != Qt::ToolTip)
                LearnRealPosition(widget);
        }
        return false;
    }
};

} // namespace

void WatchRealPositions()
{
    static RealPositionWatch* watch = nullptr;
    if (watch || !qApp)
        return;
    watch = new RealPositionWatch(qApp);
    qApp->installEventFilter(watch);
}

QRect CentringArea(const QRect& frame, const QRect& window) { return frame.contains(window) ? frame : window; }

void CentreOver(QWidget* window, const QWidget* over)
{
    QRect area;
    // an owner not on screen has no place yet: the screen's middle stands in
    if (over && over->window()->isVisible() && !over->window()->isMinimized()) {
        QWidget* owner = over->window();
        LearnRealPosition(owner);
        area = CentringArea(owner->frameGeometry(), owner->geometry());
    }
    if (area.isEmpty())
        if (QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen())
            area = screen->geometry();
    if (area.isEmpty())
        return;
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    // The window's own area (not its frame) is placed: a decorated dialog's
    // title bar then stands above the centred body, as the window manager
    // draws it.
    const QSize size = window->size();
    window->setGeometry(area.width() / 2 + area.left() - size.width() / 2,
                        area.height() / 2 + area.top() - size.height() / 2, size.width(), size.height());
}

QFont SkinFont(int pixelSize, bool bold, const QString& family)
{
    InstallFontSubstitutions();
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    // The old sans serif ran narrower than Arial at the same height; the
    // labels were placed for its widths, so its substitute is set a little
    // narrower too.
    if (family.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0)
        f.setStretch(93);
    return f;
}

void InstallFontSubstitutions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char* name : {"MS Sans Serif", "Microsoft Sans Serif", "Arial"})
        QFont::insertSubstitution(QString::fromLatin1(name), QStringLiteral("Liberation Sans"));
    // Liberation has no full-width punctuation (the "，" of some messages):
    // those characters come from WenQuanYi Micro Hei.
    QFont::insertSubstitution(QStringLiteral("Liberation Sans"), QStringLiteral("WenQuanYi Micro Hei"));
}

TSkinImage* InstallSkin(QWidget* window, const SkinLook& look)
{
    window->setObjectName(QString::fromLatin1(look.windowName));
    window->setWindowTitle(QString::fromLatin1(look.title));
    window->setFont(SkinFont(11));
    auto* skin = new TSkinImage(window);
    skin->setObjectName(QString::fromLatin1(look.imageName));
    skin->SetPicture(LoadArt(QString::fromLatin1(look.art)));
    skin->move(0, 0);
    skin->DragsWindow = true;
    window->setFixedSize(look.size);
    return skin;
}

QString HomePageAddress() { return QStringLiteral(FRAMORY_HOME_PAGE); }
QString SupportEmailAddress() { return QStringLiteral(FRAMORY_SUPPORT_EMAIL); }
QString ProductPageAddress() { return QStringLiteral(FRAMORY_HOME_PAGE); }

} // namespace framory

TSkinImage::TSkinImage(QWidget* parent) : QWidget(parent) {}

void TSkinImage::SetPicture(const QImage& picture, bool autoSize)
{
    picture_ = picture;
    if (autoSize && !picture_.isNull())
        resize(picture_.size());
    update();
}

void TSkinImage::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter p(this);
    if (Stretch)
        p.drawImage(rect(), picture_);
    else
        p.drawImage(QPoint(0, 0), picture_);
}

void TSkinImage::mousePressEvent(QMouseEvent* e)
{
    if (OnMouseDown)
        OnMouseDown(e);
    if (!DragsWindow)
        return;
    // On X11 the window follows the pointer itself. Handing the drag to the
    // window manager gives it the button's release too, and a release that
    // comes before the manager has taken the pointer (a quick click on the
    // background) leaves the window stuck to the pointer until the next
    // click, which then ends the move instead of pressing what it lands on.
    manualDrag_ = QGuiApplication::platformName() == QLatin1String("xcb") || !framory::StartSystemDrag(this);
    if (manualDrag_) {
        lastGlobal_ = e->globalPosition().toPoint();
        return;
    }
    // The window system moves the window from here on and keeps the button's
    // release to itself. Without a release the toolkit would still count the
    // button as held on this picture and hand it the next click, wherever
    // that lands (a question box's Ok would drag the box instead).
    QWidget* top = window();
    if (QWindow* handle = top->windowHandle()) {
        const QPointF inWindow = mapTo(top, e->position());
        QMouseEvent release(QEvent::MouseButtonRelease, inWindow, inWindow, e->globalPosition(), e->button(),
                            Qt::NoButton, e->modifiers());
        dragEnded_ = true;
        QCoreApplication::sendEvent(handle, &release);
        dragEnded_ = false;
    }
}

void TSkinImage::mouseMoveEvent(QMouseEvent* e)
{
    if (!manualDrag_ || e->buttons() == Qt::NoButton)
        return;
    // Follows the pointer by how far it moved, from where the window is now:
    // no position remembered from an earlier moment.
    const QPoint global = e->globalPosition().toPoint();
    window()->move(window()->pos() + (global - lastGlobal_));
    lastGlobal_ = global;
}

void TSkinImage::mouseReleaseEvent(QMouseEvent* e)
{
    const bool dragged = dragEnded_;
    manualDrag_ = false;
    if (OnMouseUp)
        OnMouseUp(e);
    // the end of a drag handed to the window system is not a click
    if (OnClick && !dragged && rect().contains(e->position().toPoint()))
        OnClick();
}
