// Answers the message boxes a window opens while a test drives it, and
// remembers what each one said.
#pragma once

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <deque>
#include <vector>

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

class MessageBoxDriver {
public:
    // Each box gets the next answer; when none are left it gets its default
    // (or first) button so a test never hangs.
    explicit MessageBoxDriver(std::deque<QMessageBox::StandardButton> answers = {}) : answers_(std::move(answers))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    std::vector<SeenBox> seen;

private:
    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == last_)
            return;
        last_ = box;
        seen.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
        QAbstractButton* button = nullptr;
        if (!answers_.empty()) {
            button = box->button(answers_.front());
            answers_.pop_front();
        }
        if (!button)
            button = box->defaultButton();
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().first();
        QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
    }

    std::deque<QMessageBox::StandardButton> answers_;
    QTimer timer_;
    QMessageBox* last_ = nullptr;
};
