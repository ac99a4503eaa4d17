#include "app/shell/Messages.h"

#include <QApplication>
#include <QMessageBox>

namespace framory {

void ShowMessage(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("FramoryMessage"));
    box.exec();
}

} // namespace framory
