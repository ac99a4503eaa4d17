#pragma once
// What every Framory window shares: the rounded outline, dragging by the
// background, the skin fonts and the publisher's addresses.
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QMouseEvent;
class TSkinImage;

namespace framory {

// The rounded outline (1, 1)-(width, height) with 9 x 9 corner ellipses; the
// top row and the left column fall outside, as with the window regions the
// skins were drawn for.
QRegion RoundedWindowRegion(int width, int height);

// Clips the window to RoundedWindowRegion of its own size.
void ApplyRoundedShape(QWidget* window);

// Hands the dragging of the window that holds `child` to the window system
// (releasing any mouse grab first). False when the platform refuses; the
// caller then follows the pointer itself.
bool StartSystemDrag(QWidget* child);

// Places `window` centred over `over` (its frame where the window system
// really has it), or over the screen when `over` is null or not on screen:
// left = over width div 2 + over left - width div 2, and the same for the
// top. Call before showing.
void CentreOver(QWidget* window, const QWidget* over);

// What a window is centred over: the owner's frame, or its own area when the
// frame does not hold it. While the window manager is still putting its
// frame around a window that has just been shown (a box opened at start-up),
// the toolkit reports the frame's first size, 1 x 1 at the window's corner.
QRect CentringArea(const QRect& frame, const QRect& window);

// Where the X server has the top-left corner of `window`'s own area, in
// screen pixels; nothing on other platforms or before the window is mapped.
std::optional<QPoint> RealWindowPosition(const QWidget* window);

// Makes the toolkit's idea of where the top-level `window`, one of the
// program's frameless windows, stands agree with the X server's. A window manager placing a window it has just
// reparented into its frame does not always tell the program, which then opens popups and centres boxes as if the
// window stood at the screen's corner.
void LearnRealPosition(QWidget* window);

// Has every top-level window of the program learn its real position each
// time it is activated.
void WatchRealPositions();

// "MS Sans Serif", "Microsoft Sans Serif" and "Arial" map onto Liberation
// Sans, which has the same metrics as Arial; characters Liberation lacks
// (full-width punctuation) fall back to WenQuanYi Micro Hei.
QFont SkinFont(int pixelSize, bool bold = false, const QString& family = QStringLiteral("MS Sans Serif"));
void InstallFontSubstitutions();

// What a skinned window is dressed in.
struct SkinLook {
    const char* windowName; // the window's object name
    const char* title;
    const char* art; // the skin picture, as LoadArt names it
    QSize size;
    const char* imageName = "Image1"; // the name of the control showing the skin
};

// Dresses a borderless window in its skin: its names, the skin font, the skin
// picture as the window's first control (at the top left, dragging the
// window) and a fixed size. Call before the window's other controls are made,
// so that the picture stays beneath them, and before a style sheet is set,
// which leaves the font to the controls it styles.
TSkinImage* InstallSkin(QWidget* window, const SkinLook& look);

// Addresses of the publisher; set when the program is built.
QString HomePageAddress();
QString SupportEmailAddress();
QString ProductPageAddress();

} // namespace framory

// A picture control (the skin background and the hidden source pictures).
// The background of a window drags the window; OnMouseDown runs first. On
// X11 the window follows the pointer by the pointer's own movement; elsewhere
// the window system moves it (StartSystemDrag).
class TSkinImage : public QWidget {
public:
    explicit TSkinImage(QWidget* parent = nullptr);

    void SetPicture(const QImage& picture, bool autoSize = true);
    const QImage& Picture() const { return picture_; }
    QImage& PictureCanvas() { return picture_; }

    bool Stretch = false;
    bool DragsWindow = false;
    std::function<void(QMouseEvent*)> OnMouseDown;
    std::function<void(QMouseEvent*)> OnMouseUp;
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QImage picture_;
    bool manualDrag_ = false; // the window system refused: the window follows the pointer itself
    bool dragEnded_ = false;  // the release sent when the window system takes a drag
    QPoint lastGlobal_;
};
