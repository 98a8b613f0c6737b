// main.cpp -- program entry: the application, its title, and the four windows in order.
#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Quellrun"));
  return 0;
}
