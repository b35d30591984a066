// The anchor of the start-up benchmark: the least a Qt Widgets program does to show a window.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(873, 450);
    QLabel label(QStringLiteral("Количество баз"), &window);
    label.move(256, 16);
    window.show();
    return QApplication::exec();
}
