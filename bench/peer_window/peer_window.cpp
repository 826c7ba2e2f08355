// The peer of the start-up, idle and memory bench: a plain Qt 6 main window
// with a text edit that has the focus, its caret blinking as the program's
// listing's cursor does (on and off every 320 ms, the Spectrum's cursor),
// shown, and nothing else.
#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setCursorFlashTime(640);  // a whole cycle: on 320 ms, off 320 ms
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Plain Qt window"));
  auto* edit = new QPlainTextEdit(QStringLiteral("A plain Qt 6 main window with a text edit"), &window);
  window.setCentralWidget(edit);
  window.resize(640, 480);
  window.show();
  edit->setFocus();
  return app.exec();
}
