// Prints the studio's manual page, made from the same option table as its --help.
#include "Options.h"

#include <QTextStream>

int main() {
    QTextStream out(stdout);
    out << Options::manPage(QStringLiteral(VIDORA_VERSION));
    out.flush();
    return out.status() == QTextStream::Ok ? 0 : 1;
}
