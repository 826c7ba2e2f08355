// The peer of the start-up, idle and memory bench: a plain Qt 6 main window
// with a text edit that has the focus, its caret blinking as the program's
// editor's does, shown, and nothing else.
#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Plain Qt window"));
  auto* edit = new QPlainTextEdit(QStringLiteral("A plain Qt 6 main window with a text edit"), &window);
  window.setCentralWidget(edit);
  window.resize(640, 480);
  window.show();
  edit->setFocus();
  return app.exec();
}
