#include "app/shell/Messages.h"

#include "app/shell/WindowLook.h"

#include <QApplication>
#include <QMessageBox>

namespace framory {

void ShowMessage(QWidget* parent, const QString& text)
{
    // the box is centred over its parent where the parent really is
    LearnRealPosition(parent);
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("FramoryMessage"));
    box.exec();
}

} // namespace framory
