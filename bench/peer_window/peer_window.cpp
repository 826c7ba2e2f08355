// The peer of the start-up, idle and memory bench: a plain Qt 6 main window
// with a label, shown, and nothing else.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Plain Qt window"));
  window.setCentralWidget(new QLabel(QStringLiteral("A plain Qt 6 main window with a label"), &window));
  window.resize(640, 480);
  window.show();
  return app.exec();
}
