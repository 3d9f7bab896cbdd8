#pragma once
// GoogleTest prints QString and QByteArray as their quoted texts, not as the bytes of the object.
// tests/CMakeLists.txt includes this header ahead of every test file.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <ostream>

void PrintTo(const QString &text, std::ostream *os);
void PrintTo(const QByteArray &bytes, std::ostream *os);
void PrintTo(QChar c, std::ostream *os);
