#pragma once
// The about box: a rounded picture with the version, the publisher's home page
// and a close button; dragged by its picture.
#include "app/shell/KivButton.h"
#include "app/shell/WindowLook.h"

#include <QDialog>

class QLabel;

class Tabout_form : public QDialog {
public:
    Tabout_form();
    ~Tabout_form() override;

    TSkinImage* Image1;
    QLabel* Label6; // version
    QLabel* Label4;
    QLabel* Label2; // home page link
    QLabel* Label1; // rights notice
    TKivButton* KivButton2;

    void FormCreate();
    void Image1MouseDown();
    void Label2Click();
    void KivButton2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern Tabout_form* about_form;
