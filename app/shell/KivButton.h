#pragma once
// TKivButton: a button drawn from a strip of four equal cells (normal, hover,
// pressed, disabled). With Ani on, the pointer entering fades the normal look
// into the hover look in steps of 10 every 10 ms, and leaving fades it back.
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class TKivButton : public QWidget {
public:
    explicit TKivButton(QWidget* parent = nullptr);
    ~TKivButton() override;

    // The button keeps its own copy. A non-empty picture sizes the button to
    // one cell and switches Ani on; an empty one changes neither.
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }

    bool Ani() const { return ani_; }
    void SetAni(bool on) { ani_ = on; }

    // The strip itself, for windows that paint into it. An empty picture first
    // becomes a bitmap of the button's size. Changes show at the next repaint
    // or pointer event.
    QImage& PictureCanvas();

    std::function<void()> OnClick;
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;
    std::function<void(QMouseEvent*)> OnMouseDown;
    std::function<void(QMouseEvent*)> OnMouseUp;

    // Fade state, readable for the windows and the tests.
    int FadeLevel() const { return fadeLevel_; }
    bool FadingIn() const { return fadingIn_; }
    bool FadingOut() const { return fadingOut_; }
    QTimer& FadeTimer() { return fadeTimer_; }

    // The reactions to the pointer, as the events run them.
    void PointerEntered();
    void PointerLeft();
    void LeftButtonDown();
    void LeftButtonUp();
    void FadeTimerTick();

    // One blended byte: n moved towards h by level/256 of the difference.
    static std::uint8_t BlendByte(int level, std::uint8_t n, std::uint8_t h);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void changeEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    enum class Shown { Cell0, Cell1, Cell2, Blended };
    int CellWidth() const { return picture_.isNull() ? 0 : picture_.width() / 4; }
    void Show(Shown what);
    void Blend();

    QImage picture_;
    QImage normalFace_;
    QImage hoverFace_;
    QTimer fadeTimer_;
    int fadeLevel_ = 0;
    bool fadingIn_ = false;
    bool fadingOut_ = false;
    bool ani_ = false;
    Shown shown_ = Shown::Cell0;
    // entry [a][d + 255] = floor(a * d / 256); only its low byte is added.
    // The same for every button, so made once and shared.
    const std::array<std::array<std::int32_t, 511>, 256>* blendTable_;
};
